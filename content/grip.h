// zimShowGripBufferContainer: the editing handles of one controller, drawn as
// fixed-size screen markers after the four containers. Every grip is
// projected to whole pixels whenever the view or the grips change, on every
// renderer, so only screen positions reach the renderer.
#pragma once

#include "store/buffer.h"
#include "store/container.h"

namespace vorerar {

class zimShowGripBufferContainer : public zimShowBufferContainer {
 public:
  zimShowGripBufferContainer() = default;
  ~zimShowGripBufferContainer() override;

  int DirEmpty() override { return 1; }
  int ClearDir(LONG /*dir*/) override { return 0; }
  void ShowDir(LONG /*dir*/, int /*show*/) override {}
  void ScreenCoordDir(LONG /*dir*/, int /*flag*/) override {}
  void ClearDirs() override {}
  void ClearBufofData() override;
  int SetupRenderData() override;
  void Render() override;
  void RenderPick() override {}
  // Grips have no section in the scene file.
  void Serialize(zimShowSerializeFilter* /*filter*/) override {}
  int UpdateScreenCoord(int force) override;
  int IsEmpty() override { return vertices.count == 0 ? 1 : 0; }
  virtual int Reserved() { return 0; }

  // Host operations.
  ULONG AppendGripPoints(const double* xyz, ULONG count);
  void SetSelectGripPoint(ULONG grip) {
    selectedGrip = static_cast<LONG>(grip);
    overGrip = -1;
  }
  void SetOverGripPoint(ULONG grip) { overGrip = static_cast<LONG>(grip); }
  void ModifyGripPoint(ULONG grip, const double* xyz);

  // Draws the marker of the grip under the cursor, if any.
  void DrawOverGripMarker();

  zimShowCustomVertex3dBuffer vertices;
  zimShowCustomVertex2fBuffer gripScreen;
  LONG selectedGrip = -1;
  LONG overGrip = -1;
};

}  // namespace vorerar
