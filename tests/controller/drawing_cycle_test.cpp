// The controller's drawing cycle against a recording renderer and containers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "controller/controller.h"
#include "controller/settings.h"
#include "fakes.h"
#include "host/entries.h"
#include "host/registry.h"
#include "platform/win/winhost.h"
#include "platform/win/winuser.h"

namespace vorerar {
namespace {

using testing::FakeContainer;
using testing::FakeRender;
using testing::Log;
namespace ops = vorerar::ops;

class DrawingCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    window = zimHostCreateWindow(64, 48);
    // The ops calls in the tests name no controller and act on the one appended here.
    controller = static_cast<zimShowController*>(ops::zimShowAppendController(window));
    ASSERT_NE(controller, nullptr);
    // Swaps in a renderer and four containers that write to the same log, so the log shows the
    // order of calls across all of them.
    render = testing::Equip(*controller, &log, containers);
  }
  void TearDown() override {
    // The controller was made for this window, so it is cleared before the window is destroyed.
    ops::zimShowClear();
    zimHostDestroyWindow(window);
  }
  // The log entries that match a prefix, in order; "containers" selects
  // what the containers were asked.
  std::vector<std::string> Only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& s : log) {
      // The digit after the c tells container entries such as "c1 pick" from renderer entries such
      // as "clear" and "clearbuf 1".
      bool container = s.size() > 2 && s[0] == 'c' && s[1] >= '0' && s[1] <= '9';
      // rfind with position 0 can match only at the start of the entry, so "begin" finds "begin 2"
      // but nothing that merely contains the word.
      if (prefix == "containers" ? container : s.rfind(prefix, 0) == 0) out.push_back(s);
    }
    return out;
  }
  bool Has(const std::string& entry) const {
    return std::find(log.begin(), log.end(), entry) != log.end();
  }

  HWND window = nullptr;
  zimShowController* controller = nullptr;
  FakeRender* render = nullptr;
  FakeContainer* containers[4] = {};
  Log log;
};

