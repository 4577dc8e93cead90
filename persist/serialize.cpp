#include "persist/serialize.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/win/winbase.h"

namespace vorerar {

namespace {

// Where an item of n bytes lands by the window rule, starting from window
// offset `offset` and position `pos` with windows of w bytes: an item that
// does not fit into the rest of the current window starts the next one. An
// item larger than a whole window cannot keep the rule; it starts a window
// and runs on through the following ones, so that no byte is lost and the
// counting and writing passes still agree.
struct Placement {
  std::uint64_t start;  // file offset of the item's first byte
  std::uint64_t end;    // one past its last byte
  bool movesWindow;     // whether the item starts in a later window
};

Placement Place(std::uint64_t offset, std::uint64_t pos, std::uint64_t n, std::uint64_t w) {
  if (pos + n > w && pos != 0) return Placement{offset + w, offset + w + n, true};
  return Placement{offset + pos, offset + pos + n, false};
}

}  // namespace

DWORD SerializeWindowSize() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwAllocationGranularity * kSerializeWindowFactor;
}

zimShowSerializeFilter::zimShowSerializeFilter(int loadingFlag, void* firstView, DWORD length,
                                               HANDLE fileMapping, DWORD window)
    : loading(loadingFlag),
      view(static_cast<unsigned char*>(firstView)),
      fileLength(length),
      mapping(fileMapping),
      windowSize(window) {
  report_.fileLength = length;
}

zimShowSerializeFilter::zimShowSerializeFilter(MemoryImage image, DWORD window, LONG fileVersion)
    : loading(1),
      view(const_cast<unsigned char*>(static_cast<const unsigned char*>(image.bytes))),
      fileLength(image.bytes != nullptr ? image.length : 0),
      version(fileVersion),
      windowSize(window),
      image_(static_cast<const unsigned char*>(image.bytes)) {
  report_.fileLength = fileLength;
}

zimShowSerializeFilter::zimShowSerializeFilter(MemoryTarget target, DWORD window)
    : loading(0),
      view(static_cast<unsigned char*>(target.bytes)),
      fileLength(target.bytes != nullptr ? target.length : 0),
      windowSize(window),
      image_(static_cast<const unsigned char*>(target.bytes)) {}

zimShowSerializeFilter::zimShowSerializeFilter(FileSource source, DWORD window)
    : loading(1), fileLength(source.length), windowSize(window), viewEnd_(0), file_(source.file) {
  buffer_.reset(new (std::nothrow) unsigned char[kReadBufferBytes]);
  view = buffer_.get();
  SetFastEnd();
  report_.fileLength = fileLength;
}

void zimShowSerializeFilter::Prime(const void* bytes, DWORD n) {
  if (file_ == nullptr || view == nullptr || position != 0 || windowOffset != 0) return;
  n = std::min({n, kReadBufferBytes, fileLength, windowSize});
  std::memcpy(view, bytes, n);
  viewStart_ = 0;
  viewEnd_ = n;
  SetFastEnd();
}

std::uint64_t zimShowSerializeFilter::ReadFromFile(std::uint64_t offset, unsigned char* to,
                                                   std::uint64_t n) {
  std::uint64_t done = 0;
  while (done < n) {
    // ReadFile moves at most 32 bits of bytes a call.
    const DWORD ask = static_cast<DWORD>(std::min<std::uint64_t>(n - done, 1u << 30));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset + done);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    DWORD got = 0;
    if (ReadFile(file_, to + done, ask, &got, &at) == 0 || got == 0) break;
    done += got;
  }
  return done;
}

