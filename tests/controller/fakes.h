// A renderer and containers that write what the controller asks of them into
// one shared log, so that tests can check the drawing cycle's order.
#pragma once

#include <string>
#include <vector>

#include "content/grip.h"
#include "content/transientdata.h"
#include "controller/controller.h"
#include "controller/renderfactory.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win/winuser.h"
#include "render/render.h"
#include "store/container.h"
#include "tests/common/software_device.h"
#include "tests/common/stub_render.h"

namespace vorerar::testing {

using Log = std::vector<std::string>;

// Overrides push one string per call into the log at the moment of the call, and the containers
// push into the same vector, so calls of both kinds stand in the order they were made. Just the
// pointer is kept, so the log must outlive the fake.
class FakeRender : public StubRender {
 public:
  FakeRender(zimShowDeviceRecord* device, Log* log) : StubRender(device), log_(log) {}

  int ClearBackground() override { return Note("clear", clearResult); }
  int BeginPass(short p) override {
    zimShowRender::BeginPass(p);
    // The call is logged before its result is chosen, so a failing pass still appears. With
    // failPass 2, BeginPass(2) logs "begin 2" and returns E_FAIL, while BeginPass(1) returns 1.
    // The default of -1 matches no pass numbered from 0 up.
    return Note("begin " + std::to_string(p), failPass == p ? E_FAIL : 1);
  }
  // The argument is ignored; the number logged comes from the inherited pass member.
  void EndPass(int) override { Note("end " + std::to_string(pass), 0); }
  int RestoreFrame() override { return Note("restore", 1); }
  int Present() override { return Note("present", 1); }
  void SetFrameCache(int on) override {
    zimShowRender::SetFrameCache(on);
    Note("cache " + std::to_string(on), 0);
  }
  int SetState(short s) override {
    // A refused state is logged without its number, so tests compare against the plain "state
    // refused".
    if (refuseState) return Note("state refused", E_FAIL);
    return Note("state " + std::to_string(s), 1);
  }
  void PlaceCoordAxis(float, float, float, float) override { Note("axis", 0); }
  int RestoreObjects() override { return Note("restore objects", restoreResult); }
  void ClearBufOfRender(int f) override { Note("clearbuf " + std::to_string(f), 0); }

  HRESULT clearResult = 1;
  HRESULT restoreResult = 1;
  int failPass = -1;
  bool refuseState = false;

 private:
  int Note(const std::string& what, int result) {
    log_->push_back(what);
    return result;
  }
  Log* log_;
};

// Entries carry the container's number in front: container 2 logs its drawing as "c2 render".
class FakeContainer : public zimShowBufferContainer {
 public:
  FakeContainer(int id, Log* log) : id_(std::to_string(id)), log_(log) {}
  // The answer follows dirs, which a test sets by hand. ClearDir just logs and leaves dirs as it
  // is; ClearDirs sets it to 0 and logs nothing.
  int DirEmpty() override { return dirs == 0 ? 1 : 0; }
  int ClearDir(LONG dir) override {
    Note("cleardir " + std::to_string(dir));
    return 0;
  }
  void ShowDir(LONG dir, int show) override {
    Note("showdir " + std::to_string(dir) + " " + std::to_string(show));
  }
  void ScreenCoordDir(LONG dir, int flag) override {
    Note("screendir " + std::to_string(dir) + " " + std::to_string(flag));
  }
  void ClearDirs() override { dirs = 0; }
  void ClearBufofData() override { Note("cleardata"); }
  int SetupRenderData() override {
    Note("setup");
    return setupResult;
  }
  void Render() override { Note("render"); }
  void RenderPick() override { Note("pick"); }
  int UpdateScreenCoord(int force) override {
    Note("screen " + std::to_string(force));
    return 1;
  }
  int IsEmpty() override { return 1; }

  int dirs = 0;
  HRESULT setupResult = 1;

 private:
  void Note(const std::string& what) { log_->push_back("c" + id_ + " " + what); }
  std::string id_;
  Log* log_;
};

// Gives a controller a fake GDI renderer, a software Direct3D
// device on its window and four fake containers.
inline FakeRender* Equip(zimShowController& c, Log* log, FakeContainer* out[4]) {
  zimShowDeviceRecord* record = c.renderFactory->DeviceRecord();
  auto* r = new FakeRender(record, log);
  // The old renderer is deleted, so the factory's current pointer and both overlay sets must be
  // moved to the new one below, or they could be left with a dangling pointer.
  delete c.renderFactory->renders[ZIM_RENDER_GDI];
  c.renderFactory->renders[ZIM_RENDER_GDI] = r;
  c.renderFactory->current = r;
  // The overlay sets were handed to the renderer this one replaces.
  c.tempData->renderer = r;
  c.shortLifeData->renderer = r;
  // A device already in the record is kept, so a second Equip on the same controller makes no new
  // one.
  if (record->device == nullptr) {
    // The window's client area.
    CreateSoftwareDevice(c.window, 0, 0, &record->direct3D, &record->device);
  }
  for (int i = 0; i < 4; ++i) {
    delete c.containers[i];
    // The caller and the controller's slot share this pointer. Another Equip deletes it, so
    // pointers from an earlier call must not be used after that.
    out[i] = new FakeContainer(i, log);
    out[i]->SetRender(r);
    c.containers[i] = out[i];
  }
  return r;
}

}  // namespace vorerar::testing
