// Pens, polylines, point shapes, points and grips through the host's
// pointers: handles, getters, what survives clearing the data, and the
// results without a controller or without a window.
#include <gtest/gtest.h>

#include <vector>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "tests/common/host_window.h"

namespace {

// Drives the host calls for pens, polylines, points and grips and checks the handles they return
// and the floats their getters point at. Handles count up from 0 for each kind, so the expected
// numbers depend on the order of the calls within a test. Getters hand back a pointer into the
// stored data, and the vertex getters for lines also return a count. The last test runs without
// the fixture: creating fails with kNone until a controller exists, and grips still fail after
// that.
constexpr ULONG kNone = 0xFFFFFFFFu;

class LineOps : public vorerar::testing::HostWindowTest<> {
 protected:
  void SetUp() override { OpenWindow(120, 80, vorerar::testing::HostView::kNothing); }
  // An empty dash list is passed as a null pointer with a count of 0.
  static ULONG Pen(std::vector<float> dashes, USHORT r) {
    USHORT rgb[3] = {r, 0, 0};
    return zimShowCreatePen(dashes.empty() ? nullptr : dashes.data(),
                            static_cast<int>(dashes.size()), 1.0f, 100, rgb, 0);
  }
  // pts holds x, y, z triples, so 9 numbers make 3 vertices; an incomplete triple at the end would
  // be dropped by the division.
  static ULONG Polyline(LONG id, std::vector<double> pts, USHORT type = 0) {
    return zimShowCreatePolylines(id, pts.data(), static_cast<int>(pts.size() / 3), type);
  }
};

TEST_F(LineOps, HandlesAndGetters) {
  EXPECT_EQ(Pen({2, -1}, 255), 0u);
  EXPECT_EQ(Pen({}, 1), 1u);
  EXPECT_EQ(Polyline(7, {0, 0, 0, 1, 2, 3, 4, 5, 6}, 0x10), 0u);
  EXPECT_EQ(Polyline(8, {9, 8, 7, 6, 5, 4}), 1u);
  zimShowAppendPolylines(0);
  void* v = nullptr;
  ASSERT_EQ(zimShowGetVertexsofLine(1, v), 2u);
  const float* f = static_cast<const float*>(v);
  EXPECT_EQ(f[0], 9.0f);
  EXPECT_EQ(f[1], 7.0f);  // stored (x, z, y)
  EXPECT_EQ(f[2], 8.0f);
  EXPECT_EQ(zimShowGetPolylineType(0), 0x10);
  EXPECT_EQ(zimShowGetPolylineType(5), 0);
  // Starts as a non-null marker, so the check below shows that a failed lookup leaves the caller's
  // pointer alone.
  void* untouched = &v;
  EXPECT_EQ(zimShowGetVertexsofLine(9, untouched), 0u);
  EXPECT_EQ(untouched, &v);
  // Null vertices give 1, the handle of the newest polyline, and not a new handle 2.
  EXPECT_EQ(zimShowCreatePolylines(9, nullptr, 1, 0), 1u);
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1};
  // The range includes both ends: polyline 1 moves too, its first x going from 9 to 10 by the
  // translation in the matrix's last row.
  zimShowTransformPolylineBy(0, 1, m);
  zimShowGetVertexsofLine(1, v);
  EXPECT_EQ(static_cast<const float*>(v)[0], 10.0f);
  // Out-of-range handles are ignored.
  zimShowModifyPen(40, nullptr, 0, 1.0f, 1, nullptr, 0);
  zimShowShowPolylines(40, 0);
  zimShowTransformPolylineBy(3, 40, m);
  zimShowAppendPen(40);
  zimShowAppendPolylines(0);  // the current pen does not exist
  EXPECT_EQ(zimShowDirEmpty(), 0);
}

TEST_F(LineOps, PensAndShapesSurviveClearBufofData) {
  // The window's pool is released after the containers clear their data;
  // the dirs that stay must not have lived in it.
  Pen({2, -1, 0.5f, -0.5f}, 1);
  for (int i = 0; i < 300; ++i) {
    zimShowAppendPolylines(Polyline(i, {double(i), 0, 0, double(i) + 10, 5, 0}));
  }
  USHORT c[3] = {1, 2, 3};
  zimShowCreatePointShape(c, 0, 300, 0);
  double xyz[3] = {1, 2, 3};
  for (int i = 0; i < 100; ++i) zimShowCreatePoint(xyz, i);
  zimShowAppendPoint(0, 100);
  zimShowSetRender(ZIM_RENDER_DIRECT3D);  // Direct3D: setup reads the dashes and member lists
  // Stops here if the switch did not take, because the rest would then say nothing about the
  // Direct3D setup.
  ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_DIRECT3D);
  zimShowPresent();
  zimShowClearBufofData();
  // Use the pen and the shape again: member lists grow, dashes are read.
  for (int i = 0; i < 2000; ++i) zimShowAppendPolylines(static_cast<ULONG>(i));
  zimShowModifyPen(0, nullptr, 0, 1.0f, 5, c, 0);
  // Polyline handles start at 0 again after the clear, while pen 0 is still there to be modified;
  // the same holds for points below.
  EXPECT_EQ(Polyline(1, {0, 0, 0, 50, 40, 0}), 0u);
  zimShowAppendPoint(0, 5000);
  EXPECT_EQ(zimShowCreatePoint(xyz, 5), 0u);
  void* v = nullptr;
  ASSERT_EQ(zimShowGetVertexsofLine(0, v), 2u);
  EXPECT_EQ(static_cast<const float*>(v)[0], 50.0f - 50.0f);
  zimShowPresent();
  zimShowClearBufofData();
  zimShowClearDirs();
  EXPECT_EQ(zimShowDirEmpty(), 1);
}

