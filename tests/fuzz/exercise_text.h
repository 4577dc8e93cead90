// Loads one text section from untrusted bytes and runs every operation that
// reads what was loaded, on both drawing paths, through a renderer that
// stops the process on any call naming data outside what it was handed:
// glyph ranges beyond the uploaded buffers, indices beyond a figure's
// vertices, screen positions outside the container's screen points. Used by
// the fuzz target and by the regression tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "content/text.h"
#include "controller/devicerecord.h"
#include "controller/settings.h"
#include "persist/serialize.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win/winhost.h"
#include "store/mempool.h"
#include "tests/common/software_device.h"
#include "tests/common/texts_recorder.h"

namespace vorerar::fuzzing {

class TextCheckingRender : public testing::TextRecorder {
 public:
  explicit TextCheckingRender(bool direct3D) : TextRecorder(direct3D) {}

  int SetTextVertices(const zimShowVertex3d* src, int count) override {
    Check(count >= 0 && (count == 0 || src != nullptr), "glyph vertices");
    glyphVertices.assign(src, src + count);
    return 1;
  }
  int SetTextIndices(const USHORT* src, int count) override {
    Check(count >= 0 && (count == 0 || src != nullptr), "glyph indices");
    glyphIndices.assign(src, src + count);
    return 1;
  }
  void DrawTextMesh(int baseVertex, int startIndex, USHORT indexCount, D3DMATRIX) override {
    Check(baseVertex >= 0 && startIndex >= 0 &&
              static_cast<std::size_t>(startIndex) + indexCount <= glyphIndices.size(),
          "glyph index range");
    for (int k = 0; k < indexCount; ++k) {
      Check(static_cast<std::size_t>(baseVertex) + glyphIndices[startIndex + k] <
                glyphVertices.size(),
            "glyph vertex");
    }
  }
  void DrawText(const char* text, int length, const POINT* position, int, int, const POINT* box,
                const void*) override {
    Check(text != nullptr && length >= 0 && length <= 511 && position != nullptr && box != nullptr,
          "screen text");
    Check(text[length] == 0, "text end");
    Check(position >= screenBegin && position < screenEnd, "screen position");
  }

  // The screen points the container handed out.
  const POINT* screenBegin = nullptr;
  const POINT* screenEnd = nullptr;

 private:
  static void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "text section: renderer given bad %s\n", what);
    std::abort();
  }
};

// A device for building glyphs, made once per process.
inline zimShowDeviceRecord* FuzzGlyphDevice() {
  static zimShowDeviceRecord* record = [] {
    auto* r = new zimShowDeviceRecord();
    r->window = zimHostCreateWindow(32, 32);
    vorerar::testing::CreateSoftwareDevice(r->window, 32, 32, &r->direct3D, &r->device,
                                           {.depth = false});
    return r;
  }();
  return record;
}

inline void DrawAll(zimShowTextBufferContainer& c, TextCheckingRender& r) {
  for (short mode : {short{0}, short{1}, short{3}}) {
    r.viewMode = mode;
    r.screenBegin = reinterpret_cast<const POINT*>(c.screenVertices.data);
    r.screenEnd = r.screenBegin + c.screenVertices.count;
    c.Render();
    c.RenderPick();
  }
}

// Byte 0: bits 0-2 the file version (0-5), bits 3-5 the window size (small
// windows exercise the window rule), bit 6 glyphs built with a device, bit
// 7 a text scale of 2. The rest is the section.
inline void ExerciseTextSection(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return;
  const LONG version = data[0] % 8 > 5 ? 5 : data[0] % 8;
  const DWORD window = (data[0] & 0x38) == 0 ? (1u << 24) : 16u << ((data[0] >> 3) & 7);
  const bool withDevice = (data[0] & 0x40) != 0;
  zimShowDeviceRecord* device = withDevice ? FuzzGlyphDevice() : nullptr;
  const HWND pool = reinterpret_cast<HWND>(0x7E47);
  SelectPool(pool);
  {
    zimShowTextBufferContainer c;
    TextCheckingRender d3d(true), gdi(false);
    d3d.device = gdi.device = device;
    gdi.culls = 1;
    if (withDevice) c.SetRender(&d3d);
    zimShowSerializeFilter reader(
        zimShowSerializeFilter::MemoryImage{data + 1, static_cast<DWORD>(size - 1)}, window,
        version);
    c.Serialize(&reader);
    Settings().textScale = (data[0] & 0x80) != 0 ? 2.0f : 1.0f;
    for (TextCheckingRender* r : {&d3d, &gdi}) {
      c.SetRender(r);
      c.SetupRenderData();
      c.UpdateScreenCoord(1);
      c.UpdateScreenCoord(0);
      c.ApplyTextScaleToAll();
      DrawAll(c, *r);
    }
    // The operations a host calls on loaded data.
    const ULONG texts = c.TextCount() < 4 ? c.TextCount() : 4;
    LOGFONTA lf{};
    lf.lfHeight = 100;
    c.AppendFont(&lf, 10.0);
    double p[3] = {1, 2, 3};
    for (ULONG t = 0; t < texts; ++t) {
      c.CopyText(static_cast<LONG>(t), t, 15.0, 1.5, p, nullptr);
      c.GetTextMatrix(t);
      c.ShowText(t, static_cast<int>(t) - 2);
    }
    c.CreateTextColor(nullptr, 0);
    c.AppendText(c.CreateText(1, "\xD6\xD0 x", p, 56, 0, p, nullptr, 0));
    for (LONG dir = 0; dir < 3; ++dir) {
      c.ShowDir(dir, 0);
      c.ScreenCoordDir(dir, dir & 1);
      c.ShowDir(dir, 1);
    }
    c.RebuildTextMeshes();
    for (TextCheckingRender* r : {&d3d, &gdi}) {
      c.SetRender(r);
      c.SetupRenderData();
      DrawAll(c, *r);
    }
    c.ClearDir(0);
    c.SetRender(nullptr);
    // Storing what was loaded gives the bytes the counting pass measured.
    zimShowSerializeFileSize counter(0, 1u << 24);
    c.Serialize(&counter);
    if (counter.windowOffset == 0) {
      std::vector<unsigned char> bytes(counter.CountedLength());
      zimShowSerializeFilter writer(0, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr,
                                    1u << 24);
      c.Serialize(&writer);
      if (writer.position != counter.position) std::abort();
    }
    Settings().textScale = 1.0f;
  }
  ReleasePool(pool);
}

}  // namespace vorerar::fuzzing
