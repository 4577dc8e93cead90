// The serialize filters of the scene file. Every section of the
// file is a list of items; one Write or Read call moves one item. Files are
// reached through mapped views of W bytes, one window at a time, and an item
// never crosses a window boundary: when it does not fit into the rest of the
// current window, it starts at offset 0 of the next one and the bytes left in
// the previous window stay zero. Readers apply the same rule, so a file is
// readable only with the W it was written with (W = allocation granularity x
// 800 = 52,428,800 bytes in production; tests pass a small W to exercise the
// same code).
//
// A section stores and loads through one code path, item after item; its
// lists ("a count, then that many records") go through the helpers of
// persist/section.h, which keep the file in step when a count is cut or
// memory for records cannot be had, and tell the filter's report.
//
// A failed read leaves the destination unchanged and returns 0; a failed
// write returns 0. Scene files are untrusted: a count read from a file must
// be bounded (LoadedCount, BoundCount or CountFits) before anything is
// reserved, and every index read must be checked before it is used.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>

#include "persist/progress.h"
#include "platform/win/windef.h"

namespace vorerar {

class zimShowBufferContainer;
enum class SerializeCursorMode;

// What a load made of its file, kept by the loading filter: records that
// found no memory, counts that named more records than the file holds, and
// where the items ended. Hosts see none of it (a scene file loads as far as
// it can); tools and tests ask it whether a file loaded whole.
struct LoadReport {
  // A list that lost records: `count` named in the file, `kept` of them
  // loaded. The name is the section's own ("line vertices", ...).
  struct Cut {
    const char* list = nullptr;
    std::uint64_t count = 0;
    std::uint64_t kept = 0;
    bool noMemory = false;  // else the file could not hold the count
  };
  static constexpr int kCutsKept = 8;

  std::uint64_t itemsDropped = 0;   // records read over: memory for them could not be had
  std::uint64_t countsCut = 0;      // counts bounded by the bytes the file had left
  std::uint64_t bytesConsumed = 0;  // file offset after the last item read
  std::uint64_t fileLength = 0;     // the file's bytes
  bool endedShort = false;          // an item could not be read: the data runs past the end
  Cut cuts[kCutsKept];              // the first cuts, in file order
  int cutCount = 0;

  // The file's data runs past its end: an item could not be read, or a
  // count named more records than the rest of the file holds.
  bool RunsPastEnd() const { return endedShort || countsCut != 0; }
  // Bytes after the last item (0 when the data runs past the end).
  std::uint64_t TrailingBytes() const {
    return !RunsPastEnd() && bytesConsumed < fileLength ? fileLength - bytesConsumed : 0;
  }
  // Every item was there and the last one ended at the file's last byte.
  bool EndedWhereItShould() const { return !RunsPastEnd() && bytesConsumed == fileLength; }
  // The file ended where it should and every record found memory.
  bool Whole() const { return EndedWhereItShould() && itemsDropped == 0; }
};
template <SerializeCursorMode Mode>
class zimShowSerializeCursor;

// Windows are the allocation granularity times this factor.
constexpr DWORD kSerializeWindowFactor = 800;
// The production window: GetSystemInfo's allocation granularity x 800.
DWORD SerializeWindowSize();

class zimShowSerializeFilter {
 public:
  // A storing (loading = 0) or loading filter over the first mapped view of
  // a file. `view` covers the first min(windowSize, fileLength) bytes;
  // `mapping` is needed only when the file is longer than one window (it is
  // not owned: the caller unmaps the last view with UnmapView and closes the
  // mapping). `fileLength` is the counted length when storing, the file size
  // when loading.
  zimShowSerializeFilter(int loading, void* view, DWORD fileLength, HANDLE mapping,
                         DWORD windowSize);
  zimShowSerializeFilter(int loading, void* view, DWORD fileLength, HANDLE mapping)
      : zimShowSerializeFilter(loading, view, fileLength, mapping, SerializeWindowSize()) {}
  zimShowSerializeFilter(const zimShowSerializeFilter&) = delete;
  zimShowSerializeFilter& operator=(const zimShowSerializeFilter&) = delete;
  virtual ~zimShowSerializeFilter() = default;