bool zimShowSerializeFilter::Fill(std::uint64_t at, std::uint64_t n) {
  if (at >= viewStart_ && at + n <= viewEnd_) return true;
  if (file_ == nullptr || view == nullptr || n > kReadBufferBytes) return false;
  const std::uint64_t offset = std::uint64_t{windowOffset} + at;
  if (offset >= fileLength || at >= windowSize) return false;
  const std::uint64_t length =
      std::min<std::uint64_t>({kReadBufferBytes, windowSize - at, fileLength - offset});
  const std::uint64_t got = ReadFromFile(offset, view, length);
  viewStart_ = static_cast<DWORD>(at);
  viewEnd_ = static_cast<DWORD>(at + got);
  SetFastEnd();
  return got >= n;
}

std::uint64_t zimShowSerializeFilter::CopyOut(unsigned char* to, std::uint64_t n) {
  const std::uint64_t at = position;
  if (file_ == nullptr) {
    std::memcpy(to, view + at, static_cast<std::size_t>(n));
    return n;
  }
  std::uint64_t done = 0;
  if (at >= viewStart_ && at < viewEnd_) {
    done = std::min<std::uint64_t>(n, viewEnd_ - at);
    std::memcpy(to, view + (at - viewStart_), static_cast<std::size_t>(done));
  }
  const std::uint64_t rest = n - done;
  if (rest == 0) return n;
  // A long run goes from the file to its place at once; a short one
  // through the buffer, which then holds the items after it too.
  if (rest >= kReadBufferBytes / 2) {
    return done + ReadFromFile(std::uint64_t{windowOffset} + at + done, to + done, rest);
  }
  if (!Fill(at + done, rest)) {
    const std::uint64_t held = viewStart_ == at + done ? viewEnd_ - viewStart_ : 0;
    std::memcpy(to + done, view, static_cast<std::size_t>(std::min(held, rest)));
    return done + std::min(held, rest);
  }
  std::memcpy(to + done, view + (at + done - viewStart_), static_cast<std::size_t>(rest));
  return n;
}

std::uint64_t zimShowSerializeFilter::BytesLeft() const {
  std::uint64_t at = std::uint64_t{windowOffset} + position;
  return at >= fileLength ? 0 : fileLength - at;
}

bool zimShowSerializeFilter::CountFits(std::uint64_t count, unsigned itemSize) const {
  if (count == 0 || itemSize == 0) return true;
  std::uint64_t left = BytesLeft();
  if (count > left / itemSize) return false;
  // With items that leave a gap at each window end, the windows' padding is
  // part of what they need.
  std::uint64_t w = windowSize;
  if (w == 0 || itemSize > w) return true;
  std::uint64_t perWindow = w / itemSize;
  std::uint64_t firstRoom = position <= w ? (w - position) / itemSize : 0;
  if (count <= firstRoom) return true;
  std::uint64_t rest = count - firstRoom;
  std::uint64_t fullWindows = (rest - 1) / perWindow;
  std::uint64_t lastItems = rest - fullWindows * perWindow;
  std::uint64_t end = std::uint64_t{windowOffset} + w + fullWindows * w + lastItems * itemSize;
  return end <= fileLength;
}

DWORD zimShowSerializeFilter::BoundCount(DWORD count, unsigned itemSize) const {
  if (itemSize == 0) itemSize = 1;
  std::uint64_t most = BytesLeft() / itemSize;
  return count > most ? static_cast<DWORD>(most) : count;
}

DWORD zimShowSerializeFilter::LoadedCount(DWORD count, unsigned itemSize, const char* list) {
  const DWORD bounded = BoundCount(count, itemSize);
  if (bounded != count) {
    ++report_.countsCut;
    NoteCut(list, count, bounded, false);
  }
  return bounded;
}

void zimShowSerializeFilter::NoteDropped(const char* list, std::uint64_t count,
                                         std::uint64_t kept) {
  if (kept >= count) return;
  report_.itemsDropped += count - kept;
  NoteCut(list, count, kept, true);
}

void zimShowSerializeFilter::NoteCut(const char* list, std::uint64_t count, std::uint64_t kept,
                                     bool noMemory) {
  if (report_.cutCount == LoadReport::kCutsKept) return;
  report_.cuts[report_.cutCount++] = LoadReport::Cut{list, count, kept, noMemory};
}

