// A renderer that records what the text container asks of it: the fonts
// set, the screen texts queued with their colour and alignment, the glyph
// meshes drawn with their colour, and the glyph buffers uploaded. Projection
// is that of RecordingRender: stored (x, z, y) goes to the pixel (x, y).
#pragma once

#include <string>
#include <vector>

#include "render/render.h"
#include "tests/common/lines_recorder.h"

namespace vorerar::testing {

struct DrawnText {
  std::string text;
  POINT position{0, 0};
  POINT quad[4] = {};
  int minHeight = 0;
  bool highlighted = false;
  zimShowColor color{0, 0, 0};
  unsigned align = 0;
  float fontHeight = 0.0f;  // as given to SetFont (negative: pixels)
  float fontWidth = 0.0f;
  float fontAngle = 0.0f;
  const void* font = nullptr;
};

struct DrawnMesh {
  int baseVertex = 0;
  int startIndex = 0;
  int indexCount = 0;
  zimShowColor color{0, 0, 0};
  D3DMATRIX matrix{};
};

class TextRecorder : public RecordingRender {
 public:
  explicit TextRecorder(bool direct3D) : RecordingRender(direct3D) {}

  int BeginDraw(short kind) override {
    kinds.push_back(kind);
    drawKind = kind;
    // As the renderers do: screen texts on the screen path, glyph meshes
    // on Direct3D.
    if (kind == kDrawScreenTexts && d3d) return E_FAIL;
    if (kind == kDrawTextMeshes && !d3d) return E_FAIL;
    return 1;
  }
  void SetColor(const zimShowColor* c) override { color = *c; }
  void SetFont(const zimShowFont* f, float h, float w, float a) override {
    font = f;
    fontHeight = h;
    fontWidth = w;
    fontAngle = a;
    ++fontsSet;
  }
  void SetTextColor(const zimShowColor* c) override {
    textColor = *c;
    ++textColorsSet;
  }
  void SetTextAlign(unsigned a) override { align = a; }
  void FlushTexts() override { ++flushes; }
  void DrawText(const char* text, int length, const POINT* position, int, int minHeight,
                const POINT* box, const void* highlight) override {
    DrawnText d;
    d.text.assign(text, static_cast<std::size_t>(length > 0 ? length : 0));
    d.position = *position;
    for (int i = 0; i < 4; ++i) d.quad[i] = box[i];
    d.minHeight = minHeight;
    d.highlighted = highlight != nullptr;
    d.color = textColor;
    d.align = align;
    d.fontHeight = fontHeight;
    d.fontWidth = fontWidth;
    d.fontAngle = fontAngle;
    d.font = font;
    texts.push_back(d);
  }
  void DrawTextMesh(int baseVertex, int startIndex, USHORT indexCount, D3DMATRIX m) override {
    meshes.push_back(DrawnMesh{baseVertex, startIndex, indexCount, color, m});
  }
  int SetTextVertices(const zimShowVertex3d* src, int count) override {
    glyphVertices.assign(src, src + count);
    return failUpload ? E_FAIL : 1;
  }
  int SetTextIndices(const USHORT* src, int count) override {
    glyphIndices.assign(src, src + count);
    return failUpload ? E_FAIL : 1;
  }
  void Clear() {
    texts.clear();
    meshes.clear();
    kinds.clear();
  }

  std::vector<DrawnText> texts;
  std::vector<DrawnMesh> meshes;
  std::vector<short> kinds;
  std::vector<zimShowVertex3d> glyphVertices;
  std::vector<USHORT> glyphIndices;
  bool failUpload = false;
  const zimShowFont* font = nullptr;
  float fontHeight = 0.0f, fontWidth = 0.0f, fontAngle = 0.0f;
  zimShowColor textColor{0, 0, 0};
  unsigned align = 0;
  int fontsSet = 0;
  int textColorsSet = 0;
  int flushes = 0;
};

}  // namespace vorerar::testing
