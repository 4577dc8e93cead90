// Loads one mesh section from untrusted bytes and runs every operation that
// reads what was loaded, through a renderer that hands out buffers of exactly
// the sizes asked for and stops the process on any call that names data
// outside them. Used by the fuzz target and by the regression tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "persist/serialize.h"
#include "render/render.h"
#include "store/mempool.h"
#include "store/mesh.h"
#include "tests/common/stub_render.h"

namespace vorerar::fuzzing {

// Remembers the sizes of what a mesh container uploads or locks and holds later calls to those
// sizes. Vertex and pair counts from the Set calls bound the indices tested at unlock, and the
// locked index buffers bound the draw ranges, so uploads have to come before unlocks and draws.
// ExerciseMeshSection drives this: it loads one container, runs it through two renderers in turn,
// edits its meshes after each drawing pass, and finally serializes it once more.
class CheckingRender : public testing::StubRender {
 public:
  CheckingRender() : testing::StubRender(nullptr) {}

  int IsDirect3D() override { return direct3D; }
  int BeginDraw(short kind) override {
    drawKind = kind;
    // The whole || expression is the condition: with direct3D set every kind succeeds, otherwise
    // only kind 0 does.
    return direct3D != 0 || kind == 0 ? 1 : E_FAIL;
  }

  int SetWireVertices(const zimShowVertex3d* src, int count) override {
    Check(count >= 0 && (count == 0 || src != nullptr), "wire vertices");
    wireVertexCount = count;
    return 1;
  }
  int LockWires(void** indexOut, void** vertexOut, int count) override {
    Check(count >= 0, "wire lock count");
    // Zero filling means a slot the container leaves unwritten reads as index 0, which UnlockWires
    // accepts even when no vertices were uploaded.
    wireIndices.assign(static_cast<std::size_t>(count), 0);
    wireVertices.assign(static_cast<std::size_t>(count), zimShowVertex3d{});
    *indexOut = wireIndices.data();
    *vertexOut = wireVertices.data();
    return 1;
  }
  void UnlockWires() override {
    for (ULONG i : wireIndices)
      Check(static_cast<int>(i) < wireVertexCount || i == 0, "wire index");
  }
  int SetMeshVertices(const zimShowVertex3d*, int positions, const zimShowVertex3d*, int normals,
                      const ULONG* pairs, int count) override {
    // Each entry is two values, position index then normal index, so a count of 3 reads pairs[0]
    // to pairs[5].
    for (int i = 0; i < count; ++i) {
      Check(pairs[2 * i] < static_cast<ULONG>(positions), "entry vertex");
      Check(pairs[2 * i + 1] < static_cast<ULONG>(normals), "entry normal");
    }
    pairCount = count;
    return 1;
  }
  int SetMeshNormals(const zimShowVertex3d* n, int start, int count) override {
    // With pairCount 10, start 8 and count 2 pass, while count 3 aborts.
    Check(n != nullptr && start >= 0 && count >= 0 && start + count <= pairCount, "normal range");
    return 1;
  }
  int LockMeshIndices(void** out, int count) override {
    Check(count >= 0, "triangle lock count");
    triangleIndices.assign(static_cast<std::size_t>(count), 0);
    *out = triangleIndices.data();
    return 1;
  }
  void UnlockMeshIndices() override {
    for (ULONG i : triangleIndices)
      Check(i < static_cast<ULONG>(pairCount) || i == 0, "triangle index");
  }
  void DrawWires(int start, int count, int) override {
    // The sign tests come first, so the casts see no negative value, and adding as size_t keeps
    // two large ints from overflowing.
    Check(
        start >= 0 && count >= 0 &&
            static_cast<std::size_t>(start) + static_cast<std::size_t>(count) <= wireIndices.size(),
        "wire range");
  }
  void DrawTriangles(int start, int count) override {
    Check(start >= 0 && count >= 0 &&
              static_cast<std::size_t>(start) + static_cast<std::size_t>(count) <=
                  triangleIndices.size(),
          "triangle range");
  }

  int direct3D = 1;

 private:
  static void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "mesh section: renderer given bad %s\n", what);
    std::abort();
  }
  int wireVertexCount = 0;
  int pairCount = 0;
  std::vector<ULONG> wireIndices;
  std::vector<zimShowVertex3d> wireVertices;
  std::vector<ULONG> triangleIndices;
};

// The first byte picks the file version and the window size (small windows
// exercise the window rule); the rest is the section.
inline void ExerciseMeshSection(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return;
  LONG version = data[0] % 6;
  // Bits 3 to 5 give 64 to 8192 bytes. A first byte of 0x1A means version 26 % 6 = 2 and window 64
  // << 3 = 512; bit 7 replaces the window with 16 MiB.
  DWORD window = 64u << ((data[0] >> 3) % 8);
  if ((data[0] & 0x80) != 0) window = 1u << 24;
  SelectPool(reinterpret_cast<HWND>(0x5151));
  {
    zimShowMeshBufferContainer c;
    zimShowSerializeFilter reader(
        zimShowSerializeFilter::MemoryImage{data + 1, static_cast<DWORD>(size - 1)}, window,
        version);
    c.Serialize(&reader);
    // Both passes share one container, so the second also meets the materials and meshes added by
    // the first.
    for (int renderer = 0; renderer < 2; ++renderer) {
      CheckingRender r;
      r.direct3D = renderer == 0 ? 1 : 0;
      c.SetRender(&r);
      c.Trianglize();
      if (c.SetupRenderData() == 1) {
        c.Render();
        c.RenderPick();
      }
      c.UpdateScreenCoord(1);
      double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
      void* out = nullptr;
      // Taken before the loop and capped at 4, so copies appended below do not extend it.
      ULONG meshes = c.meshes.count < 4 ? c.meshes.count : 4;
      for (ULONG m = 0; m < meshes; ++m) {
        c.GetVertexsofMesh(m, out);
        c.GetWiresofMesh(m, out);
        c.GetTriangleIndexsofMesh(m, out);
        c.TransformMeshBy(1, m, identity);
        c.AppendMaterial(1);
        c.AppendMesh(c.CopyMesh(m, 2, identity));
      }
      // The renderer dies with this iteration but the container lives on, so it must not keep the
      // pointer.
      c.SetRender(nullptr);
    }
    // Storing what was loaded must work too.
    zimShowSerializeFileSize counter(0, window);
    c.Serialize(&counter);
  }
  // The inner block has already destroyed the container and filters by the time their pool goes.
  ReleasePool(reinterpret_cast<HWND>(0x5151));
}

}  // namespace vorerar::fuzzing