  // A loading filter over a whole file image held in memory (tests, fuzzing,
  // files read without mapping): `version` as if read from the file. Window
  // changes move within the image by the same rule as over a mapping; the
  // image is not owned and must hold `length` bytes.
  struct MemoryImage {
    const void* bytes;
    DWORD length;
  };
  zimShowSerializeFilter(MemoryImage image, DWORD windowSize, LONG version);
  // A storing filter over a memory buffer of `length` bytes (the counted
  // length), windows laid out as in a file. The buffer is not owned.
  struct MemoryTarget {
    void* bytes;
    DWORD length;
  };
  zimShowSerializeFilter(MemoryTarget target, DWORD windowSize);
  // A loading filter that reads an open file (not owned) of `length` bytes
  // itself, with no mapping: small items come through a buffer of
  // kReadBufferBytes that is filled as the items reach it, and long runs of
  // items (TransferItems, a list's block) are read from the file straight
  // into their destination, so every byte is copied once. The window rule
  // and the items are those of a mapped file; a file that shrinks while it
  // is read ends where its bytes end.
  struct FileSource {
    HANDLE file;
    DWORD length;
  };
  zimShowSerializeFilter(FileSource source, DWORD windowSize);
  static constexpr DWORD kReadBufferBytes = 128u << 10;
  // Reading a file, before the first item: the file's first n bytes (at
  // most kReadBufferBytes), read already by the caller, so that they are
  // not read again.
  void Prime(const void* bytes, DWORD n);

  // The filter's one virtual operation. Storing: copies n bytes to the
  // current position by the window rule; 1 on success, 0 when loading, when
  // the item does not fit into the counted length or when the next window
  // cannot be mapped.
  virtual int Write(const void* source, unsigned n);

  // Loading: reads an item of n bytes by the window rule; 1 on success, 0
  // when storing, past the end of the file or when the next window cannot be
  // mapped (the destination then keeps its value and the position does not
  // move). The file then ends there for the filter: the items after one that
  // could not be read are not in the file either, so every later read fails
  // too instead of taking its bytes from the wrong place.
  int Read(void* destination, unsigned n);
  // Read for a destination whose bytes do not matter when the read fails
  // (fresh room for a list): a long item goes straight into it, and a
  // failure may leave part of it written.
  int ReadInto(void* destination, unsigned n);
  // The 4-byte form of Read.
  int Read4(void* destination) { return Read(destination, 4); }
  // Loading: passes over an item of n bytes as Read would, without copying
  // it anywhere (and without memory of its own).
  int Skip(unsigned n);
  // Loading: passes over `count` items of `itemSize` bytes as TransferItems
  // would read them; the number passed over.
  std::uint64_t SkipItems(std::uint64_t count, unsigned itemSize);

  // The shared storing / loading path of a section: Write when storing,
  // Read when loading. n = 0 is a no-op that returns 1.
  int Transfer(void* data, unsigned n) {
    if (n == 0) return 1;
    // Most items fit into the rest of the window and the file: moved here
    // without the window rule's slow path.
    const std::uint64_t end = std::uint64_t{position} + n;
    if (end <= windowSize && end <= fastEnd_ && data != nullptr) {
      if (counting_) {
        position = static_cast<DWORD>(end);
        return 1;
      }
      if (view != nullptr && std::uint64_t{windowOffset} + end <= fileLength) {
        if (loading != 0) {
          std::memcpy(data, view + (position - viewStart_), n);
        } else {
          std::memcpy(view + (position - viewStart_), data, n);
        }
        position = static_cast<DWORD>(end);
        return 1;
      }
    }
    return loading != 0 ? Read(data, n) : Write(data, n);
  }
  template <typename T>
  int Item(T& value) {
    return Transfer(&value, static_cast<unsigned>(sizeof(T)));
  }

