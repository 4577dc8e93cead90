// A renderer that records the mesh calls it receives, and helpers that build
// meshes in a container the way a host does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/render.h"
#include "store/mempool.h"
#include "store/mesh.h"
#include "tests/common/stub_render.h"

namespace vorerar::testing {

// Writes each mesh call it overrides, apart from the IsDirect3D query, as a line of text into log,
// so that a test can compare both the calls and their order with plain strings. Lock calls hand
// out buffers owned by the recorder and filled with marker values, which stay readable after the
// unlock. The helpers below it fill a container through its own building calls, and MeshTest
// supplies that container on a fresh pool.
class MeshRecorder : public StubRender {
 public:
  explicit MeshRecorder(zimShowDeviceRecord* record = nullptr) : StubRender(record) {}

  int IsDirect3D() override { return direct3D; }

  int BeginDraw(short kind) override {
    bool refused = false;
    // A listed kind is logged with "refused" and fails, and drawKind keeps its former value.
    for (short k : refusedKinds) refused = refused || k == kind;
    Note("begin " + std::to_string(kind) + (refused ? " refused" : ""));
    if (refused) return E_FAIL;
    drawKind = kind;
    return 1;
  }
  void EndDraw() override { Note("end"); }
  void SetMaterial(const D3DMATERIAL9* m) override {
    // Only the red, green and blue of the diffuse colour are logged; two materials that differ in
    // alpha alone read the same.
    Note("material " + Num(m->Diffuse.r) + "," + Num(m->Diffuse.g) + "," + Num(m->Diffuse.b));
  }
  void SetColor(const zimShowColor* c) override {
    Note("color " + std::to_string(c->r) + "," + std::to_string(c->g) + "," + std::to_string(c->b));
  }
  void DrawWires(int start, int count, int screen) override {
    Note("wires " + std::to_string(start) + " " + std::to_string(count) + " " +
         std::to_string(screen));
  }
  void DrawTriangles(int start, int count) override {
    Note("triangles " + std::to_string(start) + " " + std::to_string(count));
  }
  void SetWorldTransform(const D3DMATRIX* m) override {
    Note(m == nullptr ? "world null" : "world");
  }
  int SetWireVertices(const zimShowVertex3d*, int count) override {
    Note("wire vertices " + std::to_string(count));
    // The call is logged even when it is told to fail.
    return failWireVertices ? E_FAIL : 1;
  }
  int LockWires(void** indexOut, void** vertexOut, int count) override {
    Note("lock wires " + std::to_string(count));
    // Filled with values a mesh would not normally hold, so that slots the caller leaves unwritten
    // stand out.
    wireIndices.assign(static_cast<std::size_t>(count), 0xDEADu);
    wireVertices.assign(static_cast<std::size_t>(count), zimShowVertex3d{-1, -1, -1});
    *indexOut = giveWireIndices ? wireIndices.data() : nullptr;
    *vertexOut = giveWireVertices ? wireVertices.data() : nullptr;
    // Reports success even when a switch has made one of the pointers null, so a test can see how
    // the caller copes with just one buffer.
    return 1;
  }
  void UnlockWires() override { Note("unlock wires"); }
  int SetMeshVertices(const zimShowVertex3d*, int positions, const zimShowVertex3d*, int normals,
                      const ULONG*, int count) override {
    Note("mesh vertices " + std::to_string(positions) + " " + std::to_string(normals) + " " +
         std::to_string(count));
    return 1;
  }
  int SetMeshNormals(const zimShowVertex3d* n, int start, int count) override {
    // Reads the first normal whatever the count, so n must point to at least one.
    Note("normals " + Num(n->x) + "," + Num(n->y) + "," + Num(n->z) + " " + std::to_string(start) +
         " " + std::to_string(count));
    return 1;
  }
  int LockMeshIndices(void** out, int count) override {
    Note("lock triangles " + std::to_string(count));
    triangleIndices.assign(static_cast<std::size_t>(count), 0xDEADu);
    *out = triangleIndices.data();
    return 1;
  }
  void UnlockMeshIndices() override { Note("unlock triangles"); }
  int UpdateMeshScreenCoord() override {
    Note("screen update");
    return 1;
  }

