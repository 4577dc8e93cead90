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
// byte is written, flushed to the disk and then renamed over the target in
// one step. On any failure the earlier file stays as it was and the partial
// file is removed.
#pragma once

#include <functional>
#include <string>

#include "persist/serialize.h"

namespace vorerar {

constexpr LONG kSceneFileVersion = 5;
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
// multiple of the allocation granularity). True when `path` names the new
// file; false when it could not be written (the file counts 4 GiB or more,
// the folder takes no new file, the disk is full, a write failed): then
// whatever was at `path` is untouched.
bool StoreSceneFile(const char* path, const unsigned char* thumbnail, const SceneSection& section,
                    DWORD windowSize);

// Opens the file at `path` for reading, maps it and runs SerializeSceneFile
// over it in loading mode. False, with nothing run, when the file cannot be
// opened or mapped: missing, a folder, empty, or of 4 GiB or more.
bool LoadSceneFile(const char* path, const SceneSection& section, DWORD windowSize);

// The scene file whose thumbnail belongs to `path`: `path` with everything
// from its last '.' on replaced by ".kx" (a '.' in a folder name counts when
// the file name has none); empty when `path` has no '.'.
std::string ThumbnailFileName(const char* path);

// Copies the thumbnail of the scene file ThumbnailFileName(path) into
// `buffer` (kThumbnailBytes bytes); the version is not checked. False, with
// `buffer` unchanged, when there is no such file, it is shorter than
// kSceneHeaderBytes, or it cannot be read.
bool ReadSceneThumbnail(const char* path, unsigned char* buffer);

}  // namespace vorerar