TEST_F(DrawingCycle, RefreshDrawsPickIdsThenTheSavedScene) {
  log.clear();
  ops::zimShowRefreshScreen();
  // Pass 2 fills the pick surface and pass 0 draws the scene, each after its own clear. Both
  // follow the initial show order 1, 0, 2, 3.
  const Log expected = {"clear",     "begin 2",   "c1 pick",   "c0 pick", "c2 pick",
                        "c3 pick",   "end 2",     "clear",     "begin 0", "c1 render",
                        "c0 render", "c2 render", "c3 render", "end 0"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(controller->lastRefresh, 1);
}

TEST_F(DrawingCycle, ShowOrderDecidesWhatIsDrawnAndSkipsUnknownIndices) {
  struct Case {
    int order[4];
    std::vector<std::string> renders;
  } cases[] = {
      {{3, 2, 1, 0}, {"c3 render", "c2 render", "c1 render", "c0 render"}},
      {{0, 0, 0, 0}, {"c0 render", "c0 render", "c0 render", "c0 render"}},
      {{1, 7, -1, 3}, {"c1 render", "c3 render"}},
  };
  for (Case& c : cases) {
    ops::zimShowSetShowOrder(c.order);
    log.clear();
    // Called directly, so no pick pass is mixed into the log.
    controller->DrawScene();
    std::vector<std::string> renders;
    for (const std::string& s : log) {
      if (s.find("render") != std::string::npos) renders.push_back(s);
    }
    EXPECT_EQ(renders, c.renders);
  }
}

TEST_F(DrawingCycle, PickModeOneInWireFramePicksOnlyMeshFaces) {
  ops::zimShowUpdatePickSurface(1);
  log.clear();
  ops::zimShowRefreshScreen();
  // Only c0 enters the pick pass, set up once before it and again after it. The scene pass then
  // draws all four containers in the usual order.
  EXPECT_EQ(
      Only("containers"),
      (std::vector<std::string>{"c0 setup", "c0 pick", "c0 setup", "c1 setup", "c2 setup",
                                "c3 setup", "c1 render", "c0 render", "c2 render", "c3 render"}));
  // The renderer goes to state 1 for the picking and returns to 0, the state a new controller
  // starts in.
  EXPECT_EQ(Only("state"), (std::vector<std::string>{"state 1", "state 0"}));
}

TEST_F(DrawingCycle, PaintWithFrameCacheRestoresAndDrawsOverlays) {
  ops::zimShowPresent();  // setup turns the frame cache on and refreshes
  ASSERT_EQ(render->frameCache, 1);
  log.clear();
  ops::zimShowRendering(window);
  // With the cache on, a paint copies the saved scene back and runs just passes 4 and 5 over it.
  // No container is asked to draw.
  EXPECT_EQ(log, (Log{"restore", "begin 4", "end 4", "begin 5", "end 5", "present"}));
}

TEST_F(DrawingCycle, PaintWithoutFrameCacheDrawsTheWholeScene) {
  render->SetFrameCache(0);
  log.clear();
  ops::zimShowRendering(window);
  // Pass 1 draws the whole scene in place of the restore and pass 4. Pass 5 runs with or without
  // the cache.
  EXPECT_EQ(Only("begin"), (std::vector<std::string>{"begin 1", "begin 5"}));
  EXPECT_EQ(Only("containers").size(), 4u);
  EXPECT_FALSE(Has("restore"));
}

TEST_F(DrawingCycle, FailedRefreshIsRetriedByTheNextPaint) {
  ops::zimShowPresent();
  // E_FAIL is a negative HRESULT. The refresh keeps the failure in lastRefresh, and the next paint
  // goes by that.
  render->clearResult = E_FAIL;
  ops::zimShowRefreshScreen();
  EXPECT_LT(controller->lastRefresh, 0);
  render->clearResult = 1;
  log.clear();
  ops::zimShowRendering(window);
  EXPECT_EQ(log.front(), "clear") << "the paint refreshes before it restores";
  EXPECT_TRUE(Has("restore"));
  EXPECT_EQ(controller->lastRefresh, 1);
}

TEST_F(DrawingCycle, FailedPassIsSkippedWithoutItsEnd) {
  render->failPass = 2;
  log.clear();
  ops::zimShowRefreshScreen();
  // A pass that did not begin gets neither container calls nor an end, yet the scene pass after it
  // still runs.
  EXPECT_FALSE(Has("end 2"));
  EXPECT_FALSE(Has("c1 pick"));
  EXPECT_TRUE(Has("end 0"));
}

TEST_F(DrawingCycle, SetupStopsAtTheFirstFailingContainer) {
  containers[1]->setupResult = E_FAIL;
  log.clear();
  // The failure is returned to the caller, c2 is no longer asked, and no scene is drawn from the
  // half-finished set-up.
  EXPECT_LT(controller->Setup(), 0);
  EXPECT_TRUE(Has("c1 setup"));
  EXPECT_FALSE(Has("c2 setup"));
  EXPECT_FALSE(Has("begin 0"));
}

TEST_F(DrawingCycle, StateIsKeptOnlyWhenTheRendererAcceptsIt) {
  // While the renderer refuses, the controller must go on reporting 0, or the two would disagree
  // about the state.
  render->refuseState = true;
  ops::zimShowSetState(5);
  EXPECT_EQ(ops::zimShowGetCurState(), 0);
  render->refuseState = false;
  ops::zimShowSetState(5);
  EXPECT_EQ(ops::zimShowGetCurState(), 5);
  EXPECT_TRUE(Has("clearbuf 1"));
}

TEST_F(DrawingCycle, DragRunsUntilPickWithMinus1000) {
  // The test starts the timer itself, so that ending the drag has a running timer to stop.
  SetTimer(window, kInteractionTimer, 50, nullptr);
  ops::zimShowRefreshCamera(1);
  EXPECT_EQ(controller->interaction, 1);
  // During a drag the cache is off, so paints draw the whole scene rather than restore a saved one
  // that no longer fits the view.
  EXPECT_EQ(render->frameCache, 0);
  EXPECT_EQ(ops::zimShowPick(10, 10), -1);
  EXPECT_EQ(controller->interaction, 1) << "an ordinary pick leaves the drag running";
  EXPECT_EQ(zimHostWindowTimerRunning(window, kInteractionTimer), 1);
  log.clear();
  // An x of -1000 is a command, not a pixel: it ends the drag, turns the cache back on and stops
  // the timer. The result is -1, the same as for a pick that hits nothing.
  EXPECT_EQ(ops::zimShowPick(-1000, 0), -1);
  EXPECT_EQ(controller->interaction, 0);
  EXPECT_EQ(render->frameCache, 1);
  EXPECT_EQ(zimHostWindowTimerRunning(window, kInteractionTimer), 0);
  EXPECT_TRUE(Has("begin 2")) << "the pick surface is rebuilt";
  EXPECT_TRUE(Has("present"));
}

TEST_F(DrawingCycle, PicksEndsADragToo) {
  ops::zimShowRefreshCamera(1);
  LONG* ids = nullptr;
  // Unlike zimShowPick, this call ends the drag at ordinary coordinates, without needing -1000.
  EXPECT_EQ(ops::zimShowPicks(ids, 5, 5), -1);
  EXPECT_EQ(controller->interaction, 0);
}

TEST_F(DrawingCycle, ViewRefreshReprojectsScreenDataOncePerChange) {
  // The mark says that the view has changed. The first refresh hands it to the containers as 1 and
  // uses it up, so the second one passes 0.
  controller->renderFactory->DeviceRecord()->camera.changedMark = 1;
  log.clear();
  ops::zimShowRefreshCamera(0);
  EXPECT_TRUE(Has("c0 screen 1"));
  log.clear();
  ops::zimShowRefreshCamera(0);
  EXPECT_TRUE(Has("c0 screen 0"));
}

TEST_F(DrawingCycle, ShownFrameSurfaceSkipsOnePaint) {
  // The flag is good for a single paint: the first call draws nothing and resets it, and the
  // second presents as usual.
  controller->skipPaint = 1;
  log.clear();
  ops::zimShowRendering(window);
  EXPECT_TRUE(log.empty());
  ops::zimShowRendering(window);
  EXPECT_TRUE(Has("present"));
}

TEST_F(DrawingCycle, DirOperationsAddressOneDirPerContainer) {
  log.clear();
  ops::zimShowClearDir(0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
  EXPECT_TRUE(log.empty()) << "0 and -1 name no dir";
  ops::zimShowClearDir(0, 2, 0xFFFFFFFFu, 0xFFFFFFFFu);
  // The second argument belongs to c3, not c1. The first, third and fourth go to c0, c1 and c2.
  EXPECT_EQ(log, (Log{"c3 cleardir 2"}));
  log.clear();
  ops::zimShowShowDir(-3, 1, 4, 5, 2);
  // The values -3, 1, 4, 5 reach c0, c3, c1, c2, and the log lists them in container order. Unlike
  // 0 and -1, -3 is passed on unchanged, and the final 2 goes to each container.
  EXPECT_EQ(log, (Log{"c0 showdir -3 2", "c1 showdir 4 2", "c2 showdir 5 2", "c3 showdir 1 2"}));
}

TEST_F(DrawingCycle, DirEmptyAsksEveryContainer) {
  EXPECT_EQ(ops::zimShowDirEmpty(), 1);
  // One dir in the last container is enough to make the answer 0, so no container may be left out.
  containers[3]->dirs = 1;
  EXPECT_EQ(ops::zimShowDirEmpty(), 0);
  ops::zimShowClearDirs();
  EXPECT_EQ(ops::zimShowDirEmpty(), 1);
}

TEST_F(DrawingCycle, TextPrecisionIsKeptBetweenOneAndAHundredOrZero) {
  // A reference, so each check below reads the value the controller holds at that moment.
  SHORT& precision = controller->renderFactory->DeviceRecord()->textPrecision;
  EXPECT_EQ(precision, 100) << "the initial precision";
  // Values are clamped to 1 to 100, so 250 becomes 100 and -5 becomes 1, but 0 is let through as
  // it is. The last case leaves the precision at 100 and still has to cause a refresh.
  const SHORT cases[][2] = {{250, 100}, {-5, 1}, {0, 0}, {37, 37}, {1, 1}, {100, 100}, {101, 100}};
  for (const auto& c : cases) {
    log.clear();
    ops::zimShowSetPrecisionofD3DText(c[0]);
    EXPECT_EQ(precision, c[1]) << "set " << c[0];
    EXPECT_TRUE(Has("begin 0")) << "a refresh follows";
  }
}

TEST_F(DrawingCycle, StatisticsTextIsCodePage936WithoutTerminator) {
  containers[0]->statisticCount = 12;
  containers[3]->statisticCount = 7;
  char buffer[64];
  // The filler makes the first byte behind the text visible: had a terminator been written, it
  // would have replaced a '#'.
  std::memset(buffer, '#', sizeof buffer);
  ops::zimShowCalStatistic(buffer);
  const char expected[] =
      "\xc8\xfd\xbd\xc7\xc3\xe6:12,\xd6\xb1\xcf\xdf:0,\xce\xc4\xd7\xd6:0,\xb5\xe3:7";
  // sizeof counts the literal's own terminating zero, so one is taken off. The first count in the
  // text is that of c0 and the last that of c3.
  EXPECT_EQ(std::string(buffer, sizeof expected - 1), expected);
  EXPECT_EQ(buffer[sizeof expected - 1], '#') << "no terminating zero is written";

  // With nothing in the containers every count is 0.
  for (FakeContainer* c : containers) c->statisticCount = 0;
  // Zero-filled this time, because the call writes no terminator and the string comparison needs
  // one.
  std::memset(buffer, 0, sizeof buffer);
  ops::zimShowCalStatistic(buffer);
  EXPECT_STREQ(buffer,
               "\xc8\xfd\xbd\xc7\xc3\xe6:0,\xd6\xb1\xcf\xdf:0,\xce\xc4\xd7\xd6:0,\xb5\xe3:0");
}

}  // namespace
}  // namespace vorerar