LoadReport zimShowSerializeFilter::Report() const {
  LoadReport r = report_;
  r.bytesConsumed = std::uint64_t{windowOffset} + position;
  r.endedShort = endedShort_;
  return r;
}

void zimShowSerializeFilter::ReportProgress(ProgressReport* progress) {
  progress_ = progress != nullptr && progress->active() ? progress : nullptr;
  progressEnd_ = 0xFFFFFFFFu;
  SetFastEnd();
  if (progress_ != nullptr) CheckProgress();
}

void zimShowSerializeFilter::CheckProgress() {
  if (progress_ == nullptr) return;
  progress_->At(std::uint64_t{windowOffset} + position);
  const std::uint64_t next = std::uint64_t{position} + kProgressCheckBytes;
  progressEnd_ = next > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(next);
  SetFastEnd();
}

bool zimShowSerializeFilter::NextWindow() {
  // The rest of a storing window is the rule's zero padding, whatever the
  // view held before.
  if (loading == 0 && view != nullptr && position < windowSize && image_ == nullptr) {
    const std::uint64_t inFile =
        fileLength > windowOffset ? std::uint64_t{fileLength} - windowOffset : 0;
    const std::uint64_t end = std::min<std::uint64_t>(windowSize, inFile);
    if (end > position) std::memset(view + position, 0, static_cast<std::size_t>(end - position));
    position = static_cast<DWORD>(end);
  }
  if (file_ == nullptr && !UnmapView()) return false;
  std::uint64_t next = std::uint64_t{windowOffset} + windowSize;
  if (windowSize == 0 || next > 0xFFFFFFFFull) return false;
  windowOffset = static_cast<DWORD>(next);
  position = 0;
  if (file_ != nullptr) {
    // The buffer holds nothing of the new window yet.
    viewStart_ = viewEnd_ = 0;
    SetFastEnd();
  }
  CheckProgress();
  if (next >= fileLength) return false;
  if (file_ != nullptr) return view != nullptr;
  if (image_ != nullptr) {
    view = const_cast<unsigned char*>(image_) + next;
    return true;
  }
  if (mapping == nullptr) return false;
  std::uint64_t length = fileLength - next;
  if (length > windowSize) length = windowSize;
  void* mapped = MapViewOfFile(mapping, loading != 0 ? FILE_MAP_READ : FILE_MAP_WRITE, 0,
                               windowOffset, static_cast<SIZE_T>(length));
  view = static_cast<unsigned char*>(mapped);
  return view != nullptr;
}

bool zimShowSerializeFilter::UnmapView() {
  if (view == nullptr) return true;
  bool written = true;
  if (image_ == nullptr && file_ == nullptr) {
    // A storing view is written up to the position, and unmapped whatever
    // that gave.
    if (loading == 0) written = FlushViewOfFile(view, position) != 0;
    written = UnmapViewOfFile(view) != 0 && written;
  }
  view = nullptr;
  return written;
}

int zimShowSerializeFilter::Write(const void* source, unsigned n) {
  if (loading != 0) return 0;
  if (n == 0) return 1;
  if (source == nullptr) return 0;
  if (progress_ != nullptr && std::uint64_t{position} + n > progressEnd_) CheckProgress();
  Placement p = Place(windowOffset, position, n, windowSize);
  if (p.end > fileLength) return 0;
  if (p.movesWindow && !NextWindow()) return 0;
  const auto* from = static_cast<const unsigned char*>(source);
  std::uint64_t left = n;
  while (left != 0) {
    if (position >= windowSize && !NextWindow()) return 0;
    if (view == nullptr) return 0;
    std::uint64_t chunk = windowSize - position;
    if (chunk > left) chunk = left;
    std::memcpy(view + position, from, static_cast<std::size_t>(chunk));
    from += chunk;
    left -= chunk;
    position += static_cast<DWORD>(chunk);
  }
  return 1;
}

