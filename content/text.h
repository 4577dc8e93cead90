// zimShowTextBufferContainer: the texts of one controller (container 2). A
// text is drawn two ways, each by the renderers that can: as screen text
// (GDI and print renderers, draw kind 5), grouped by the layout elements of
// its font, and as a flat glyph mesh placed in the scene (Direct3D, draw
// kind 6), through the text colours it was appended to. Text colours are the
// container's dirs.
//
// Memory: vertices, texts, fonts and glyph buffers live in the window's pool
// and go with ClearBufofData. Text colours and their member lists outlive it
// (the pool is released right after), so they are kept on the heap, as are
// the glyph figures.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "content/font.h"
#include "content/textlayout.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win/windef.h"
#include "render/render.h"
#include "store/buffer.h"
#include "store/container.h"

namespace vorerar {

// A text colour: the parts of a material record that texts use, with the
// list of the texts drawn through it.
struct zimShowTextColor {
  LONG highlight = 0;  // 1: the highlight dir (the first colour of an empty list)
  LONG visible = 1;
  LONG noPick = 0;
  USHORT viewFilter = 0;
  LONG screenCoord = 0;
  zimShowColor color{0, 0, 0};
  SHORT tag = -1;
  D3DMATERIAL9 material{};  // always zero for text colours
  std::vector<ULONG> members;
  LONG renderWireStart = 0;
  LONG renderWireCount = 0;
  LONG renderTriangleStart = 0;
  LONG renderTriangleCount = 0;
};

class zimShowTextBufferContainer : public zimShowBufferContainer {
 public:
  static constexpr int kIndex = kTextContainer;  // its place in a controller

  zimShowTextBufferContainer();
  ~zimShowTextBufferContainer() override;

  int DirEmpty() override;
  int ClearDir(LONG dir) override;
  void ShowDir(LONG dir, int show) override;
  void ScreenCoordDir(LONG dir, int flag) override;
  void ClearDirs() override;
  void ClearBufofData() override;
  int SetupRenderData() override;
  void Render() override;
  void RenderPick() override;
  // The scene-file section (content/text_serialize.cpp).
  void Serialize(zimShowSerializeFilter* filter) override;
  int UpdateScreenCoord(int force) override;
  int IsEmpty() override;

  // Host operations: fonts and text colours.
  ULONG AppendFont(const LOGFONTA* font, double height);
  ULONG CreateTextColor(const USHORT* color, USHORT viewFilter);
  void ModifyTextColor(ULONG textColor, const USHORT* color, USHORT viewFilter);
  void AppendTextColor(ULONG textColor);
  // Host operations: texts.
  ULONG CreateText(LONG id, const char* text, const double* position, USHORT align, ULONG font,
                   const double* anchor, const double* matrix, USHORT textType);
  ULONG CopyText(LONG id, ULONG source, double angleStep, double heightFactor, const double* offset,
                 const double* matrix);
  void AppendText(ULONG text);
  void ShowText(ULONG text, int show);
  LONG GetTextLength(ULONG text);
  float* GetTextMatrix(ULONG text);

  // The text scale changed: every text's glyph placement and screen layout
  // follow it.
  void ApplyTextScaleToAll();
  // Builds every figure's glyphs again (the text precision changed, a file
  // asked for it) and hands them to the renderer: 1, or E_FAIL when there
  // is no glyph or an upload fails.
  int RebuildTextMeshes();
  // Glyph outlines are flattened for the size texts have on screen when
  // their figures are built: once the view shows them at least twice as
  // large, and finer flattening would show, the figures are built again.
  // For a settled view; Direct3D only.
  void RefineGlyphs();

  ULONG TextCount() const { return textRecords.count; }
  zimShowTextData* Text(ULONG index) {
    return index < textRecords.count ? textRecords.data[index] : nullptr;
  }

  zimShowCustomVertex3dBuffer vertices;         // position, then anchor, per text
  zimShowCustomVertex2lBuffer screenVertices;   // their screen points (screen renderers)
  zimShowBuffer<zimShowVertex3d> meshVertices;  // glyph vertices of all figures
  zimShowBuffer<USHORT> meshIndices;
  zimShowBuffer<USHORT> lineIndices;  // kept from files that hold one
  zimShowFontTable fontTable;
  zimShowBuffer<zimShowTextData*> textRecords;  // a text's index is its position here
  std::vector<zimShowTextFigure> figureRecords;
  LONG meshesPending = 0;  // a figure was recorded while no renderer could build it
  std::vector<zimShowTextColor> textColors;
  LONG currentTextColor = -1;
  zimShowColor highlightColor{255, 255, 0};
  // Glyph vertices and indices the renderer was last given; figures beyond
  // them are not drawn.
  ULONG uploadedVertices = 0;
  ULONG uploadedIndices = 0;

 private:
  // The smallest view scale figures were built at since the last rebuild (0
  // none).
  double glyphScale_ = 0.0;
  // The least of the fonts' tallest heights (0 without texts).
  float TallestText() const;
  // A fresh record from the pool, or null.
  static zimShowTextData* NewRecord();
  void FreeRecords();
  // The text's position and anchor vertices exist.
  bool HasPoints(const zimShowTextData& t, ULONG pointCount) const;
  // Which texts a text colour lists: a text is drawn and picked only
  // through a colour, on every renderer.
  std::vector<char> ListedTexts() const;
  // Builds the glyph geometry of every figure listed by a font.
  void RebuildGeometry();
  // Hands the glyph buffers to the renderer: 1 or E_FAIL.
  int UploadGlyphs(bool requireIndices);
  // Screen points of a screen-coordinate text: (x, H - t) of its vertices.
  void ScreenCoordPoints(const zimShowTextData& t, LONG H);
  void ProjectText(const zimShowTextData& t);
  // The cull test of drawing: false skips the text.
  bool PassesCull(const zimShowTextData& t) const;
  // The figure a text draws, when its glyphs were handed to the renderer.
  const zimShowTextFigure* UploadedFigure(LONG figure) const;
  void RenderScreenTexts(const std::vector<char>& listed);
  void RenderGlyphs();
  // Checks what a loaded section refers to and drops what points outside.
  void CheckLoaded();
  // The figure of `font` whose string is the `count` units of `wide`, the
  // most recent one when there are several; -1 when there is none.
  LONG FindEqualFigure(ULONG font, const WCHAR* wide, int count) const;
  // Records that font `font` lists figure `figure`.
  void IndexFigure(ULONG font, ULONG figure);
  void RebuildFigureIndex();
  static std::uint64_t FigureKey(ULONG font, const WCHAR* wide, int count);

  // The figures each font lists, by a hash of the font and the string, so
  // that a text finds its equal figure without reading the font's whole
  // list.
  std::unordered_map<std::uint64_t, std::vector<ULONG>> figureIndex_;
};

}  // namespace vorerar
