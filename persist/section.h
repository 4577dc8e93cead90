// The one idiom of the scene file's sections: a count, then that many
// records. Every container section moves its lists through these helpers,
// one code path for storing and loading.
//
// Storing writes the count and the records. Loading reads the count and
// bounds it by what the rest of the file can hold (a count that names more
// is cut, and the filter's report says so); the owner then makes room for
// the records. The records that find room are read into it; when memory for
// the rest cannot be had they are read into a scratch record, so that every
// item after them still comes from its own place in the file. A section
// therefore never leaves bytes of the file unread: the sections after one
// that lost records load whole, and the report names the list that lost
// them.
//
// The indices a section reads are checked once, when the whole section is
// read (every container's CheckLoaded), never half-way through with limits
// from lists read before. An index that names nothing becomes a state the
// host's operations can leave too (an empty range, no font, index 0 of a
// list that has one); what the host can leave as it is (a member of no
// polyline or point) stays as read, for drawing skips it whatever made it.
//
// The file's revisions are named by what each added; a section reads an
// item only from the revision that added it on (InFile), and always writes
// it.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

#include "persist/serialize.h"

namespace vorerar {

// The version written, and the revisions of the file by what each added.
constexpr LONG kRevisionMaterialTag = 1;  // a material record's tag
constexpr LONG kRevisionOrders = 2;       // the show and select orders
constexpr LONG kRevisionDashLength = 3;   // a pen's dash length
constexpr LONG kRevisionScreenCoord = 5;  // the dirs' screen-coordinate flags
constexpr LONG kSceneFileVersion = 5;

namespace section {

// The display store's buffers (store/buffer.h), known here by their shape:
// an array with a count and a capacity, reset and reserved.
template <typename B>
concept Buffer = requires(B b, unsigned n) {
  b.Reset();
  b.Reserve(n);
  { b.data } -> std::convertible_to<const void*>;
  { b.count } -> std::convertible_to<unsigned>;
  { b.capacity } -> std::convertible_to<unsigned>;
};

// Whether an item added by `revision` is in the file: always when storing,
// from that revision on when loading. `f` is the filter or a cursor.
template <typename Filter>
bool InFile(const Filter& f, LONG revision) {
  return f.IsLoading() == 0 || f.Version() >= revision;
}

// The count item of the list `list`: stored from `count`; loaded, bounded by
// the records of `recordBytes` the file can still hold (a count the file
// cannot supply is 0).
template <typename Filter>
ULONG Count(Filter& f, ULONG count, unsigned recordBytes, const char* list) {
  ULONG n = f.IsLoading() ? 0 : count;
  f.Item(n);
  return f.IsLoading() ? f.LoadedCount(n, recordBytes, list) : n;
}

// Loading: empties a list and makes room for n records, reserving
// `spare` more; the number of records that found room (fresh, default
// records). A buffer's count is set to that number.
template <Buffer B>
ULONG MakeRoom(B& b, ULONG n, ULONG spare = 0) {
  b.Reset();
  if (n == 0 && spare == 0) return 0;
  b.Reserve(static_cast<unsigned>(std::min<std::uint64_t>(std::uint64_t{n} + spare, 0xFFFFFFFEu)));
  b.count = std::min<ULONG>(n, b.capacity);
  return b.count;
}
template <typename T>
ULONG MakeRoom(std::vector<T>& v, ULONG n, ULONG spare = 0) {
  v.clear();
  v.shrink_to_fit();
  try {
    v.reserve(std::size_t{n} + spare);
    v.resize(n);
  } catch (const std::bad_alloc&) {
    v.clear();
  }
  return static_cast<ULONG>(v.size());
}

// Loading: resizes a list to n records, keeping the records it has (new
// ones are default records); the number there is room for.
template <typename T>
ULONG Resize(std::vector<T>& v, ULONG n) {
  try {
    v.resize(n);
  } catch (const std::bad_alloc&) {
  }
  return static_cast<ULONG>(std::min<std::size_t>(v.size(), n));
}

// What the helpers ask of a list: its size, an element, its array, and
// keeping its first n elements.
template <Buffer B>
ULONG SizeOf(const B& b) {
  return b.count;
}
template <typename T>
ULONG SizeOf(const std::vector<T>& v) {
  return static_cast<ULONG>(v.size());
}
template <Buffer B>
auto& At(B& b, ULONG i) {
  return b.data[i];
}
template <typename T>
T& At(std::vector<T>& v, ULONG i) {
  return v[i];
}
template <Buffer B>
auto* DataOf(B& b) {
  return b.data;
}
template <typename T>
T* DataOf(std::vector<T>& v) {
  return v.data();
}
template <Buffer B>
void KeepFirst(B& b, ULONG n) {
  b.count = n;
}
template <typename T>
void KeepFirst(std::vector<T>& v, ULONG n) {
  v.resize(n);
}

// Loading: records kept .. n - 1, which found no room, read into a scratch
// record. Kept out of line: it is the rare path of a run that is otherwise
// moved in registers.
template <typename Record, typename Filter, typename Items>
[[gnu::noinline, gnu::cold]] void ReadOver(Filter& f, ULONG kept, ULONG n, const char* list,
                                           Items& items) {
  f.NoteDropped(list, n, kept);
  for (ULONG i = kept; i < n; ++i) {
    Record scratch{};
    items(f, scratch);
  }
}

// n records: items(f, record) names one record's items. Records below
// `room` are at(i); the rest, loading, go into a scratch record.
template <typename Record, typename Filter, typename AtIndex, typename Items>
void Records(Filter& f, ULONG n, ULONG room, const char* list, AtIndex at, Items items) {
  const ULONG kept = std::min(n, room);
  for (ULONG i = 0; i < kept; ++i) items(f, at(i));
  if (kept != n) ReadOver<Record>(f, kept, n, list, items);
}

// A count, then the records of a buffer or vector, whose items come from
// items(f, record): records of at least `recordBytes` each. `f` is the filter
// or a cursor; loading replaces the list.
template <typename List, typename Filter, typename Items>
void RecordList(Filter& f, List& list, unsigned recordBytes, const char* name, Items items,
                ULONG spare = 0) {
  const ULONG n = Count(f, SizeOf(list), recordBytes, name);
  const ULONG room = f.IsLoading() ? MakeRoom(list, n, spare) : n;
  using Record = std::remove_reference_t<decltype(At(list, 0))>;
  Records<Record>(
      f, n, room, name, [&list](ULONG i) -> Record& { return At(list, i); }, items);
}

// A count, then that many items of one element each (one transfer each,
// runs within a window moved at once), of a buffer or vector. Loading keeps
// the items read.
template <typename List>
void ItemList(zimShowSerializeFilter& f, List& list, const char* name, ULONG spare = 0) {
  constexpr unsigned kBytes = sizeof(*DataOf(list));
  const ULONG n = Count(f, SizeOf(list), kBytes, name);
  if (!f.IsLoading()) {
    f.TransferItems(DataOf(list), n, kBytes);
    return;
  }
  // A buffer that can leave the records it is about to receive unconstructed
  // does: they are copied over at once.
  constexpr bool kFills = requires { list.ReserveToFill(0u, 0u); };
  ULONG room = 0;
  if constexpr (kFills) {
    room = list.ReserveToFill(n, spare);
  } else {
    room = MakeRoom(list, n, spare);
  }
  const auto got = static_cast<ULONG>(f.TransferItems(DataOf(list), room, kBytes));
  if constexpr (kFills) list.Filled(got);
  KeepFirst(list, got);
  if (room < n && got == room) {
    f.NoteDropped(name, n, room);
    f.SkipItems(n - room, kBytes);
  }
}

// `n` elements of sizeof(T) bytes as one item (absent when n is 0), after a
// count the caller moved. Loading: the elements go to `data` when `room`
// holds them all; otherwise the item is read over, and when the file cannot
// hold it the file ends there (so nothing after it is read from the wrong
// place). Whether the elements were moved.
template <typename F, typename T>
bool Block(F& f, T* data, std::uint64_t n, std::uint64_t room, const char* name) {
  if (n == 0) return true;
  const std::uint64_t bytes = n * sizeof(T);
  if (f.IsLoading() && (room < n || bytes > 0xFFFFFFFFu)) {
    if (bytes <= f.BytesLeft()) f.NoteDropped(name, n, 0);
    f.Skip(bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(bytes));
    return false;
  }
  // Loading, the room is fresh: a long block is read straight into it.
  if (f.IsLoading()) return f.ReadInto(data, static_cast<unsigned>(bytes)) == 1;
  return f.Transfer(data, static_cast<unsigned>(bytes)) == 1;
}

// A count, then the elements of a buffer or vector as one item.
template <typename List>
void BlockList(zimShowSerializeFilter& f, List& list, const char* name, ULONG spare = 0) {
  const ULONG n = Count(f, SizeOf(list), sizeof(*DataOf(list)), name);
  const ULONG room = f.IsLoading() ? MakeRoom(list, n, spare) : n;
  if (!Block(f, DataOf(list), n, room, name) && f.IsLoading()) KeepFirst(list, 0);
}

}  // namespace section
}  // namespace vorerar