TEST_F(LineOps, PointOperations) {
  USHORT c[3] = {9, 8, 7};
  EXPECT_EQ(zimShowCreatePointShape(c, 1, 250, 0), 0u);
  double xyz[3] = {1, 2, 3};
  EXPECT_EQ(zimShowCreatePoint(xyz, 0), 0u);
  EXPECT_EQ(zimShowCreatePoint(xyz, 1), 1u);
  zimShowAppendPoint(1, 0);
  // As with polylines, null input returns the newest handle, here 1.
  EXPECT_EQ(zimShowCreatePoint(nullptr, 77), 1u);
  void* v = nullptr;
  zimShowGetVertexsofPoint(1, v);
  ASSERT_NE(v, nullptr);
  // Index 1 holds the host's z, which is 3.
  EXPECT_EQ(static_cast<const float*>(v)[1], 3.0f);
  void* untouched = nullptr;
  zimShowGetVertexsofPoint(6, untouched);
  EXPECT_EQ(untouched, nullptr);
  zimShowModifyPointShape(5, c, 0, 1, 0);
  zimShowAppendPointShape(5);
  zimShowShowPoint(5, 0);
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  zimShowTransformPointBy(0, 9, m);
  // The range 0 to 9 above runs past the two points and is refused as a whole, not cut short. Only
  // this call moves point 0, so its x becomes 1 + 1 = 2; moved twice it would be 3.
  zimShowTransformPointBy(0, 0, m);
  zimShowGetVertexsofPoint(0, v);
  EXPECT_EQ(static_cast<const float*>(v)[0], 2.0f);
}

TEST_F(LineOps, GripOperations) {
  double pts[15] = {};
  EXPECT_EQ(zimShowAppendGripPoints(pts, 0), 0u);
  EXPECT_EQ(zimShowAppendGripPoints(pts, 3), 0u);
  // The result is the index of the first grip added: three are there already, so these two become
  // 3 and 4.
  EXPECT_EQ(zimShowAppendGripPoints(pts, 2), 3u);
  zimShowSetOverGripPoint(2);
  zimShowSetSelectGripPoint(1);
  zimShowModifyGripPoint(9, pts);
  zimShowPresent();
  zimShowClearGripPoints();
  EXPECT_EQ(zimShowAppendGripPoints(pts, 1), 0u);
}

TEST(LineOpsWithout, ControllerOrWindow) {
  // Removes any controller an earlier test left, which would otherwise answer the calls below.
  zimShowClear();
  double pts[3] = {0, 0, 0};
  USHORT c[3] = {0, 0, 0};
  EXPECT_EQ(zimShowCreatePen(nullptr, 0, 1, 1, c, 0), kNone);
  EXPECT_EQ(zimShowCreatePolylines(1, pts, 1, 0), kNone);
  EXPECT_EQ(zimShowCreatePointShape(c, 0, 1, 0), kNone);
  EXPECT_EQ(zimShowCreatePoint(pts, 1), kNone);
  EXPECT_EQ(zimShowAppendGripPoints(pts, 1), kNone);
  void* v = nullptr;
  // The getters report a missing controller with 0, not with kNone.
  EXPECT_EQ(zimShowGetVertexsofLine(0, v), 0u);
  EXPECT_EQ(zimShowGetPolylineType(0), 0);
  // A controller without a window has the containers but no grips.
  ASSERT_NE(zimShowAppendController(nullptr), nullptr);
  EXPECT_EQ(zimShowCreatePen(nullptr, 0, 1, 1, c, 0), 0u);
  EXPECT_EQ(zimShowCreatePolylines(1, pts, 1, 0), 0u);
  EXPECT_EQ(zimShowCreatePoint(pts, 1), 0u);
  EXPECT_EQ(zimShowAppendGripPoints(pts, 1), kNone);
  zimShowSetSelectGripPoint(0);
  zimShowClearGripPoints();
  // Takes the windowless controller away again, so that later tests do not inherit it.
  zimShowClear();
}

}  // namespace
