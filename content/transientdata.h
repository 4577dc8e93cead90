// Overlay data drawn over the scene. A controller of a window has two sets
// on one set of record stores (zimShowTransientData), filled by the same host
// operations:
//
// - zimShowTempData, the temporary data set, rebuilt by the host at every
//   mouse move (clear, appends, present) and drawn from its own arrays in the
//   overlay pass of a paint that restores the saved frame;
// - zimShowShortLifeData, the short-life data set, built once between the
//   begin and end operations, handed to the renderer (uploaded into its
//   temporary buffers on Direct3D, projected on the screen renderers), drawn
//   in the transient pass of every paint and moved as a whole by a transform.
//
// Overlays are never picked, counted or saved. Vertices, points, polylines,
// texts, fonts and the screen buffers live in the window's pool; pens, point
// shapes and text colours, with their member lists, and the glyph figures
// are heap records as in the containers. Texts use the text container's
// records, fonts, layout and glyph figures.
#pragma once

#include <vector>

#include "content/font.h"
#include "content/point.h"
#include "content/text.h"
#include "content/textlayout.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win/windef.h"
#include "store/buffer.h"
#include "store/line.h"
#include "store/mesh.h"

namespace vorerar {

class zimShowRender;
class zimShowBufferContainer;

// Pen kinds of the overlay pens.
constexpr LONG kTempPenOutlined = 1;
constexpr LONG kTempPenDotted = 2;

// The record stores of an overlay set and the host operations that fill
// either set; each set says in its own class what it makes of a text colour's
// highlight and whether texts share glyph figures.
class zimShowTransientData {
 public:
  zimShowTransientData() = default;
  virtual ~zimShowTransientData();
  zimShowTransientData(const zimShowTransientData&) = delete;
  zimShowTransientData& operator=(const zimShowTransientData&) = delete;

  // The host operations that fill either set.
  ULONG SetTempPen(ULONG pattern, float patternScale, const float* dashes, int dashCount,
                   float dashScale, SHORT width, const USHORT* color, int kind);
  void SetTempPenByIndex(ULONG pen) { currentPen = pen; }
  ULONG GetTempPen() const { return currentPen; }
  void SetColorofTempTexts(const USHORT* color, int highlight);
  void SetMaterialofTempTriangles(const float* ambient, const float* diffuse);
  ULONG SetTempPointShape(float size, const USHORT* color);
  void SetTempPointShapeByIndex(ULONG shape) { currentShape = shape; }
  ULONG GetTempPointShape() const { return currentShape; }
  void AppendTempPoints(const double* xyz, int count);
  void AppendTempPolylines(const double* xyz, int count, USHORT type);
  // The set's own font table; 0xFFFFFFFF when no font record can be had.
  ULONG AppendTempFont(const LOGFONTA* font, double height);
  // A text in the font chosen last; 0xFFFFFFFF before any font is chosen
  // or for a font index that names none.
  ULONG AppendTempText(LONG id, const char* text, const double* position, USHORT align, ULONG font,
                       const double* anchor, const double* matrix, USHORT textType);
  // The extent of a text; 0 for an index at or beyond the text count.
  LONG GetTempTextLength(ULONG text) const;

  // Empties the set, keeping the storage of the line buffers, the triangle
  // material and the renderer.
  virtual void ClearTransientSet();
  // Empties the set and gives all its storage back (before the window's
  // pool is released).
  virtual void ReleaseTransientSet();

  zimShowBuffer<zimShowPoint> points;
  std::vector<zimShowPointShape> shapes;
  ULONG currentShape = 0;
  zimShowCustomVertex3dBuffer pointVertices;
  zimShowCustomVertex2lBuffer pointScreenPoints;
  zimShowBuffer<zimShowPolylineData> polylines;
  std::vector<zimShowPen> pens;
  ULONG currentPen = 0;
  zimShowCustomVertex3dBuffer lineVertices;
  zimShowCustomVertex2lBuffer lineScreenPoints;
  zimShowCustomVertex3dBuffer textVertices;
  zimShowCustomVertex2lBuffer textScreenPoints;
  zimShowBuffer<zimShowVertex3d> meshVertices;  // glyph vertices of the set's figures
  zimShowBuffer<USHORT> meshIndices;
  zimShowBuffer<zimShowTextData*> textRecords;  // a text's handle is its position here
  std::vector<zimShowTextFigure> figureRecords;
  zimShowFontTable fontTable;
  std::vector<zimShowTextColor> textColors;
  LONG currentTextColor = -1;  // index into textColors; -1: none
  D3DMATERIAL9 triangleMaterial{};
  // The renderer the set was last prepared for or handed to.
  zimShowRender* renderer = nullptr;