  // Moves `count` consecutive items of `itemSize` bytes each from or to the
  // array `data`, exactly as that many single transfers would (every item
  // keeps the window rule), but copies the items that share a window at
  // once. Returns the number of items moved; it stops at the first item
  // that cannot be moved (a loading pass at the end of the file).
  std::uint64_t TransferItems(void* data, std::uint64_t count, unsigned itemSize);

  // Runs body(cursor) over the filter, for long runs of small items such as
  // records of several fields: cursor.Item(value), cursor.Transfer(data, n)
  // and cursor.BoundCount(count, itemSize) do what the filter's own do, item
  // by item by the window rule, but an item that fits into the rest of the
  // window and the file costs one comparison. The filter itself must not be
  // used inside body.
  template <typename F>
  void WithCursor(F&& body);

  int IsLoading() const { return loading != 0; }
  LONG Version() const { return version; }
  // Loading: whether an item could not be read (the file ended before it,
  // or a window could not be had).
  bool EndedShort() const { return endedShort_; }

  // Bytes of the file after the current position (0 past the end). When
  // counting or storing it is the room left in the counted length.
  std::uint64_t BytesLeft() const;
  // Whether `count` items of `itemSize` bytes can still be read (or written)
  // one after another: the bytes they need, with window padding, do not
  // exceed what is left. A count read from a file that fails this names
  // more items than the file holds.
  bool CountFits(std::uint64_t count, unsigned itemSize) const;
  // A count read from a file, bounded by what the file can still hold in
  // items of `itemSize` bytes (itemSize 0 counts as 1). Negative counts
  // (read into a signed field) are the caller's to treat; this takes the
  // count as unsigned.
  DWORD BoundCount(DWORD count, unsigned itemSize) const;

  // Loading: a count of the list `list` read from the file, bounded as
  // BoundCount does; a count that is cut goes into the report.
  DWORD LoadedCount(DWORD count, unsigned itemSize, const char* list);
  // Loading: `count - kept` records of `list` are read over because memory
  // for them could not be had.
  void NoteDropped(const char* list, std::uint64_t count, std::uint64_t kept);
  // The load so far: what was cut and dropped, and where the items ended.
  LoadReport Report() const;

  // Unmaps the current view (after flushing it when storing) and forgets it;
  // for the owner of the file at the end of a transfer. Safe to call twice.
  // False when a storing view's bytes could not be written.
  bool UnmapView();

  // Reports the file offset reached to `progress` (not owned; null for
  // none) as the transfer goes on, checked about once per
  // kProgressCheckBytes.
  void ReportProgress(ProgressReport* progress);
  static constexpr DWORD kProgressCheckBytes = 1u << 20;

  // The filter fields, in order.
  int loading = 0;
  DWORD position = 0;
  unsigned char* view = nullptr;
  DWORD fileLength = 0;
  LONG version = 0;
  HANDLE mapping = nullptr;
  DWORD windowOffset = 0;
  DWORD windowSize = 0;

 protected:
  zimShowSerializeFilter() = default;
  // Moves to the window after the current one; false when it cannot be had.
  bool NextWindow();
  // A loading filter that could not read an item: the file ends for it at
  // the current position.
  void EndHere();
  // Set by the counting filter: TransferItems counts instead of copying.
  bool counting_ = false;

