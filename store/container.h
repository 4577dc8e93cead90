// zimShowBufferContainer: the abstract base of every store of display data.
// The controller drives containers only through these operations; creating
// and changing entities goes through each container's own members.
#pragma once

#include "platform/win/windef.h"

namespace vorerar {

class zimShowRender;
class zimShowSerializeFilter;

// Fixed container indices: a controller's containers, in this order.
enum : int { kMeshContainer = 0, kLineContainer = 1, kTextContainer = 2, kPointContainer = 3 };
constexpr int kContainerCount = 4;

class zimShowBufferContainer {
 public:
  zimShowBufferContainer() = default;
  zimShowBufferContainer(const zimShowBufferContainer&) = delete;
  zimShowBufferContainer& operator=(const zimShowBufferContainer&) = delete;

  virtual void SetRender(zimShowRender* render) { renderer = render; }
  virtual int DirEmpty() = 0;
  virtual int ClearDir(LONG dir) = 0;
  virtual void ShowDir(LONG dir, int show) = 0;
  virtual void ScreenCoordDir(LONG dir, int flag) = 0;
  virtual void ClearDirs() = 0;
  virtual void ClearBufofData() = 0;
  virtual int SetupRenderData() = 0;
  virtual void Render() = 0;
  virtual void RenderPick() = 0;
  // Stores or loads the container's scene-file section. The base part is
  // the part every section begins with (SerializeContainerBase); derived
  // containers call it first and go on with their own items.
  virtual void Serialize(zimShowSerializeFilter* filter);
  virtual int UpdateScreenCoord(int /*force*/) { return 1; }
  virtual int IsEmpty() = 0;
  virtual ~zimShowBufferContainer() = default;

  zimShowRender* renderer = nullptr;
  LONG statisticCount = 0;
  // Stored for the host by zimShowCameraModelToFit; nothing reads it.
  int modelToFit = 0;
};

// Whether a dir with this view filter is drawn (or picked) in the renderer's
// view mode: 0 always, 1 in view modes up to 1, 2 in view modes above 1.
bool PassesViewFilter(USHORT viewFilter, short viewMode);

// A dir's show code, as every container's ShowDir takes it: 2 takes the
// dir's members out of picking, -2 lets them be picked again, any other value
// is the dir's visibility. Returns whether the code was a visibility, for
// containers whose members follow their dir's.
bool ApplyDirShowCode(LONG& visible, LONG& noPick, int show);

// The containers a controller creates, one maker each; each is defined with
// its container. A maker returns null while its container is not part of
// the library.
zimShowBufferContainer* MakeMeshContainer();
zimShowBufferContainer* MakeLineContainer();
zimShowBufferContainer* MakeTextContainer();
zimShowBufferContainer* MakePointContainer();

}  // namespace vorerar