 protected:
  // The highlight flag of a new text colour, given the host's argument.
  virtual LONG NewColorHighlight(int requested) const = 0;
  // The highlight a text takes from the colour it joins.
  virtual LONG TextHighlight(const zimShowTextColor& c) const = 0;
  // An existing figure of `font` a new text of these units may draw, or -1
  // for a figure of its own.
  virtual LONG SharedFigure(ULONG font, const WCHAR* wide, int count) const = 0;

  // The polyline a member names, when its vertices lie in lineVertices.
  const zimShowPolylineData* Polyline(ULONG index) const;
  // The point a member names, when its vertex lies in the screen points.
  const zimShowPoint* Point(ULONG index) const;
  // The text a member names, when its position and anchor exist.
  zimShowTextData* Text(ULONG index) const;
  // The figure a text draws, when its glyphs lie in the set's buffers.
  const zimShowTextFigure* Figure(const zimShowTextData& t) const;
  // Draws the member points of every shape at their screen points.
  void DrawShapePoints();
  // The texts' glyph placement for a text scale other than 1.
  void ApplyTextScaleToTexts();
  // The screen layout of every font's texts on textScreenPoints.
  void LayoutTexts();
  // The screen texts of every font (draw kind 5): `minHeight` pixels below
  // which a text is drawn as its box, highlighted texts (temporary set),
  // texts whose boxes lie outside the window skipped.
  void DrawScreenTexts(int minHeight, bool highlights, bool cullByBounds);

 private:
  void FreeTexts();
  // Empties the shared records; the line buffers keep their storage.
  void EmptyRecords();
  void ReleaseRecords();
};

// The temporary data set.
class zimShowTempData : public zimShowTransientData {
 public:
  zimShowTempData() = default;

  // A mesh of the mesh container to draw, unchecked.
  void AppendTempMesh(ULONG mesh);
  void ClearTransientSet() override;
  void ReleaseTransientSet() override;

  // Projects and lays out the data for the renderer.
  void PrepareTempData(zimShowRender* render);
  // Draws the data in the overlay pass, when they were laid out for this
  // renderer; `meshes` is the mesh container (or null).
  void DrawTempData(zimShowRender* render, zimShowBufferContainer* meshes);

  zimShowCustomVertex3dBuffer processedVertices;
  zimShowCustomVertex2fBuffer lineScreenFloats;
  zimShowCustomVertex2fBuffer processedScreenFloats;
  zimShowCustomVertex2lBuffer processedScreenPoints;
  zimShowBuffer<ULONG> meshIds;

 protected:
  // Texts follow the highlight the host gives their colour; every text gets
  // a figure of its own, as the set is rebuilt at every move.
  LONG NewColorHighlight(int requested) const override { return requested; }
  LONG TextHighlight(const zimShowTextColor& c) const override { return c.highlight; }
  LONG SharedFigure(ULONG, const WCHAR*, int) const override { return -1; }

 private:
  // One pen's members by the pen's kind.
  void DrawPenByKind(const zimShowPen& pen);
  // The members of a pen with offset `offset`; `filledOnly` selects the
  // filled members only.
  void DrawPenMembers(const zimShowPen& pen, int offset, bool filledOnly);
  void DrawTempPolyline(const zimShowPen& pen, const zimShowPolylineData& p, int offset);
};

// The short-life data set.
class zimShowShortLifeData : public zimShowTransientData {
 public:
  zimShowShortLifeData() = default;

  void ClearTransientSet() override;
  void ReleaseTransientSet() override;

  // Keeps the renderer and uploads (Direct3D) or projects (screen
  // renderers) the data for it.
  void HandShortLifeData(zimShowRender* render);
  // Screen coordinates on a renderer that is not Direct3D.
  void ProjectShortLifeData();
  // Draws the data on its renderer in the transient pass.
  void DrawShortLifeData();
  // Moves the data by a host matrix (16 doubles; null is the identity) on
  // its renderer, without rebuilding them.
  void TransformShortLifeData(const double* m);

  // On a screen renderer: lineVertices moved by the short-life transform,
  // the source vertices of its screen polylines (the print renderer
  // projects a polyline's source itself).
  zimShowCustomVertex3dBuffer movedLineVertices;
  // The last short-life transform given (host order); applied again when
  // the set is handed to another renderer, so that a moved selection stays
  // where it was moved to.
  double transform[16] = {};
  bool transformed = false;

 protected:
  // Never drawn highlighted: the flag only marks the set's first colour.
  // Texts share a figure among the font's ten most recent ones.
  LONG NewColorHighlight(int) const override { return textColors.size() == 1 ? 1 : 0; }
  LONG TextHighlight(const zimShowTextColor&) const override { return 0; }
  LONG SharedFigure(ULONG font, const WCHAR* wide, int count) const override;

 private:
  // On Direct3D: the points and polylines into the renderer's temporary
  // buffers.
  void UploadShortLifeData();
  void UploadShortLifePoints();
  void UploadShortLifeLines();
  // On a screen renderer: the projections through the short-life
  // transform.
  void ProjectShortLifePositions();
};

}  // namespace vorerar
