// zimShowBuffer<T>: the growable array of the display data store. Storage
// comes from the selected window pool; growth doubles up to 1024 elements and
// then goes linear, with a growth threshold that keeps one spare element;
// elements move by raw memory copy, so records that own inner arrays hand
// them over with the copy.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "platform/win/windef.h"
#include "store/mempool.h"

namespace vorerar {

// A world point stored as (x, z, y) floats.
struct zimShowVertex3d {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};
static_assert(sizeof(zimShowVertex3d) == 12);

// The one exchange between the host's (x, y, z), z up, and the stored
// (x, z, y) order, in each direction.
inline zimShowVertex3d FromHostPoint(const double* p) {
  return zimShowVertex3d{static_cast<float>(p[0]), static_cast<float>(p[2]),
                         static_cast<float>(p[1])};
}
inline void ToHostPoint(const zimShowVertex3d& v, double* out) {
  out[0] = v.x;
  out[1] = v.z;
  out[2] = v.y;
}

// A projected screen position in pixels; the same layout as a POINT.
struct CUSTOMVERTEX2L {
  LONG x;
  LONG y;
};
static_assert(sizeof(CUSTOMVERTEX2L) == 8);

// A screen position in pixels as floats.
struct CUSTOMVERTEX2F {
  float x;
  float y;
};
static_assert(sizeof(CUSTOMVERTEX2F) == 8);

template <typename T>
class zimShowBuffer {
 public:
  zimShowBuffer() = default;
  // Not virtual: owners destroy buffers by their static type.
  ~zimShowBuffer() { Release(); }
  zimShowBuffer(const zimShowBuffer&) = delete;
  zimShowBuffer& operator=(const zimShowBuffer&) = delete;

  // Appends n elements copied from src. Does nothing when no room can be had.
  virtual void Append(const T* src, unsigned n) {
    if (n == 0 || src == nullptr) return;
    if (count + std::uint64_t{n} >= growthThreshold && !EnsureRoom(n)) return;
    std::memcpy(static_cast<void*>(data + count), static_cast<const void*>(src),
                static_cast<std::size_t>(n) * sizeof(T));
    count += n;
  }

  // Makes room for n more elements by the growth policy. Returns whether
  // there is room for them: when both allocations fail it is false and the
  // caller must not write.
  bool EnsureRoom(unsigned n) {
    std::uint64_t need = std::uint64_t{count} + n;
    if (need > kMaxElements) return false;
    if (need < growthThreshold) return true;
    std::uint64_t next;
    if (count <= 1024) {
      next = 2 * need;
    } else if (n < 8) {
      next = std::uint64_t{count} + 8;
    } else if (n < 128) {
      next = std::uint64_t{count} + 256;
    } else {
      next = std::uint64_t{count} + 2 * std::uint64_t{n};
    }
    if (next > kMaxElements) next = kMaxElements;
    Resize(static_cast<unsigned>(next));
    if (capacity <= growthThreshold) Resize(static_cast<unsigned>(need));
    growthThreshold = capacity;
    return capacity >= need;
  }

  // Reallocates the array to exactly newCapacity elements; leaves the buffer
  // unchanged when the memory cannot be had.
  void Resize(unsigned newCapacity) {
    if (newCapacity == capacity) return;
    if (newCapacity > kMaxElements) return;
    if (newCapacity == 0) {
      Release();
      count = lastStart = 0;
      return;
    }
    T* fresh = static_cast<T*>(PoolAlloc(std::size_t{newCapacity} * sizeof(T)));
    if (fresh == nullptr) return;
    if (newCapacity < constructed) {
      CopyRaw(fresh, data, newCapacity);
      Destroy(newCapacity, constructed);
    } else {
      CopyRaw(fresh, data, constructed);
      Construct(fresh, constructed, newCapacity);
    }
    if (capacity != 0) PoolFree(data, std::size_t{capacity} * sizeof(T));
    data = fresh;
    capacity = constructed = newCapacity;
    // Elements beyond the new capacity are gone; the count must not claim them.
    if (count > capacity) count = capacity;
    if (lastStart > count) lastStart = count;
  }

  // Pre-sizes for n more elements.
  void Reserve(unsigned n) {
    std::uint64_t need = std::uint64_t{count} + n;
    if (need + 1 > kMaxElements) return;
    growthThreshold = static_cast<unsigned>(need);
    Resize(static_cast<unsigned>(need + 1));
  }

  // Drops the array; count, growth threshold and last start stay.
  void Release() {
    Destroy(0, constructed);
    if (capacity != 0) PoolFree(data, std::size_t{capacity} * sizeof(T));
    data = nullptr;
    capacity = constructed = 0;
  }

  void Reset() {
    lastStart = 0;
    count = 0;
    growthThreshold = 0;
    Release();
  }

  // The array as handed to renderers and the host: null while nothing is
  // constructed.
  T* Elements() const { return constructed != 0 ? data : nullptr; }

  T* data = nullptr;
  unsigned capacity = 0;
  unsigned constructed = 0;
  unsigned count = 0;
  unsigned growthThreshold = 0;
  unsigned lastStart = 0;

 private:
  // Keeps capacity × sizeof(T) within what a 32-bit byte count can address.
  static constexpr std::uint64_t kMaxElements =
      std::numeric_limits<std::uint32_t>::max() / (sizeof(T) < 1 ? 1 : sizeof(T));

  static void CopyRaw(T* to, const T* from, unsigned n) {
    if (n != 0) {
      std::memcpy(static_cast<void*>(to), static_cast<const void*>(from),
                  std::size_t{n} * sizeof(T));
    }
  }
  static void Construct(T* array, unsigned from, unsigned to) {
    if constexpr (!std::is_trivially_default_constructible_v<T>) {
      for (unsigned i = from; i < to; ++i) ::new (static_cast<void*>(array + i)) T();
    }
  }
  void Destroy(unsigned from, unsigned to) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (unsigned i = from; i < to; ++i) data[i].~T();
    }
  }
};

class zimShowCustomVertex3dBuffer final : public zimShowBuffer<zimShowVertex3d> {
 public:
  // Appends host points (x, y, z as doubles) as (x, z, y) floats. Call
  // EnsureRoom(n) first; points that do not fit are not written.
  virtual void AppendPoints(const double* xyz, unsigned n) {
    if (xyz == nullptr) return;
    for (unsigned i = 0; i < n && count < capacity; ++i) Put(xyz + 3 * std::size_t{i});
  }
  // Appends the points as line segments: inner points twice.
  virtual void AppendSegments(const double* xyz, unsigned n) {
    if (xyz == nullptr || n == 0) return;
    for (unsigned i = 0; i < n && count < capacity; ++i) {
      Put(xyz + 3 * std::size_t{i});
      if (i != 0 && i + 1 != n && count < capacity) Put(xyz + 3 * std::size_t{i});
    }
  }

 private:
  void Put(const double* p) { data[count++] = FromHostPoint(p); }
};

class zimShowCustomVertex2lBuffer final : public zimShowBuffer<CUSTOMVERTEX2L> {};
class zimShowCustomVertex2fBuffer final : public zimShowBuffer<CUSTOMVERTEX2F> {};

}  // namespace vorerar