  // The log entries that start with one of the prefixes, in order.
  std::vector<std::string> Only(std::initializer_list<const char*> prefixes) const {
    std::vector<std::string> out;
    for (const std::string& s : log) {
      for (const char* p : prefixes) {
        // True only for a match at the very start. The prefix "wire" takes both "wires 0 24 0" and
        // "wire vertices 8".
        if (s.rfind(p, 0) == 0) {
          out.push_back(s);
          // Without this, an entry that matches two prefixes would be listed twice.
          break;
        }
      }
    }
    return out;
  }

  std::vector<std::string> log;
  std::vector<short> refusedKinds;
  int direct3D = 1;
  bool failWireVertices = false;
  bool giveWireIndices = true;
  bool giveWireVertices = true;
  std::vector<ULONG> wireIndices;
  std::vector<zimShowVertex3d> wireVertices;
  std::vector<ULONG> triangleIndices;

 private:
  static std::string Num(float v) {
    char b[32];
    // Six significant digits at most, which hides float noise: 230 / 255 is logged as 0.901961.
    std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
    return b;
  }
  void Note(std::string s) { log.push_back(std::move(s)); }
};

// Host-style building: colours 0-255, material colours as floats.
inline LONG Material(zimShowMeshBufferContainer& c, USHORT r, USHORT g, USHORT b,
                     float alpha = 1.0f) {
  USHORT color[3] = {r, g, b};
  // The same colour in the 0 to 1 range: 51 becomes 0.2.
  float diffuse[4] = {r / 255.0f, g / 255.0f, b / 255.0f, alpha};
  float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  return c.CreateMaterial(0, color, ambient, diffuse, nullptr, nullptr, 0.0f, 0);
}

// A mesh of `corners.size() / 3` vertices (host x, y, z) with one polygon
// over all of them and a closed wire loop; returns its index.
inline ULONG PolygonMesh(zimShowMeshBufferContainer& c, LONG id, const std::vector<double>& xyz) {
  // Corner and wire indexes below start at 0 for each mesh, however many vertices the container
  // already holds.
  ULONG mesh = c.CreateMesh(id);
  int n = static_cast<int>(xyz.size() / 3);
  c.AppendVertexs(xyz.data(), n);
  std::vector<ULONG> corners, wires;
  for (int i = 0; i < n; ++i) {
    corners.push_back(static_cast<ULONG>(i));
    wires.push_back(static_cast<ULONG>(i));
    // The remainder closes the loop: 4 corners give 0 1, 1 2, 2 3, 3 0.
    wires.push_back(static_cast<ULONG>((i + 1) % n));
  }
  c.AppendWires(wires.data(), static_cast<int>(wires.size()));
  c.AppendPolygon(corners.data(), nullptr, n, 0);
  return mesh;
}

// A unit square in the host's xy plane, shifted by dx.
inline std::vector<double> Square(double dx = 0) {
  // Square(2) runs from x = 2 to x = 3, its corners in counter-clockwise order seen from positive
  // z.
  return {dx, 0, 0, dx + 1, 0, 0, dx + 1, 1, 0, dx, 1, 0};
}

// Every test gets a fresh pool of its own.
class MeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseAllPools();
    SelectPool(reinterpret_cast<HWND>(0x7700));
    // Created only after a pool has been selected, so the container never starts out on a pool
    // left by an earlier test.
    meshes = new zimShowMeshBufferContainer();
  }
  void TearDown() override {
    // The container goes before the pools, so its destructor does not run after they have been
    // released.
    delete meshes;
    ReleaseAllPools();
  }
  // A pointer, because a plain member would be constructed before SetUp selects the pool.
  zimShowMeshBufferContainer* meshes = nullptr;
};

}  // namespace vorerar::testing
