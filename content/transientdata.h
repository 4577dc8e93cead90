// zimShowTransientData: overlay data drawn over the scene. A controller of a
// window has two sets of one record layout, filled by the same host
// operations:
//
// - the temporary data set, rebuilt by the host at every mouse move (clear,
//   appends, present) and drawn from its own arrays in the overlay pass of a
//   paint that restores the saved frame;
// - the short-life data set, built once between the begin and end
//   operations, handed to the renderer (uploaded into its temporary buffers
//   on Direct3D, projected on the screen renderers), drawn in the transient
//   pass of every paint and moved as a whole by a transform.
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

class zimShowTransientData {
 public:
  // `shortLife` makes the short-life set, else the temporary set.
  explicit zimShowTransientData(bool shortLife);
  ~zimShowTransientData();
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
  // Temporary set: a mesh of the mesh container to draw, unchecked.
  void AppendTempMesh(ULONG mesh);

  // Empties the set, keeping the storage of the line buffers, the triangle
  // material and the renderer.
  void ClearTransientSet();
  // Empties the set and gives all its storage back (before the window's
  // pool is released).
  void ReleaseTransientSet();

  // Temporary set: projects and lays out the data for the renderer.
  void PrepareTempData(zimShowRender* render);
  // Temporary set: draws the data in the overlay pass, when they were laid
  // out for this renderer; `meshes` is the mesh container (or null).
  void DrawTempData(zimShowRender* render, zimShowBufferContainer* meshes);

  // Short-life set: keeps the renderer and uploads (Direct3D) or projects
  // (screen renderers) the data for it.
  void HandShortLifeData(zimShowRender* render);
  // Short-life set: screen coordinates on a renderer that is not Direct3D.
  void ProjectShortLifeData();
  // Short-life set: draws the data on its renderer in the transient pass.
  void DrawShortLifeData();
  // Short-life set: moves the data by a host matrix (16 doubles; null is
  // the identity) on its renderer, without rebuilding them.
  void TransformShortLifeData(const double* m);

  const bool shortLife;

  zimShowBuffer<zimShowPoint> points;
  std::vector<zimShowPointShape> shapes;
  ULONG currentShape = 0;
  zimShowCustomVertex3dBuffer pointVertices;
  zimShowCustomVertex2lBuffer pointScreenPoints;
  zimShowBuffer<zimShowPolylineData> polylines;
  std::vector<zimShowPen> pens;
  ULONG currentPen = 0;
  zimShowCustomVertex3dBuffer lineVertices;
  zimShowCustomVertex3dBuffer processedVertices;
  zimShowCustomVertex2fBuffer lineScreenFloats;
  zimShowCustomVertex2fBuffer processedScreenFloats;
  zimShowCustomVertex2lBuffer lineScreenPoints;
  zimShowCustomVertex2lBuffer processedScreenPoints;
  // Short-life set on a screen renderer: lineVertices moved by the
  // short-life transform, the source vertices of its screen polylines (the
  // print renderer projects a polyline's source itself).
  zimShowCustomVertex3dBuffer movedLineVertices;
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
  zimShowBuffer<ULONG> meshIds;
  // The renderer the set was last prepared for or handed to.
  zimShowRender* renderer = nullptr;
  // The last short-life transform given (host order); applied again when
  // the set is handed to another renderer, so that a moved selection stays
  // where it was moved to.
  double transform[16] = {};
  bool transformed = false;

 private:
  // Short-life set on Direct3D: the points and polylines into the
  // renderer's temporary buffers.
  void UploadShortLifeData();
  void UploadShortLifePoints();
  void UploadShortLifeLines();
  // Short-life set on a screen renderer: the projections through the
  // short-life transform.
  void ProjectShortLifePositions();
  // Draws the member points of every shape at their screen points.
  void DrawShapePoints();
  // Temporary set: one pen's members by the pen's kind.
  void DrawPenByKind(const zimShowPen& pen);
  // Temporary set: the members of a pen with offset `offset`; `filled`
  // selects the filled members only.
  void DrawPenMembers(const zimShowPen& pen, int offset, bool filledOnly);
  void DrawTempPolyline(const zimShowPen& pen, const zimShowPolylineData& p, int offset);
  // The polyline a member names, when its vertices lie in lineVertices.
  const zimShowPolylineData* Polyline(ULONG index) const;
  // The point a member names, when its vertex lies in the screen points.
  const zimShowPoint* Point(ULONG index) const;
  // The text a member names, when its position and anchor exist.
  zimShowTextData* Text(ULONG index) const;
  // The figure a text draws, when its glyphs lie in the set's buffers.
  const zimShowTextFigure* Figure(const zimShowTextData& t) const;
  // The texts' glyph placement for a text scale other than 1.
  void ApplyTextScaleToTexts();
  // The screen layout of every font's texts on textScreenPoints.
  void LayoutTexts();
  // The screen texts of every font (draw kind 5): `minHeight` pixels below
  // which a text is drawn as its box, highlighted texts (temporary set),
  // texts whose boxes lie outside the window skipped.
  void DrawScreenTexts(int minHeight, bool highlights, bool cullByBounds);
  void FreeTexts();
  void EmptyRecords();
};

}  // namespace vorerar