void zimShowSerializeFilter::EndHere() {
  endedShort_ = true;
  std::uint64_t at = std::uint64_t{windowOffset} + position;
  if (at < fileLength) fileLength = static_cast<DWORD>(at);
}

int zimShowSerializeFilter::Read(void* destination, unsigned n) {
  return ReadItem(destination, n, true);
}

int zimShowSerializeFilter::ReadInto(void* destination, unsigned n) {
  return ReadItem(destination, n, false);
}

int zimShowSerializeFilter::ReadItem(void* destination, unsigned n, bool gather) {
  if (loading == 0) return 0;
  if (n == 0) return 1;
  if (destination == nullptr) return 0;
  if (progress_ != nullptr && std::uint64_t{position} + n > progressEnd_) CheckProgress();
  Placement p = Place(windowOffset, position, n, windowSize);
  if (p.end > fileLength || (p.movesWindow && !NextWindow()) || view == nullptr) {
    EndHere();
    return 0;
  }
  auto* to = static_cast<unsigned char*>(destination);
  const bool inWindow = std::uint64_t{position} + n <= windowSize;
  if (inWindow && (file_ == nullptr || n <= kReadBufferBytes)) {
    if (!Fill(position, n)) {
      EndHere();
      return 0;
    }
    std::memcpy(to, view + (position - viewStart_), n);
    position += n;
    return 1;
  }
  // An item larger than a window, or than the buffer of a filter reading a
  // file: gather it, then hand it over whole so a failure part-way leaves
  // the destination as it was. Without memory for that, or when the
  // destination's bytes do not matter, it goes straight to the destination.
  unsigned char* gathered = gather ? new (std::nothrow) unsigned char[n] : nullptr;
  unsigned char* into = gathered != nullptr ? gathered : to;
  std::uint64_t done = 0;
  int ok = 1;
  while (done < n) {
    if (position >= windowSize && !NextWindow()) {
      ok = 0;
      break;
    }
    if (view == nullptr) {
      ok = 0;
      break;
    }
    std::uint64_t chunk = windowSize - position;
    if (chunk > n - done) chunk = n - done;
    if (CopyOut(into + done, chunk) != chunk) {
      ok = 0;
      break;
    }
    done += chunk;
    position += static_cast<DWORD>(chunk);
  }
  if (ok != 0) {
    if (gathered != nullptr) std::memcpy(to, gathered, n);
  } else {
    EndHere();
  }
  delete[] gathered;
  return ok;
}

int zimShowSerializeFilter::Skip(unsigned n) {
  if (loading == 0) return 0;
  if (n == 0) return 1;
  // The rule of Read, with nothing copied.
  Placement p = Place(windowOffset, position, n, windowSize);
  if (p.end > fileLength || (p.movesWindow && !NextWindow()) || view == nullptr) {
    EndHere();
    return 0;
  }
  std::uint64_t left = n;
  while (left != 0) {
    if ((position >= windowSize && !NextWindow()) || view == nullptr) {
      EndHere();
      return 0;
    }
    std::uint64_t chunk = windowSize - position;
    if (chunk > left) chunk = left;
    left -= chunk;
    position += static_cast<DWORD>(chunk);
  }
  return 1;
}

std::uint64_t zimShowSerializeFilter::SkipItems(std::uint64_t count, unsigned itemSize) {
  if (loading == 0 || itemSize == 0) return 0;
  return MoveItems(nullptr, count, itemSize);
}

std::uint64_t zimShowSerializeFilter::TransferItems(void* data, std::uint64_t count,
                                                    unsigned itemSize) {
  if (itemSize == 0 || data == nullptr) return 0;
  return MoveItems(static_cast<unsigned char*>(data), count, itemSize);
}