 private:
  // TransferItems, or SkipItems when `bytes` is null.
  std::uint64_t MoveItems(unsigned char* bytes, std::uint64_t count, unsigned itemSize);
  // Read and ReadInto; `gather` keeps the destination whole on failure.
  int ReadItem(void* destination, unsigned n, bool gather);
  // Loading: copies the n bytes at the position (all in the file and the
  // window) to `to`, from the view or, reading a file, from the buffer and
  // the file; the bytes copied (fewer when the file ended first).
  std::uint64_t CopyOut(unsigned char* to, std::uint64_t n);
  // Reading a file: makes the buffer hold the n bytes at window position
  // `at` (n at most kReadBufferBytes); false when the file ends first.
  bool Fill(std::uint64_t at, std::uint64_t n);
  // Reading a file: up to n bytes at file offset `offset` into `to`; the
  // bytes read.
  std::uint64_t ReadFromFile(std::uint64_t offset, unsigned char* to, std::uint64_t n);
  // The fast paths' limit: the progress check's and the view's end.
  void SetFastEnd() { fastEnd_ = progressEnd_ < viewEnd_ ? progressEnd_ : viewEnd_; }
  void NoteCut(const char* list, std::uint64_t count, std::uint64_t kept, bool noMemory);
  template <SerializeCursorMode Mode>
  friend class zimShowSerializeCursor;
  // Tells the progress report where the transfer stands and sets the next
  // place to do so.
  void CheckProgress();
  // Items that end beyond this position in the window go through the slow
  // path, which checks the progress (no limit without a progress report).
  DWORD fastEnd_ = 0xFFFFFFFFu;
  DWORD progressEnd_ = 0xFFFFFFFFu;
  // The window positions the view holds: [viewStart_, viewEnd_), the view's
  // first byte at viewStart_. A mapped view or an image holds the whole
  // window; the buffer of a filter reading a file holds a part of it.
  DWORD viewStart_ = 0;
  DWORD viewEnd_ = 0xFFFFFFFFu;
  // Reading a file: the file, and the buffer that is the view.
  HANDLE file_ = nullptr;
  std::unique_ptr<unsigned char[]> buffer_;
  ProgressReport* progress_ = nullptr;
  bool endedShort_ = false;
  // What the report says beyond the position; the file's length as given
  // (EndHere cuts fileLength).
  LoadReport report_;

  // The view is a mapped view (to flush and unmap) rather than a part of
  // the first view or of a memory image.
  bool ownsView_ = false;
  const unsigned char* image_ = nullptr;
};

// The cursor of WithCursor: the filter's position, view and the room left
// in the current window, held in locals while a run of items is moved.
enum class SerializeCursorMode { kStore, kLoad, kCount };

template <SerializeCursorMode Mode>
class zimShowSerializeCursor {
 public:
  explicit zimShowSerializeCursor(zimShowSerializeFilter& f) : f_(f), at_(Take(f)) {}
  ~zimShowSerializeCursor() { f_.position = at_.position; }
  zimShowSerializeCursor(const zimShowSerializeCursor&) = delete;
  zimShowSerializeCursor& operator=(const zimShowSerializeCursor&) = delete;

  // Inlined into each item so that a field's copy has its constant size.
  [[gnu::always_inline]] int Transfer(void* data, unsigned n) {
    if (n <= at_.room && data != nullptr) {
      if constexpr (Mode == SerializeCursorMode::kLoad) {
        std::memcpy(data, at_.at, n);
      } else if constexpr (Mode == SerializeCursorMode::kStore) {
        std::memcpy(at_.at, data, n);
      }
      if constexpr (Mode != SerializeCursorMode::kCount) at_.at += n;
      at_.position += n;
      at_.room -= n;
      return 1;
    }
    int moved = 0;
    at_ = ByTheFilter(f_, at_.position, data, n, moved);
    return moved;
  }
  template <typename T>
  [[gnu::always_inline]] int Item(T& value) {
    return Transfer(&value, static_cast<unsigned>(sizeof(T)));
  }
  DWORD BoundCount(DWORD count, unsigned itemSize) {
    f_.position = at_.position;
    return f_.BoundCount(count, itemSize);
  }
  DWORD LoadedCount(DWORD count, unsigned itemSize, const char* list) {
    f_.position = at_.position;
    return f_.LoadedCount(count, itemSize, list);
  }
  void NoteDropped(const char* list, std::uint64_t count, std::uint64_t kept) {
    f_.NoteDropped(list, count, kept);
  }
  int IsLoading() const { return Mode == SerializeCursorMode::kLoad ? 1 : 0; }
  LONG Version() const { return f_.version; }

