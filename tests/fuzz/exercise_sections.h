// Feeds arbitrary bytes to the loading of the line and point sections of a
// scene file, then sets up, draws, picks, projects and stores what was
// loaded, on both drawing paths. Shared by the libFuzzer target and the
// regression tests that keep its findings. A drawing upload outside the
// buffer the renderer handed out aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "content/point.h"
#include "persist/serialize.h"
#include "store/line.h"
#include "store/mempool.h"
#include "tests/common/lines_recorder.h"

namespace vorerar::fuzzing {

template <typename C>
void Exercise(C& c, bool direct3D) {
  testing::RecordingRender r(direct3D);
  r.culls = direct3D ? 0 : 1;
  c.SetRender(&r);
  c.SetupRenderData();
  c.UpdateScreenCoord(1);
  c.UpdateScreenCoord(0);
  c.Render();
  r.viewMode = 2;
  c.RenderPick();
  c.Render();
  if (r.overflow) std::abort();
  c.SetRender(nullptr);
}

template <typename C>
void StoreAgain(C& c) {
  zimShowSerializeFileSize count(0, 1u << 20);
  c.Serialize(&count);
  if (count.windowOffset != 0 || count.position > (1u << 20)) return;
  std::vector<unsigned char> bytes(count.CountedLength());
  zimShowSerializeFilter f(0, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, 1u << 20);
  c.Serialize(&f);
  if (f.position != count.position) std::abort();
}

// Byte 0: bit 0 line section, bit 1 point section, bits 2-4 the version,
// bit 5 a small window of 8 + byte 1 bytes. The rest is the file. What was
// loaded goes to inspect(lines, points, report) before it is exercised.
template <typename Inspect>
void ExerciseSections(const std::uint8_t* data, std::size_t size, Inspect inspect) {
  if (size < 2) return;
  const std::uint8_t mode = data[0];
  const LONG version = (mode >> 2) & 7;
  const DWORD window = (mode & 0x20) != 0 ? 8u + data[1] : (1u << 30);
  const zimShowSerializeFilter::MemoryImage image{data + 2, static_cast<DWORD>(size - 2)};
  SelectPool(nullptr);
  {
    zimShowSerializeFilter f(image, window, version);
    zimShowLineBufferContainer lines;
    zimShowPointBufContainer points;
    if ((mode & 1) != 0) lines.Serialize(&f);
    if ((mode & 2) != 0 || (mode & 3) == 0) points.Serialize(&f);
    inspect(static_cast<const zimShowLineBufferContainer&>(lines),
            static_cast<const zimShowPointBufContainer&>(points), f.Report());
    for (bool d3d : {true, false}) {
      Exercise(lines, d3d);
      Exercise(points, d3d);
    }
    StoreAgain(lines);
    StoreAgain(points);
  }
  ReleaseAllPools();
}

inline void ExerciseSections(const std::uint8_t* data, std::size_t size) {
  ExerciseSections(data, size, [](const auto&, const auto&, const LoadReport&) {});
}

}  // namespace vorerar::fuzzing
