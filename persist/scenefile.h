// The frame of a scene file and how it reaches the disk. A scene file is
//
//   version        4 bytes, 5 when written here
//   thumbnail      262,144 bytes: 256 rows of 256 pixels (blue, green, red,
//                  x), top row first; zero where no picture was available
//   the controller section (controller/scene.cpp)
//
// every item moved through a serialize filter by the window rule. Storing
// counts the file's length first, then writes exactly that many bytes.
//
// A save never costs the user the file they had: the new file is written
// beside the target (same folder), with its whole length allocated before a
// byte is written, flushed to the disk and then put in the target's place in
// one step (keeping the target's permissions and owner), the folder flushed
// too. On any failure the earlier file stays as it was and the partial file
// is removed. Through a symbolic link the file the link names is replaced;
// a file with other hard links, or in a folder that takes no new file, is
// written in place; a folder, a device, a pipe or a read-only file is
// refused.
#pragma once

#include <functional>
#include <string>

#include "persist/progress.h"
#include "persist/section.h"
#include "persist/serialize.h"

namespace vorerar {

constexpr int kThumbnailSide = 256;
constexpr DWORD kThumbnailBytes = kThumbnailSide * kThumbnailSide * 4;  // 262,144
constexpr DWORD kSceneHeaderBytes = 4 + kThumbnailBytes;                // 262,148

// The items after the thumbnail, stored or loaded by one code path.
using SceneSection = std::function<void(zimShowSerializeFilter&)>;

// The whole file through a filter. Storing (and counting) writes version 5,
// the thumbnail (kThumbnailBytes bytes; null stores zeros) and the section;
// loading reads the version into the filter's version field (a file too
// short for it leaves the field alone), reads over the thumbnail and runs
// the section.
void SerializeSceneFile(zimShowSerializeFilter& f, const unsigned char* thumbnail,
                        const SceneSection& section);

// Stores a scene file at `path` with windows of `windowSize` bytes (a
// multiple of the allocation granularity), reporting the bytes written to
// `progress` during a long save. True when `path` names the new file; false
// when it could not be written (the file counts 4 GiB or more, the folder
// takes no new file, the disk is full, a write failed): then whatever was
// at `path` is untouched. Sets the thread's last error: ERROR_SUCCESS, or
// the reason.
bool StoreSceneFile(const char* path, const unsigned char* thumbnail, const SceneSection& section,
                    DWORD windowSize, ProgressReport::Function progress = nullptr);

// The versions this library reads: 1 to kSceneFileVersion.
bool IsKnownSceneVersion(LONG version);

// How far a load went.
enum class LoadResult {
  kNotLoaded,  // nothing run: no file, or not a scene file
  kShort,      // the section ran, but the file ended before its last item
  kWhole,      // every item was read
};

// Opens the file at `path` for reading and runs SerializeSceneFile over it in
// loading mode (a filter that reads the file itself, each byte once), reporting the bytes read to
// `progress` during a long load. Before anything is run the file must hold the version and the
// thumbnail and its version must be known: a file that is not a scene runs nothing. Sets the
// thread's last error: ERROR_SUCCESS for kWhole, ERROR_HANDLE_EOF for kShort; for kNotLoaded the
// reason (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED for a folder, ERROR_BAD_FORMAT for a file too
// short for the header or of an unknown version, ERROR_FILE_TOO_LARGE for 4 GiB or more,
// ERROR_HANDLE_EOF when it shrank before its header was read). `report` (null for none) receives
// the loading filter's report when the section ran.
LoadResult LoadSceneFile(const char* path, const SceneSection& section, DWORD windowSize,
                         ProgressReport::Function progress = nullptr, LoadReport* report = nullptr);

// The scene file whose thumbnail belongs to `path`: `path` with everything
// from its last '.' on replaced by ".kx" (a '.' in a folder name counts when
// the file name has none); empty when `path` has no '.'.
std::string ThumbnailFileName(const char* path);

// Copies the thumbnail of the scene file ThumbnailFileName(path) into
// `buffer` (kThumbnailBytes bytes); the version is not checked. False, with
// `buffer` unchanged, when there is no such file, it is shorter than
// kSceneHeaderBytes (ERROR_BAD_FORMAT), or it cannot be read. Sets the
// thread's last error (ERROR_SUCCESS on success).
bool ReadSceneThumbnail(const char* path, unsigned char* buffer);

}  // namespace vorerar
