// Text records and their layout, shared by everything that keeps texts (the
// text container, the overlay sets): the record of one text and of one glyph
// figure, the alignment flags, the placement matrix of the glyph mesh and its
// text-scale compensation, the screen layout of the GDI renderers, and the
// glyph figure of a string in a font.
//
// Coordinates are stored (x, z, y) as floats; matrices act on row vectors in
// that order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "content/font.h"
#include "controller/devicerecord.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3dx9.h"
#include "platform/win/windef.h"
#include "render/render.h"
#include "store/buffer.h"

namespace vorerar {

// The most bytes of a text that are kept.
constexpr int kMaxTextBytes = 511;
// The glyph store refuses new figures once it holds more vertices.
constexpr unsigned kMaxGlyphVertices = 2500000;

// Alignment flags of `align`: the vertical part (bits 3 to 5) and the
// horizontal part (bits 1 and 2).
enum : LONG {
  kAlignTop = 0,
  kAlignBottom = 8,
  kAlignBaseline = 24,
  kAlignMiddle = 56,
  kAlignVertical = 56,
  kAlignLeft = 0,
  kAlignRight = 2,
  kAlignCentre = 6,
  kAlignHorizontal = 6,
};

// showState values.
enum : LONG {
  kTextShown = 1,
  kTextHidden = 0,
  kTextShownDirHidden = 3,
  kTextHiddenDirHidden = -3,
  kTextLockedHidden = -1,
};

struct zimShowTextData {
  USHORT viewFilter = 0;
  USHORT textType = 0;  // 1 screen text only; 2 not drawn as screen text
  LONG showState = 0;
  LONG noPick = 0;
  LONG highlighted = 0;
  LONG screenCoord = 0;
  LONG positionIndex = -1;
  LONG anchorIndex = -1;
  D3DMATRIX localMatrix = IdentityMatrix();  // glyph space to stored world space
  D3DMATRIX worldMatrix = IdentityMatrix();  // with the text-scale compensation
  char chars[kMaxTextBytes + 1] = {};        // GB18030, zero-terminated
  LONG length = 0;
  LONG figure = -1;
  zimShowColor color{0, 0, 0};
  LONG id = 0;
  zimShowColor pickColor{0, 0, 0};
  LONG align = 0;
  LONG extent = 0;  // width in the measuring font
  LONG font = -1;
  float height = 0.0f;  // keys of the layout element the text is listed in
  float width = 0.0f;
  float angle = 0.0f;
  POINT quad[4] = {};  // screen corners: lower edge start and end, upper edge end and start
  RECT bounds{0, 0, 0, 0};
  LONG boundsState = 1;  // 1 drawable, 0 outside the view, -1 decide by bounds
};

// The glyph triangles of one string in one font, in the owner's glyph
// buffers: front faces only, indexed relative to baseVertex.
struct zimShowTextFigure {
  std::u16string wideChars;  // charCount UTF-16 units, the terminator included
  LONG charCount = 0;
  LONG baseVertex = 0;
  USHORT meshVertexCount = 0;
  LONG startIndex = 0;
  USHORT indexCount = 0;
  USHORT reserved = 0;
};

// The stored alignment of the host's argument: other vertical values give
// top, a horizontal value of 4 gives left, other bits go.
LONG TextAlignFromHost(unsigned align);

// The bytes of `text` that are kept: up to its end and at most 511, never
// ending inside a character (GB18030: two or four bytes).
int KeptTextBytes(const char* text, int length);
// Sets chars and length from a host string (null: the empty text).
void SetTextChars(zimShowTextData& t, const char* text);

// The text in UTF-16 with its terminator: writes charCount units to `out`
// (room for kMaxTextBytes + 1) and returns charCount (at least 1). Bytes
// that are not GB18030 become '?'.
int WideText(const char* chars, int length, WCHAR* out);

// The glyph placement: the glyphs (a cell height high) at height h and
// stretched `stretch` times along the baseline, aligned by `align` (extent e
// for the horizontal offset; the cell's top, bottom or middle at the position
// from the font's descent as a part of its cell, as GDI aligns the cell, or
// fixed parts of the height for a descent below 0), then placed by the
// host's matrix (16 doubles, row order, host axes).
D3DMATRIX TextMatrix(LONG align, float h, LONG extent, const double* host, float stretch = 1.0f,
                     float descent = -1.0f);
// A host matrix placing glyphs at host point `position`, turned by `angle`
// (tenths of a degree) about the host's z axis: for texts given no matrix.
void DefaultHostMatrix(const double* position, float angle, double* out);
// The host's placement matrix (16 doubles, read only) of a text's glyphs,
// its translation included: a host that places a text at its position
// passes that position in the last row, and one that mirrors a text (a
// backwards text of a drawing) moves the glyphs' origin with it. Copies
// `host` and returns true; false for no matrix or one that is not finite
// or whose turn is singular (a buffer of zeros places nothing), which the
// caller replaces by the default.
bool HostPlacement(const double* host, double* out);

// worldMatrix := localMatrix moved so that glyphs scaled by s keep the
// anchor Q and the aligned end of the text in place (P the position).
void ApplyTextScale(zimShowTextData& t, const zimShowVertex3d& P, const zimShowVertex3d& Q,
                    float s);

// The screen vectors of a layout at font angle `angle` (tenths of a degree)
// and text height e pixels: one height across the baseline, and the unit
// vector along it. False (vectors untouched) when e is not positive.
bool LayoutVectors(float angle, float e, float up[2], float baseline[2]);

// Lays out one text at its screen position P and anchor Q: the position is
// scaled about the anchor and moved for middle alignment, the screen box
// (quad) built; a full layout also recomputes the bounds.
void LayoutScreenText(zimShowTextData& t, POINT& P, const POINT& Q, const float up[2],
                      const float baseline[2], float viewScale, float textScale, bool full);

// The screen layout of every text listed in `fonts`, on the screen points
// of their positions and anchors (`points`, `pointCount` of them). Texts
// beyond `textCount` or whose points are missing are left alone; a partial
// layout (full false) skips texts outside the view (boundsState 0).
void LayoutFontTexts(zimShowBuffer<zimShowFont>& fonts, zimShowTextData* const* texts,
                     ULONG textCount, POINT* points, ULONG pointCount, float viewScale,
                     float textScale, bool full);

// The deviation (em units) glyph outlines are flattened with for a text whose
// em is `emPixels` high on screen: about a third of a pixel, never coarser
// than the device's text precision allows (precision x 0.001) and never
// finer than 1/500 em. Without a known size on screen (emPixels <= 0): the
// precision's, at most 1/100 em. 0 when the precision is 0 (no glyphs).
float GlyphDeviation(const zimShowDeviceRecord* record, double emPixels);

// D3DXCreateTextW of `text` in the font selected into `dc`, flattened within
// `deviation` em: the vertex count of the mesh handed over in *mesh (the
// caller releases it), its face count in *faces; 0 (no mesh) when the
// deviation is 0 (precision 0) or the call fails.
int CreateTextMesh(zimShowDeviceRecord* record, HDC dc, LPCWSTR text, float deviation, DWORD* faces,
                   ID3DXMesh** mesh);

// Builds figure f of its string in the font selected into `dc` (the font's
// glyph font, CreateGlyphFont): the front faces of the glyphs, which
// D3DXCreateTextW gives an em high, are scaled by `emPerCell` so that the
// figure is a cell high, as texts are measured and drawn on GDI, and
// appended to `vertices` (positions) and `indices` (relative to the
// figure's first vertex). Without geometry the figure keeps no vertices and
// no indices.
void BuildTextFigure(zimShowTextFigure& f, zimShowDeviceRecord* record, HDC dc, float deviation,
                     float emPerCell, zimShowBuffer<zimShowVertex3d>& vertices,
                     zimShowBuffer<USHORT>& indices);
// The same in font `font` of `fonts`: its glyph font is selected into the
// measuring DC for the build and the DC's font put back; the deviation is
// chosen for a text of cell height `height` on the record's view.
void BuildFigureInFont(zimShowTextFigure& f, zimShowDeviceRecord* record, zimShowFontTable& fonts,
                       ULONG font, float height, zimShowBuffer<zimShowVertex3d>& vertices,
                       zimShowBuffer<USHORT>& indices);

// The figure of `fontFigures` (indices into `figures`) whose string is the
// `count` units of `wide`, searched from the most recent one back over at
// most `lookback` entries (0: all); -1 when there is none.
LONG FindFigure(const zimShowBuffer<ULONG>& fontFigures,
                const std::vector<zimShowTextFigure>& figures, const WCHAR* wide, int count,
                unsigned lookback);

// Where a new text goes: the texts of the text container or of an overlay
// set, with the font table they are laid out in.
struct zimShowTextStore {
  zimShowFontTable& fontTable;
  zimShowCustomVertex3dBuffer& vertices;  // position, then anchor, per text
  zimShowBuffer<zimShowTextData*>& records;
  std::vector<zimShowTextFigure>& figures;
  zimShowBuffer<zimShowVertex3d>& meshVertices;
  zimShowBuffer<USHORT>& meshIndices;
};

// A text as the host asks for it; `font` names a font of the table.
struct zimShowTextRequest {
  LONG id;
  const char* text;
  const double* position;
  const double* anchor;  // null: the position
  const double* matrix;  // null: at the position along the font's angle
  USHORT align;
  ULONG font;
  USHORT textType;
};

// Lays out a new text in the font elements chosen last and adds it to the
// store: its two points, its record listed in the height element, and,
// unless `findFigure` names an equal figure (or -1), a new glyph figure in
// the font's list, built at once with `glyphRecord` (null: left empty).
// New figures are refused while the store holds more than
// `glyphVertexLimit` glyph vertices (0: no limit). Everything that can fail
// comes before anything changes: on failure nothing is added and the result
// is 0xFFFFFFFF. `addedFigure` tells whether a figure was added.
ULONG AddText(const zimShowTextStore& store, const zimShowTextRequest& request,
              const std::function<LONG(const WCHAR*, int)>& findFigure, unsigned glyphVertexLimit,
              zimShowDeviceRecord* glyphRecord, bool* addedFigure);

}  // namespace vorerar
