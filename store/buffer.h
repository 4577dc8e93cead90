// zimShowBuffer<T>: the growable array of the display data store. Storage
// comes from the selected window pool; growth doubles up to 1024 elements and
// then goes linear, with a growth threshold that keeps one spare element;
// elements move by raw memory copy, so records that own inner arrays hand
// them over with the copy.
//
// The linear steps alone would copy the whole array every few appends, which
// makes building a large drawing one entity at a time quadratic. So a block
// from the system heap is taken with room for twice as many elements as the
// one it replaces, and the policy's later steps grow the array inside it
// without moving anything: capacities and thresholds stay those of the
// policy, and an append costs amortised constant time.
#pragma once

#include <algorithm>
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

// Records whose default is all zero bytes and that are copied as bytes: a
// buffer of them clears new elements in one memset instead of constructing
// them one at a time.
template <typename T>
inline constexpr bool kDefaultIsZeroBytes = false;
template <>
inline constexpr bool kDefaultIsZeroBytes<zimShowVertex3d> = true;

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
  // Inlined into direct callers, and the growth step never sees src: a single
  // element is then copied from where the caller built it, in registers,
  // rather than stored and read back.
  [[gnu::always_inline]] virtual void Append(const T* src, unsigned n) {
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (n == 1 && src != nullptr) {
        if (count + 1 >= growthThreshold && !Grow(1)) return;
        data[count++] = *src;
        return;
      }
    }
    AppendMany(src, n);
  }

  // Makes room for n more elements by the growth policy. Returns whether
  // there is room for them: when both allocations fail it is false and the
  // caller must not write.
  bool EnsureRoom(unsigned n) {
    std::uint64_t need = std::uint64_t{count} + n;
    if (need < growthThreshold) return true;
    return Grow(n);
  }

  // Reallocates the array to exactly newCapacity elements (growing in place
  // when its block has the room); leaves the buffer unchanged when the memory
  // cannot be had.
  void Resize(unsigned newCapacity) { Reallocate(newCapacity, newCapacity); }

  // Pre-sizes for n more elements.
  void Reserve(unsigned n) {
    std::uint64_t need = std::uint64_t{count} + n;
    if (need + 1 > kMaxElements) return;
    growthThreshold = static_cast<unsigned>(need);
    Resize(static_cast<unsigned>(need + 1));
  }

  // Loading a list that is copied in whole right after: Reset, then room for
  // n elements and `spare` more, of which the first n are not constructed
  // (the caller overwrites them); count becomes the number there is room
  // for. Filled(written) then constructs what the caller did not write, so
  // the buffer ends as Reset, Reserve and an overwrite would leave it.
  // Only for records copied as bytes.
  unsigned ReserveToFill(unsigned n, unsigned spare) {
    static_assert(std::is_trivially_copyable_v<T>);
    Reset();
    const std::uint64_t need = std::uint64_t{n} + spare;
    if (need == 0 || need + 1 > kMaxElements) return 0;
    growthThreshold = static_cast<unsigned>(need);
    Reallocate(static_cast<unsigned>(need + 1), static_cast<unsigned>(need + 1), n);
    count = std::min(n, capacity);
    return count;
  }
  void Filled(unsigned written) {
    const unsigned end = std::min(count, capacity);
    if (written < end) Construct(data, written, end);
  }

  // Takes over the array and counts of `from`, which is left empty. The
  // buffer's own array must have been released.
  void TakeOver(zimShowBuffer& from) {
    data = from.data;
    capacity = from.capacity;
    constructed = from.constructed;
    count = from.count;
    growthThreshold = from.growthThreshold;
    lastStart = from.lastStart;
    room_ = from.room_;
    from.data = nullptr;
    from.capacity = from.constructed = from.count = from.growthThreshold = from.lastStart = 0;
    from.room_ = 0;
  }

  // Drops the array; count, growth threshold and last start stay.
  void Release() {
    Destroy(0, constructed);
    if (room_ != 0) PoolFree(data, std::size_t{room_} * sizeof(T));
    data = nullptr;
    capacity = constructed = room_ = 0;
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

  [[gnu::noinline]] void AppendMany(const T* src, unsigned n) {
    if (n == 0 || src == nullptr) return;
    if (count + std::uint64_t{n} >= growthThreshold && !EnsureRoom(n)) return;
    std::memcpy(static_cast<void*>(data + count), static_cast<const void*>(src),
                static_cast<std::size_t>(n) * sizeof(T));
    count += n;
  }

  // The growth step of EnsureRoom, once the threshold is reached.
  [[gnu::noinline]] bool Grow(unsigned n) {
    std::uint64_t need = std::uint64_t{count} + n;
    if (need > kMaxElements) return false;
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
    // A new heap block gets twice the room of the old one, for the steps
    // that follow.
    std::uint64_t block = next;
    if (next > room_ && next * sizeof(T) > kPoolMaxBlock) {
      block = std::max<std::uint64_t>(next, 2 * std::uint64_t{room_});
      if (block > kMaxElements) block = kMaxElements;
    }
    Reallocate(static_cast<unsigned>(next), static_cast<unsigned>(block));
    if (capacity <= growthThreshold) Resize(static_cast<unsigned>(need));
    growthThreshold = capacity;
    return capacity >= need;
  }

  // Sets the capacity to newCapacity elements. Growth stays in the block when
  // it has the room; otherwise a block of `block` elements (or, failing that,
  // exactly newCapacity) takes the elements over.
  // Elements below `unconstructed` of a fresh array are left for the caller
  // to write (ReserveToFill).
  void Reallocate(unsigned newCapacity, unsigned block, unsigned unconstructed = 0) {
    if (newCapacity == capacity) return;
    if (newCapacity > kMaxElements) return;
    if (newCapacity == 0) {
      Release();
      count = lastStart = 0;
      return;
    }
    if (newCapacity > capacity && newCapacity <= room_) {
      Construct(data, constructed, newCapacity);
      capacity = constructed = newCapacity;
      return;
    }
    T* fresh = static_cast<T*>(PoolAlloc(std::size_t{block} * sizeof(T)));
    if (fresh == nullptr && block != newCapacity) {
      block = newCapacity;
      fresh = static_cast<T*>(PoolAlloc(std::size_t{block} * sizeof(T)));
    }
    if (fresh == nullptr) return;
    if (newCapacity < constructed) {
      CopyRaw(fresh, data, newCapacity);
      Destroy(newCapacity, constructed);
    } else {
      CopyRaw(fresh, data, constructed);
      Construct(fresh, std::max(constructed, std::min(unconstructed, newCapacity)), newCapacity);
    }
    if (room_ != 0) PoolFree(data, std::size_t{room_} * sizeof(T));
    data = fresh;
    capacity = constructed = newCapacity;
    room_ = block;
    // Elements beyond the new capacity are gone; the count must not claim them.
    if (count > capacity) count = capacity;
    if (lastStart > count) lastStart = count;
  }

  // Elements the array's block holds (capacity and beyond); 0 without one.
  unsigned room_ = 0;

  static void CopyRaw(T* to, const T* from, unsigned n) {
    if (n != 0) {
      std::memcpy(static_cast<void*>(to), static_cast<const void*>(from),
                  std::size_t{n} * sizeof(T));
    }
  }
  static void Construct(T* array, unsigned from, unsigned to) {
    if constexpr (kDefaultIsZeroBytes<T> && std::is_trivially_copyable_v<T>) {
      if (to > from) {
        std::memset(static_cast<void*>(array + from), 0, std::size_t{to - from} * sizeof(T));
      }
    } else if constexpr (!std::is_trivially_default_constructible_v<T>) {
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

// Makes room in a std::vector of the store (members of a style, figures) for
// n more elements before they are added, so that adding cannot fail half
// way. Room grows to at least twice what was there, as the buffers' blocks
// do: reserving exactly one more at every call would move the whole array
// each time, and building a drawing one entity at a time would be quadratic.
template <typename Vector>
void ReserveMore(Vector& v, std::size_t n) {
  const std::size_t need = v.size() + n;
  if (need <= v.capacity()) return;
  v.reserve(std::max(need, 2 * v.capacity()));
}

}  // namespace vorerar