  // A record whose items take `bytes` in all: items(record) names them
  // with record.Item and record.Transfer. When they fit into the rest of the
  // window they are moved as one span, with no check per item (and only
  // counted when counting); otherwise item by item by the window rule.
  template <typename F>
  [[gnu::always_inline]] void Record(unsigned bytes, F&& items) {
    if (bytes > at_.room) {
      items(*this);
      return;
    }
    if constexpr (Mode != SerializeCursorMode::kCount) {
      Span span{at_.at};
      items(span);
      assert(span.at == at_.at + bytes && "a record's items are its bytes");
      at_.at += bytes;
    }
    at_.position += bytes;
    at_.room -= bytes;
  }

 private:
  // The items of a record that fits: copied one after another.
  struct Span {
    unsigned char* at;
    [[gnu::always_inline]] int Transfer(void* data, unsigned n) {
      if constexpr (Mode == SerializeCursorMode::kLoad) {
        std::memcpy(data, at, n);
      } else {
        std::memcpy(at, data, n);
      }
      at += n;
      return 1;
    }
    template <typename T>
    [[gnu::always_inline]] int Item(T& value) {
      return Transfer(&value, static_cast<unsigned>(sizeof(T)));
    }
    int IsLoading() const { return Mode == SerializeCursorMode::kLoad ? 1 : 0; }
  };

  // Where the cursor stands. Kept apart from anything whose address is
  // taken, so that it can live in registers through a run of items.
  struct Place {
    unsigned char* at;  // the byte at the position, while room is left
    DWORD position;
    DWORD room;  // to the end of the window, or of the file when it ends first
  };
  static Place Take(const zimShowSerializeFilter& f) {
    std::uint64_t end = f.windowSize < f.fastEnd_ ? f.windowSize : f.fastEnd_;
    if constexpr (Mode != SerializeCursorMode::kCount) {
      const std::uint64_t inFile =
          f.fileLength > f.windowOffset ? std::uint64_t{f.fileLength} - f.windowOffset : 0;
      if (inFile < end) end = inFile;
      if (f.view == nullptr) end = 0;
    }
    const DWORD room = end > f.position ? static_cast<DWORD>(end - f.position) : 0;
    unsigned char* at = f.view;
    if constexpr (Mode != SerializeCursorMode::kCount) {
      if (room != 0) at = f.view + (f.position - f.viewStart_);
    }
    return Place{at, f.position, room};
  }
  // An item that starts the next window, or meets the end of the file: the
  // filter's own rule.
  [[gnu::noinline]] static Place ByTheFilter(zimShowSerializeFilter& f, DWORD position, void* data,
                                             unsigned n, int& moved) {
    f.position = position;
    moved = f.Transfer(data, n);
    return Take(f);
  }

  zimShowSerializeFilter& f_;
  Place at_;
};

// Flattened: the body and the items it names inline here, where the cursor
// is a local that can stay in registers.
template <typename F>
[[gnu::flatten]] void zimShowSerializeFilter::WithCursor(F&& body) {
  if (counting_) {
    zimShowSerializeCursor<SerializeCursorMode::kCount> cursor(*this);
    body(cursor);
  } else if (loading != 0) {
    zimShowSerializeCursor<SerializeCursorMode::kLoad> cursor(*this);
    body(cursor);
  } else {
    zimShowSerializeCursor<SerializeCursorMode::kStore> cursor(*this);
    body(cursor);
  }
}

// The counting pass: Write counts the bytes the items would take by the
// window rule instead of writing them. Position and window offset are the
// counters; the file length is windowOffset + position at the end.
class zimShowSerializeFileSize : public zimShowSerializeFilter {
 public:
  explicit zimShowSerializeFileSize(DWORD startPosition, DWORD windowSize);
  explicit zimShowSerializeFileSize(DWORD startPosition = 0)
      : zimShowSerializeFileSize(startPosition, SerializeWindowSize()) {}

  int Write(const void* source, unsigned n) override;

  // The length counted so far (saturating at 0xFFFFFFFF).
  DWORD CountedLength() const;

  // Its own window size (W), as on the original.
  DWORD countWindowSize = 0;
};

// The base part of every container section (store/container.cpp): the
// statistic count as 4 bytes. Each container's Serialize calls it first.
void SerializeContainerBase(zimShowBufferContainer& container, zimShowSerializeFilter* filter);

}  // namespace vorerar