namespace vorerar {
namespace {

TEST_F(DrawingCycle, LostDeviceIsResetByThePaint) {
  zimShowDeviceRecord* record = controller->renderFactory->DeviceRecord();
  record->lost = 1;
  log.clear();
  ops::zimShowRendering(window);
  // The paint that finds the device lost resets it and still presents, so no second paint is
  // needed.
  EXPECT_EQ(record->lost, 0);
  EXPECT_NE(record->device, nullptr);
  EXPECT_TRUE(Has("present"));
}

TEST_F(DrawingCycle, WithoutVideoMemoryThePaintFallsBackToGdi) {
  // A second recording renderer stands in for Direct3D.
  auto* d3d = new FakeRender(controller->renderFactory->DeviceRecord(), &log);
  // The slot holds the only pointer to the old renderer, so it is deleted before being
  // overwritten.
  delete controller->renderFactory->renders[ZIM_RENDER_DIRECT3D];
  controller->renderFactory->renders[ZIM_RENDER_DIRECT3D] = d3d;
  // The factory's selection and the controller's mode are separate values, set together so that
  // they agree before the paint.
  controller->renderFactory->SelectRender(ZIM_RENDER_DIRECT3D);
  controller->renderMode = ZIM_RENDER_DIRECT3D;
  zimShowDeviceRecord* record = controller->renderFactory->DeviceRecord();
  ReleaseObject(record->device);
  // With no device and none to be had, a reset cannot help, so the paint has to change the
  // renderer instead.
  record->deviceAvailable = 0;
  ops::zimShowRendering(window);
  EXPECT_EQ(ops::zimShowGetCurRender(), ZIM_RENDER_GDI);
  EXPECT_EQ(controller->CurrentRender(), render);
  EXPECT_EQ(containers[2]->renderer, render) << "the containers draw through GDI now";
}

TEST_F(DrawingCycle, RenderModeSwitchRebuildsThroughTheNewRenderer) {
  auto* print = new FakeRender(controller->renderFactory->DeviceRecord(), &log);
  delete controller->renderFactory->renders[ZIM_RENDER_PRINT];
  controller->renderFactory->renders[ZIM_RENDER_PRINT] = print;
  zimShowCamera& camera = controller->renderFactory->DeviceRecord()->camera;
  camera.scale = 3.0;
  // The call returns 3, the scale of the window view, not the print scale just handed in.
  EXPECT_EQ(ops::zimShowSetPrintViewScale(4.0), 3.0);
  log.clear();
  ops::zimShowSetRender(ZIM_RENDER_PRINT);
  EXPECT_EQ(ops::zimShowGetCurRender(), ZIM_RENDER_PRINT);
  EXPECT_EQ(containers[0]->renderer, print);
  EXPECT_EQ(camera.scale, 4.0) << "the page is drawn at the print scale";
  EXPECT_TRUE(Has("clearbuf 1"));
  log.clear();
  ops::zimShowSetRender(ZIM_RENDER_PRINT);  // printing again: one scene pass
  // Selecting the print renderer again draws the page without a pick pass, so there is no "begin
  // 2".
  EXPECT_EQ(Only("begin"), (std::vector<std::string>{"begin 0"}));
  EXPECT_EQ(camera.scale, 4.0);
  ops::zimShowSetRender(ZIM_RENDER_GDI);
  // The second print call must not save the print scale of 4 as the window's own, or 4 would come
  // back here.
  EXPECT_EQ(camera.scale, 3.0) << "the window's own scale comes back";
  EXPECT_EQ(controller->interaction, 0);
}

}  // namespace
}  // namespace vorerar