std::uint64_t zimShowSerializeFilter::MoveItems(unsigned char* bytes, std::uint64_t count,
                                                unsigned itemSize) {
  if (count == 0) return 0;
  const std::uint64_t w = windowSize;
  if (itemSize > w) {
    // Items that cannot keep the rule go one by one.
    std::uint64_t done = 0;
    while (done < count &&
           (bytes != nullptr ? Transfer(bytes + done * itemSize, itemSize) : Skip(itemSize)) != 0) {
      ++done;
    }
    return done;
  }
  if (counting_) {
    // The same arithmetic as `count` single counts.
    std::uint64_t room = position <= w ? (w - position) / itemSize : 0;
    if (count <= room) {
      position += static_cast<DWORD>(count * itemSize);
      return count;
    }
    std::uint64_t rest = count - room;
    std::uint64_t perWindow = w / itemSize;
    std::uint64_t full = (rest - 1) / perWindow;
    std::uint64_t offset = std::uint64_t{windowOffset} + w * (1 + full);
    if (offset > 0xFFFFFFFFull) return 0;
    windowOffset = static_cast<DWORD>(offset);
    position = static_cast<DWORD>((rest - full * perWindow) * itemSize);
    return count;
  }
  std::uint64_t done = 0;
  while (done < count) {
    if (std::uint64_t{position} + itemSize > w) {
      // The next item starts the next window; only when the file has it.
      Placement p = Place(windowOffset, position, itemSize, w);
      if (p.end > fileLength || !NextWindow()) break;
    }
    if (view == nullptr) break;
    std::uint64_t at = std::uint64_t{windowOffset} + position;
    std::uint64_t inFile = at < fileLength ? (fileLength - at) / itemSize : 0;
    std::uint64_t k = std::min<std::uint64_t>({count - done, (w - position) / itemSize, inFile});
    if (progress_ != nullptr) {
      CheckProgress();
      k = std::min<std::uint64_t>(k, std::max<std::uint64_t>(1, kProgressCheckBytes / itemSize));
    }
    if (k == 0) break;
    std::size_t n = static_cast<std::size_t>(k * itemSize);
    if (bytes == nullptr) {
      // Passed over.
    } else if (loading != 0) {
      const std::uint64_t got = CopyOut(bytes + done * itemSize, n);
      if (got != n) {
        // The file ended early: the whole items that came are kept.
        const std::uint64_t whole = got / itemSize;
        position += static_cast<DWORD>(whole * itemSize);
        done += whole;
        break;
      }
    } else {
      std::memcpy(view + position, bytes + done * itemSize, n);
    }
    position += static_cast<DWORD>(n);
    done += k;
  }
  if (done < count && loading != 0) EndHere();
  return done;
}

zimShowSerializeFileSize::zimShowSerializeFileSize(DWORD startPosition, DWORD window)
    : countWindowSize(window) {
  counting_ = true;
  loading = 0;
  position = startPosition;
  windowSize = window;
  fileLength = 0xFFFFFFFFu;
}

int zimShowSerializeFileSize::Write(const void* /*source*/, unsigned n) {
  if (n == 0) return 1;
  std::uint64_t w = countWindowSize;
  if (w == 0) return 0;
  Placement p = Place(windowOffset, position, n, w);
  if (p.end > 0xFFFFFFFFull) return 0;
  // The item's end, as window offset and position: an item that ends
  // exactly at a window's end stays in that window.
  std::uint64_t endOffset = p.start - p.start % w;
  std::uint64_t endPos = p.end - endOffset;
  while (endPos > w) {
    endOffset += w;
    endPos -= w;
  }
  windowOffset = static_cast<DWORD>(endOffset);
  position = static_cast<DWORD>(endPos);
  return 1;
}

DWORD zimShowSerializeFileSize::CountedLength() const {
  std::uint64_t total = std::uint64_t{windowOffset} + position;
  return total > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(total);
}

}  // namespace vorerar
