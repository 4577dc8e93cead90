// zimShowLineBufferContainer: the polylines of one controller (container 1)
// and the pens they are drawn through. A pen is the container's dir: a line
// style with the list of polyline indices drawn in it. A polyline is a run of
// consecutive vertices plus its show state, drawing flags and pick id; it is
// drawn once for every pen that lists it. Pen 0 is the host's highlight pen:
// on Direct3D it draws its members last and unconditionally.
//
// Memory: vertices and polylines live in the window's pool and go with it
// (ClearBufofData). Pens, with their dashes and member lists, outlive
// ClearBufofData, after which the pool is released wholesale, so the pen
// table is kept on the heap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/win/windef.h"
#include "render/render.h"
#include "store/buffer.h"
#include "store/container.h"

namespace vorerar {

struct zimShowPen {
  LONG kind = 0;  // used by the overlay data sets only
  USHORT viewFilter = 0;
  LONG visible = 1;
  LONG noPick = 0;
  LONG screenCoord = 0;
  DWORD pattern = 0xFFFFFFFFu;
  float patternScale = 1.0f;
  std::vector<float> dashes;  // world lengths; negative values are gaps
  LONG dashCount = 0;
  float dashLength = 0.0f;  // sum of the absolute dash lengths
  float dashScale = 1.0f;
  float width = 1.0f;
  zimShowColor color{0, 0, 0};
  D3DMATERIAL9 material{};
  std::vector<ULONG> members;  // polyline indices, unchecked when added
  LONG lineStart = 0;
  LONG lineEnd = 0;
  LONG screenWidth = 1;
  std::vector<LONG> screenDashes;  // pixel pattern; its count is screenDashCount
  LONG screenDashCount = 0;

  // The dash lengths that are really there (a count read from a file or
  // given by the host is not trusted beyond the array).
  unsigned DashesHeld() const {
    return dashCount > 0 ? static_cast<unsigned>(std::min<std::size_t>(
                               static_cast<std::size_t>(dashCount), dashes.size()))
                         : 0u;
  }
  // Whether dash processing lays this pen's polylines as dash segments:
  // two or more dash lengths with a positive, finite total. A pattern of
  // no length is drawn solid.
  bool Dashed() const;
};

struct zimShowPolylineData {
  ULONG startVertex = 0;
  ULONG endVertex = 0;
  ULONG startProcessed = 0;
  ULONG endProcessed = 0;
  LONG lineStart = 0;
  LONG lineEnd = 1;
  LONG show = 1;
  USHORT type = 0;
  LONG id = 0;
  zimShowColor pickColor{0, 0, 0};
  RECT bounds{0, 0, 0, 0};
  LONG onScreen = 1;
};

// Polyline type bits.
constexpr USHORT kPolylineTypeCircle = 0x1;

// The renderer's copy of n points as the n - 1 segments of a line list, into
// one of its locked line buffers (the scene's or the temporary one).
using zimShowLineCopy = int (zimShowRender::*)(zimShowVertex3d* dst, const zimShowVertex3d* src,
                                               int count);

// Writes the members of every pen, pen by pen, as one line list into a
// locked buffer of `room` vertices, and records each pen's range and each
// written member's range (lineStart, lineEnd). A circle leaves out its
// centre; a member with dash segments in `processed` is written as those
// pairs. Pens that are hidden get an empty range; `takes` (null: every
// member) chooses the members of a pen by its index. What does not fit is
// left out. Returns the vertices written.
std::uint64_t WritePenLineLists(zimShowRender& renderer, zimShowLineCopy copy,
                                zimShowVertex3d* target, std::uint64_t room,
                                std::vector<zimShowPen>& pens,
                                zimShowBuffer<zimShowPolylineData>& polylines,
                                const zimShowCustomVertex3dBuffer& vertices,
                                const zimShowCustomVertex3dBuffer* processed,
                                bool (*takes)(std::size_t pen, const zimShowPolylineData& p));

class zimShowLineBufferContainer : public zimShowBufferContainer {
 public:
  static constexpr int kIndex = kLineContainer;  // its place in a controller

  zimShowLineBufferContainer();
  ~zimShowLineBufferContainer() override;

  int DirEmpty() override;
  int ClearDir(LONG pen) override;
  void ShowDir(LONG pen, int show) override;
  void ScreenCoordDir(LONG pen, int flag) override;
  void ClearDirs() override;
  void ClearBufofData() override;
  int SetupRenderData() override;
  void Render() override;
  void RenderPick() override;
  void Serialize(zimShowSerializeFilter* filter) override;
  int UpdateScreenCoord(int force) override;
  int IsEmpty() override;

  // Host operations.
  ULONG CreatePen(const float* dashes, int dashCount, float dashScale, SHORT width,
                  const USHORT* rgb, USHORT viewFilter);
  void ModifyPen(ULONG pen, const float* dashes, int dashCount, float dashScale, SHORT width,
                 const USHORT* rgb, USHORT viewFilter);
  void AppendPen(ULONG pen) { currentPen = pen; }
  ULONG CreatePolylines(LONG id, const double* points, int count, USHORT type);
  void AppendPolylines(ULONG polyline);
  void TransformPolylineBy(LONG id, ULONG polyline, const double* m);
  void ShowPolylines(ULONG polyline, int show);
  ULONG GetVertexsofLine(ULONG polyline, void*& out);
  USHORT GetPolylineType(ULONG polyline);
  // Pre-sizing before a large load.
  void AllocBuffer(UINT vertexCount);

  // A pen's dashes as CreatePen sets them: a copy of the lengths and their
  // total; a count without lengths gives no dashes.
  static void SetDashes(zimShowPen& pen, const float* dashes, int dashCount);
  // The pen screen metrics for a scale (1 for screen-coordinate pens, the
  // renderer's view scale otherwise).
  static void ComputeScreenMetrics(zimShowPen& pen, double scale);

  zimShowCustomVertex3dBuffer vertices;
  zimShowCustomVertex2lBuffer screenPoints;
  zimShowCustomVertex3dBuffer processedVertices;
  zimShowCustomVertex2lBuffer processedScreenPoints;
  zimShowBuffer<zimShowPolylineData> polylines;
  std::vector<zimShowPen> pens;
  ULONG currentPen = 0;

  // Vertices written to the renderer's line vertex buffer by the last
  // SetupRenderData; ranges beyond it are never drawn.
  LONG lineVertexTotal = 0;

 private:
  // After loading: brings every index read to something, or to nothing
  // the host's operations could leave too.
  void CheckLoaded();
  // The polyline a member index names when its vertex range lies inside
  // the vertex store, else null.
  zimShowPolylineData* Member(ULONG index);
  bool HasProcessed(const zimShowPolylineData& p) const;
  bool ScreenRangeValid(const zimShowPolylineData& p) const;
  bool Passes(const zimShowPen& pen) const;
  void RenderDirect3D();
  void RenderScreen();
  void DrawScreenMember(const zimShowPen& pen, const zimShowPolylineData& p);
  void ProjectFull(int clientWidth, int clientHeight);
  bool ProjectIncremental(int clientWidth, int clientHeight);
  void ProjectProcessed(const zimShowPolylineData& p);
  // Cuts a two-point polyline to the window widened by `reach` pixels.
  void ClipSegment(zimShowPolylineData& p, int clientWidth, int clientHeight, LONG reach);
};

}  // namespace vorerar
