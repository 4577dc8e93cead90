// Opens arbitrary bytes as a whole scene file (frame, every container
// section, camera) in a controller with a window, then draws, picks and
// converts what was loaded on both screen renderers and stores it again.
// Stored, loaded and stored once more, a scene gives the same sections: a
// loader that keeps anything its own storing would not reproduce stops the
// process. Shared by the libFuzzer target and the regression tests.
//
// Byte 0 of an input: bit 0 set, the rest of the input is the file as it
// stands; clear, the rest is the version (4 bytes) and the controller
// section, and the thumbnail between them is zeros (no search time is spent
// on bytes the loader passes over). Bit 1 set: windows of 4096 x (1 + byte 0
// >> 2) bytes instead of the production window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controller/camera.h"
#include "controller/controller.h"
#include "controller/scene.h"
#include "host/entries.h"
#include "persist/scenefile.h"
#include "platform/win/winbase.h"
#include "platform/win/winhost.h"

namespace vorerar::fuzzing {

namespace ops = vorerar::ops;

// One window and its controller for the whole run.
inline HWND SceneWindow() {
  static HWND window = [] {
    HWND w = zimHostCreateWindow(40, 30);
    ops::zimShowAppendController(w);
    ops::zimShowOnSize(w, 40, 30);
    return w;
  }();
  return window;
}

// The file the bytes stand for, and its window size.
inline std::vector<unsigned char> SceneImage(const std::uint8_t* data, std::size_t size,
                                             DWORD& window) {
  const std::uint8_t mode = data[0];
  window = (mode & 2) != 0 ? 4096u * (1u + (mode >> 2)) : SerializeWindowSize();
  if ((mode & 1) != 0) return std::vector<unsigned char>(data + 1, data + size);
  std::vector<unsigned char> image;
  const std::size_t version = std::min<std::size_t>(4, size - 1);
  image.insert(image.end(), data + 1, data + 1 + version);
  if (version < 4) return image;
  // Version and thumbnail as the window rule places them.
  zimShowSerializeFileSize header(0, window);
  SerializeSceneFile(header, nullptr, nullptr);
  image.resize(header.CountedLength());
  image.insert(image.end(), data + 5, data + size);
  return image;
}

// The scene in c as a file with a zero thumbnail.
inline std::vector<unsigned char> StoredScene(zimShowController& c, DWORD window) {
  const SceneSection section = [&c](zimShowSerializeFilter& f) {
    SerializeControllerSection(c, f);
  };
  zimShowSerializeFileSize count(0, window);
  SerializeSceneFile(count, nullptr, section);
  std::vector<unsigned char> bytes(count.CountedLength());
  zimShowSerializeFilter f(
      zimShowSerializeFilter::MemoryTarget{bytes.data(), static_cast<DWORD>(bytes.size())}, window);
  SerializeSceneFile(f, nullptr, section);
  if (std::uint64_t{f.windowOffset} + f.position != bytes.size()) std::abort();
  return bytes;
}

// The file the loads go through: in a folder of the process's own, removed
// at exit.
inline const std::string& ScratchFile() {
  struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("vorerar-fuzz-scene-" + std::to_string(GetCurrentProcessId()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code e;
      std::filesystem::remove_all(path, e);
    }
  };
  static const Folder folder;
  static const std::string file = (folder.path / "scene.kx").string();
  return file;
}

// The image written to a file and loaded by a filter that reads the file
// itself, as an open does.
inline void LoadImage(zimShowController& c, const std::vector<unsigned char>& image, DWORD window) {
  const std::string& path = ScratchFile();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    if (!out) std::abort();
  }
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) std::abort();
  {
    zimShowSerializeFilter f(
        zimShowSerializeFilter::FileSource{file, static_cast<DWORD>(image.size())}, window);
    LoadScene(c, f);
  }
  CloseHandle(file);
}

inline void ExerciseScene(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return;
  DWORD window = 0;
  const std::vector<unsigned char> image = SceneImage(data, size, window);
  const HWND w = SceneWindow();
  auto* c = static_cast<zimShowController*>(ops::zimShowSetCurrentController(w));
  if (c == nullptr) std::abort();
  LoadImage(*c, image, window);

  for (USHORT renderer : {ZIM_RENDER_DIRECT3D, ZIM_RENDER_GDI}) {
    ops::zimShowSetRender(renderer);
    ops::zimShowPresent();
    ops::zimShowRendering(w);
    for (int y = 2; y < 30; y += 9) {
      for (int x = 3; x < 40; x += 11) ops::zimShowPick(x, y);
    }
    LONG* ids = nullptr;
    ops::zimShowRectPick(ids, 0, 0, 39, 29);
    LONG sx = 0, sy = 0;
    ops::zimShowW2S(sx, sy, 1.0, 2.0, 3.0);
    double wx = 0, wy = 0, wz = 0;
    ops::zimShowS2W(wx, wy, wz, 20, 15);
  }
  ops::zimShowSetState(1);
  ops::zimShowRendering(w);
  ops::zimShowSetState(0);
  char statistics[256] = {};
  ops::zimShowCalStatistic(statistics);

  // What was kept is what storing writes: loaded again, the same sections.
  // (The camera is left out: a loaded view may be one the camera's checks
  // replace once its own derived values are stored.)
  const std::vector<unsigned char> once = StoredScene(*c, window);
  LoadImage(*c, once, window);
  const std::vector<unsigned char> twice = StoredScene(*c, window);
  if (once.size() != twice.size() ||
      !std::equal(once.begin(), once.end() - zimShowCamera::kSectionBytes, twice.begin())) {
    std::abort();
  }
  // Nothing stays in the window's pool, which other exercises of the same
  // program release wholesale.
  ops::zimShowClearBufofData();
}

}  // namespace vorerar::fuzzing