namespace vorerar {
namespace {

TEST_F(DrawingCycle, FocusReleaseKeepsAPictureAndDropsTheDevice) {
  ops::zimShowPresent();
  double eye[3] = {1, 2, 3}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  double scale = 2.0;
  // A scale of 2 differs from the default of 1, so finding it after the recovery proves that the
  // view was carried over.
  ops::zimShowSetCameraData(eye, target, up, 0, 40000, 64, 48, scale, 0);
  ops::zimShowKillCurrentControllerFocus();
  EXPECT_EQ(controller->renderFactory, nullptr);
  EXPECT_NE(controller->focusBitmap, nullptr);
  // The containers outlive the factory, so their pointers to its renderers have to be cleared.
  for (FakeContainer* c : containers) EXPECT_EQ(c->renderer, nullptr);
  EXPECT_EQ(ops::zimShowmaxd3dMultiSampleType(), 0u);
  log.clear();
  ops::zimShowRendering(window);
  // Without a factory there is nothing to pick from: the call answers -1 and, like the paint
  // before it, logs nothing.
  EXPECT_EQ(ops::zimShowPick(3, 3), -1);
  EXPECT_TRUE(log.empty()) << "nothing is drawn while the focus is away";

  ops::zimShowRecoverCurrentControllerFocus();
  ASSERT_NE(controller->renderFactory, nullptr);
  EXPECT_EQ(controller->renderFactory->DeviceRecord()->camera.scale, 2.0)
      << "the new device starts from the view the focus was released with";
  EXPECT_EQ(ops::zimShowmaxd3dMultiSampleType(), 8u);
  // The real renderers replace the recording one.
  EXPECT_EQ(containers[1]->renderer, controller->CurrentRender());
}

}  // namespace
}  // namespace vorerar
