// zimShowGripBufferContainer: the editing handles of one controller, drawn as
// fixed-size screen markers after the four containers.
#pragma once

#include "store/buffer.h"
#include "store/container.h"

namespace vorerar {

class zimShowGripBufferContainer : public zimShowBufferContainer {
 public:
  int DirEmpty() override { return 1; }
  int ClearDir(LONG /*dir*/) override { return 0; }
  void ShowDir(LONG /*dir*/, int /*show*/) override {}
  void ScreenCoordDir(LONG /*dir*/, int /*flag*/) override {}
  void ClearDirs() override {}
  void ClearBufofData() override;
  int SetupRenderData() override { return 1; }
  void Render() override {}
  void RenderPick() override {}
  int IsEmpty() override { return vertices.count == 0 ? 1 : 0; }
  virtual int Reserved() { return 0; }

  // Draws the marker of the grip under the cursor, if any.
  void DrawOverGripMarker() {}

  zimShowCustomVertex3dBuffer vertices;
  zimShowCustomVertex2fBuffer gripScreen;
  LONG selectedGrip = -1;
  LONG overGrip = -1;
};

}  // namespace vorerar
