// zimShowPointBufContainer: the point markers of one controller (container
// 3): square markers of a shape's size and colour at single 3-D points,
// pickable by the host's entity id. A point shape is the container's dir: a
// style with the list of point indices drawn in it; a point is drawn once
// for every shape that lists it.
//
// Memory: vertices and points live in the window's pool and go with it
// (ClearBufofData). Shapes and their member lists outlive ClearBufofData,
// after which the pool is released wholesale, so they are kept on the heap.
#pragma once

#include <vector>

#include "platform/win/windef.h"
#include "render/render.h"
#include "store/buffer.h"
#include "store/container.h"

namespace vorerar {

// The scene file holds the raw image of these records.
struct zimShowPoint {
  ULONG vertexIndex;
  ULONG bufferPosition;
  BYTE visible;
  BYTE padding[3];
  LONG id;
  zimShowColor pickColor;
  BYTE padding2[2];
};
static_assert(sizeof(zimShowPoint) == 24);

struct zimShowPointShape {
  USHORT viewFilter = 0;
  LONG visible = 1;
  LONG noPick = 0;
  LONG screenCoord = 0;
  UINT style = 0;
  float size = 1.0f;
  zimShowColor color{0, 0, 0};
  std::vector<ULONG> members;
  LONG firstVertex = 0;
  LONG drawCount = 0;
};

// The size of a point shape from the host's value: its low 16 bits times
// 0.01 (the float 0.01 widened).
float PointShapeSize(ULONG size);

class zimShowPointBufContainer : public zimShowBufferContainer {
 public:
  static constexpr int kIndex = kPointContainer;  // its place in a controller

  zimShowPointBufContainer() = default;
  ~zimShowPointBufContainer() override;

  int DirEmpty() override;
  int ClearDir(LONG shape) override;
  void ShowDir(LONG shape, int show) override;
  void ScreenCoordDir(LONG shape, int flag) override;
  void ClearDirs() override;
  void ClearBufofData() override;
  int SetupRenderData() override;
  void Render() override;
  void RenderPick() override;
  void Serialize(zimShowSerializeFilter* filter) override;
  int UpdateScreenCoord(int force) override;
  int IsEmpty() override;

  // Host operations.
  ULONG CreatePointShape(const USHORT* color, UINT style, ULONG size, USHORT viewFilter);
  void ModifyPointShape(ULONG shape, const USHORT* color, UINT style, USHORT size,
                        USHORT viewFilter);
  void AppendPointShape(ULONG shape);
  ULONG CreatePoint(const double* xyz, LONG id);
  void AppendPoint(ULONG first, ULONG count);
  void ShowPoint(ULONG point, int show);
  void TransformPointBy(LONG id, ULONG point, const double* m);
  void GetVertexsofPoint(ULONG point, void*& out);

  zimShowCustomVertex3dBuffer vertices;
  zimShowBuffer<zimShowPoint> points;
  std::vector<zimShowPointShape> shapes;
  ULONG currentShape = 0;
  ULONG currentPoint = 0;

  // Points uploaded by the last SetupRenderData; positions beyond it are
  // never drawn.
  LONG uploadedCount = 0;

 private:
  // After loading: brings every index read to something, or to nothing
  // the host's operations could leave too.
  void CheckLoaded();
  // The point a member index names, when its vertex exists.
  const zimShowPoint* Member(ULONG index) const;
};

}  // namespace vorerar
