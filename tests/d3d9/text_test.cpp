// ID3DXFont text output and D3DXCreateTextW meshes.
#include <cmath>

#include "tests/d3d9/fixture.h"

namespace d3d9test {
namespace {

class Font : public DeviceTest {
 protected:
  // The tests below hard-code numbers that follow from this size: 120 * 60 black pixels after a
  // clear, and column 60 as the middle of the target.
  void SetUp() override { Open(120, 60); }
};

TEST_F(Font, MeasuresAndDrawsInsideTheMeasuredBox) {
  ID3DXFont* font = nullptr;
  ASSERT_EQ(D3DXCreateFontA(dev_, 0, 0, 0, 0, FALSE, 0, 0, 0, 0, nullptr, &font), D3D_OK);
  RECT r{10, 20, 10, 20};
  // The rectangle starts empty at (10, 20) and DT_CALCRECT grows it in place, so r becomes the
  // measured box that the drawing and the pixel checks below reuse.
  const int h = font->DrawTextA(nullptr, "XYZ", -1, &r, DT_CALCRECT, 0xFFFFFFFFu);
  EXPECT_EQ(h, 16);  // the default cell height
  EXPECT_EQ(r.bottom - r.top, 16);
  EXPECT_GT(r.right - r.left, 15);
  EXPECT_LT(r.right - r.left, 60);
  // Measuring draws nothing; drawing stays inside the measured box.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  EXPECT_EQ(Count(ReadBack(), 0), 120 * 60);
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  // DT_NOCLIP matters here: with clipping, glyph pixels that spill out of the box would be cut off
  // and the outside count could not notice them.
  EXPECT_EQ(font->DrawTextA(nullptr, "XYZ", -1, &r, DT_NOCLIP, 0xFFFFFFFFu), 16);
  dev_->EndScene();
  auto px = ReadBack();
  int lit = 0, outside = 0;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      if (Pixel(px, x, y) == 0) continue;
      ++lit;
      // The box is half-open, as RECTs are: with top 20 and height 16, rows 20 to 35 are inside
      // and row 36 is not. The comparison adds 0 or 1.
      outside += x < r.left || x >= r.right || y < r.top || y >= r.bottom;
    }
  EXPECT_GT(lit, 20);
  EXPECT_EQ(outside, 0);
  // The lit count accepts any shade, so this asks separately for pixels at the full text colour.
  EXPECT_GT(Count(px, 0xFFFFFF), 5);
  // Two lines are twice as high.
  RECT two{0, 0, 0, 0};
  EXPECT_EQ(font->DrawTextA(nullptr, "A\nB", -1, &two, DT_CALCRECT, 0xFFFFFFFFu), 32);
  EXPECT_EQ(font->DrawTextA(nullptr, nullptr, -1, &two, 0, 0xFFFFFFFFu), 0);
  EXPECT_EQ(font->Release(), 0u);
  EXPECT_EQ(D3DXCreateFontA(nullptr, 0, 0, 0, 0, FALSE, 0, 0, 0, 0, nullptr, &font),
            D3DERR_INVALIDCALL);
}

TEST_F(Font, AlignsWithinTheRectangleAndClipsToIt) {
  ID3DXFont* font = nullptr;
  ASSERT_EQ(D3DXCreateFontA(dev_, -14, 0, FW_BOLD, 0, FALSE, 0, 0, 0, 0, "Arial", &font), D3D_OK);
  RECT m{0, 0, 0, 0};
  font->DrawTextA(nullptr, "W", -1, &m, DT_CALCRECT, 0xFFFFFFFFu);
  // The rectangle started at left 0, so its right edge is the width of the glyph.
  const int w = m.right;
  ASSERT_GT(w, 4);
  // Expected columns for a rectangle from 10 to 110, whose middle is 60. With w = 12, DT_RIGHT
  // gives [98, 110) and DT_CENTER gives [53, 67), where the extra 1 on each side absorbs the
  // rounding of w / 2.
  struct Case {
    DWORD format;
    int left, right;  // lit columns lie in [left, right), give or take the
                      // one pixel a bold glyph may overhang its advance
  } cases[] = {
      {DT_LEFT, 10, 10 + w},
      {DT_RIGHT, 110 - w, 110},
      {DT_CENTER, 60 - w / 2 - 1, 60 + w / 2 + 1},
  };
  for (const Case& c : cases) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    RECT r{10, 5, 110, 40};
    dev_->BeginScene();
    font->DrawTextA(nullptr, "W", -1, &r, c.format, 0xFFFFFFFFu);
    dev_->EndScene();
    auto px = ReadBack();
    int lit = 0, misplaced = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (Pixel(px, x, y) != 0) {
          ++lit;
          // The one pixel of overhang is allowed on both sides: for the centred range [53, 67),
          // columns 52 to 67 pass and 51 or 68 count as misplaced.
          misplaced += x < c.left - 1 || x >= c.right + 1;
        }
    // Without this check a draw that lit nothing would pass the misplacement test.
    EXPECT_GT(lit, 10) << c.format;
    EXPECT_EQ(misplaced, 0) << c.format;
  }
  // Without DT_NOCLIP the rectangle clips: a box 4 pixels high keeps at most
  // 4 rows of the glyph.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  RECT thin{10, 5, 110, 9};
  dev_->BeginScene();
  font->DrawTextA(nullptr, "W", -1, &thin, 0, 0xFFFFFFFFu);
  dev_->EndScene();
  auto px = ReadBack();
  int outside = 0, inside = 0;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      // The conditional below picks which counter to increase; rows 5 to 8 are the four inside the
      // thin rectangle.
      const bool lit = Pixel(px, x, y) != 0;
      (y < 5 || y >= 9 ? outside : inside) += lit;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 0);
  font->Release();
}

struct Mesh {
  // The layout must stay six packed floats, 24 bytes, because Read copies locked vertex memory
  // straight over it.
  struct V {
    float x, y, z, nx, ny, nz;
  };
  std::vector<V> v;
  std::vector<std::uint16_t> idx;
};

// Copies the mesh into vectors so that tests can examine it after the buffers are unlocked. The
// caller keeps its reference and must still release the mesh. Indices are copied as 16-bit values,
// three to a face.
Mesh Read(ID3DXMesh* m) {
  Mesh r;
  void* p = nullptr;
  EXPECT_EQ(m->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL);
  EXPECT_EQ(m->GetNumBytesPerVertex(), 24u);
  EXPECT_EQ(m->LockVertexBuffer(0, &p), D3D_OK);
  r.v.resize(m->GetNumVertices());
  std::memcpy(r.v.data(), p, r.v.size() * 24);
  m->UnlockVertexBuffer();
  EXPECT_EQ(m->LockIndexBuffer(0, &p), D3D_OK);
  r.idx.resize(m->GetNumFaces() * 3);
  std::memcpy(r.idx.data(), p, r.idx.size() * 2);
  m->UnlockIndexBuffer();
  return r;
}

// Position alone is not enough: a vertex at z = 0 whose normal points elsewhere does not belong to
// the front face. Exact comparison is intended.
bool IsFront(const Mesh::V& v) { return v.z == 0 && v.nz == 1; }

// Area of the front faces, and whether (x, y) lies on one of them.
double FrontArea(const Mesh& m, double px, double py, bool* covers) {
  double total = 0;
  *covers = false;
  // Testing t + 2 rather than subtracting from the unsigned size keeps an empty mesh from wrapping
  // around; it yields area 0 and covers false.
  for (std::size_t t = 0; t + 2 < m.idx.size(); t += 3) {
    const Mesh::V &a = m.v[m.idx[t]], &b = m.v[m.idx[t + 1]], &c = m.v[m.idx[t + 2]];
    if (!(IsFront(a) && IsFront(b) && IsFront(c))) continue;
    // Half the cross product of two edges: (0,0), (2,0), (0,3) gives (2 * 3 - 0 * 0) / 2 = 3. The
    // sign depends on the winding, hence the fabs when summing.
    const double area = ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    total += std::fabs(area);
    // The sign tells on which side of the line from p to q the point (px, py) lies; 0 means on the
    // line.
    auto side = [&](const Mesh::V& p, const Mesh::V& q) {
      return (q.x - p.x) * (py - p.y) - (q.y - p.y) * (px - p.x);
    };
    const double s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
    // The point is covered when it is on the same side of all three edges. Both signs are accepted
    // so that winding does not matter, and a point on an edge counts as covered.
    if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) *covers = true;
  }
  return total;
}

// A font far wider than the bitmap bound (an em of 30,000 pixels across and
// 20 high) is drawn from its outlines: the stretched square crosses the
// whole target in a band of rows inside its line, and nothing lies outside
// that line. So is a font far higher than the bound.
TEST_F(Font, FontsTooWideForBitmapsFillTheirOutlines) {
  ID3DXFont* font = nullptr;
  ASSERT_EQ(D3DXCreateFontA(dev_, -20, 30000, 0, 0, FALSE, 134, 0, 0, 0, "Arial", &font), D3D_OK);
  const char square[] = "\xa1\xf6";
  RECT m{0, 0, 0, 0};
  const int lineHeight = font->DrawTextA(nullptr, square, -1, &m, DT_CALCRECT, 0xFFFFFFFFu);
  ASSERT_GT(m.right, 10000);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  // Centres the text on column 60. A width of 30000 would give -14940 to 15060, so both ends of
  // the line fall far outside the 120 columns.
  RECT r{60 - m.right / 2, 20, 60 + m.right / 2, 20 + lineHeight};
  dev_->BeginScene();
  font->DrawTextA(nullptr, square, -1, &r, DT_NOCLIP, 0xFFFFFFFFu);
  dev_->EndScene();
  auto px = ReadBack();
  int fullRows = 0, outside = 0;
  for (int y = 0; y < height_; ++y) {
    int lit = 0;
    for (int x = 0; x < width_; ++x) lit += Pixel(px, x, y) != 0;
    // A row counts only if every column is lit, so a gap anywhere across the target disqualifies
    // it.
    fullRows += lit == width_;
    if (y < r.top || y >= r.bottom) outside += lit;
  }
  EXPECT_GE(fullRows, 5);
  EXPECT_EQ(outside, 0);
  font->Release();
  // And a font 5,000 pixels high: its square covers the whole target.
  ASSERT_EQ(D3DXCreateFontA(dev_, -5000, 0, 0, 0, FALSE, 134, 0, 0, 0, "Arial", &font), D3D_OK);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  // The rectangle begins well above and to the left of the target, so that the target falls within
  // the glyph rather than at its edge.
  RECT big{-1000, -3000, 5000, 3000};
  dev_->BeginScene();
  font->DrawTextA(nullptr, square, -1, &big, DT_NOCLIP, 0xFFFFFFFFu);
  dev_->EndScene();
  EXPECT_EQ(Count(ReadBack(), 0xFFFFFF), width_ * height_);
  font->Release();
}

// Supplies a device context with an Arial font selected, since D3DXCreateTextW takes its glyph
// outlines from the font selected in the context it is given.
class TextMesh : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    dc_ = CreateCompatibleDC(nullptr);
    LOGFONTA lf{};
    lf.lfHeight = -20;
    std::strcpy(lf.lfFaceName, "Arial");
    font_ = CreateFontIndirectA(&lf);
    old_ = SelectObject(dc_, font_);
  }
  void TearDown() override {
    // The old object goes back first, because a GDI font must not be deleted while it is selected
    // into a device context.
    SelectObject(dc_, old_);
    DeleteObject(font_);
    DeleteDC(dc_);
    DeviceTest::TearDown();
  }
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(TextMesh, FrontFacesAtZeroFacingPlusZWithHoles) {
  ID3DXMesh* mesh = nullptr;
  // A non-null start value, never dereferenced, makes the null check below prove that the call
  // itself cleared the pointer.
  ID3DXBuffer* adjacency = reinterpret_cast<ID3DXBuffer*>(1);
  ASSERT_EQ(D3DXCreateTextW(dev_, dc_, u"O", 0.001f, 10.0f, &mesh, &adjacency, nullptr), D3D_OK);
  EXPECT_EQ(adjacency, nullptr);
  ASSERT_NE(mesh, nullptr);
  const Mesh m = Read(mesh);
  ASSERT_GT(m.v.size(), 8u);
  // The bounds start inverted so that the first front vertex replaces them all.
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  int front = 0, back = 0;
  for (const Mesh::V& v : m.v) {
    if (IsFront(v)) {
      ++front;
      minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
      minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
    back += v.z == -10.0f && v.nz == -1;
    EXPECT_TRUE(v.z == 0 || v.z == -10.0f);
  }
  // With an extrusion of 10 the back face lies at z = -10, and each front vertex should have a
  // counterpart there.
  EXPECT_EQ(front, back);
  // One em high: a capital letter is about 0.7 em tall, resting on y = 0.
  EXPECT_GT(maxY - minY, 0.5f);
  EXPECT_LT(maxY - minY, 1.0f);
  EXPECT_NEAR(minY, 0.0f, 0.05f);
  // The ring is covered, its middle is the hole.
  bool covers = false;
  const double area = FrontArea(m, (minX + maxX) / 2, (minY + maxY) / 2, &covers);
  EXPECT_FALSE(covers);
  // A point 0.02 in from the left edge at half height falls in the stroke of the letter. FrontArea
  // resets covers on entry, so the variable can be reused.
  FrontArea(m, minX + 0.02, (minY + maxY) / 2, &covers);
  EXPECT_TRUE(covers);
  EXPECT_GT(area, 0.1 * (maxX - minX) * (maxY - minY));
  // A filled ellipse takes up about 0.785 of its bounding box, so the limit of 0.7 also catches a
  // hole that was filled in.
  EXPECT_LT(area, 0.7 * (maxX - minX) * (maxY - minY));
  EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(TextMesh, GlyphsFollowEachOtherAndSpacesAddNoGeometry) {
  ID3DXMesh* one = nullptr;
  ID3DXMesh* two = nullptr;
  ID3DXMesh* blank = nullptr;
  ASSERT_EQ(D3DXCreateTextW(dev_, dc_, u"I", 0.01f, 1.0f, &one, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(D3DXCreateTextW(dev_, dc_, u"II", 0.01f, 1.0f, &two, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(D3DXCreateTextW(dev_, dc_, u" ", 0.01f, 1.0f, &blank, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(two->GetNumVertices(), 2 * one->GetNumVertices());
  EXPECT_EQ(two->GetNumFaces(), 2 * one->GetNumFaces());
  // Text without outlines still succeeds and returns a mesh, only an empty one, which has to be
  // released like the others.
  EXPECT_EQ(blank->GetNumVertices(), 0u);
  const Mesh a = Read(one), b = Read(two);
  // The second glyph is the first moved along x by the advance.
  const float shift = b.v[a.v.size()].x - a.v[0].x;
  EXPECT_GT(shift, 0.1f);
  EXPECT_FLOAT_EQ(b.v[a.v.size()].y, a.v[0].y);
  one->Release();
  two->Release();
  blank->Release();
}

TEST_F(TextMesh, BadArgumentsFailCleanly) {
  // Starts non-null so that the check after the first call shows that a failing call resets the
  // output pointer.
  ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
  EXPECT_EQ(D3DXCreateTextW(dev_, nullptr, u"A", 0.01f, 1.0f, &mesh, nullptr, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(mesh, nullptr);
  EXPECT_EQ(D3DXCreateTextW(nullptr, dc_, u"A", 0.01f, 1.0f, &mesh, nullptr, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextW(dev_, dc_, nullptr, 0.01f, 1.0f, &mesh, nullptr, nullptr),
            D3DERR_INVALIDCALL);
  // Each call spoils a single argument and keeps the others valid, so a failure points at one
  // check; here it is a negative deviation.
  EXPECT_EQ(D3DXCreateTextW(dev_, dc_, u"A", -1.0f, 1.0f, &mesh, nullptr, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextW(dev_, dc_, u"A", 0.01f, 1.0f, nullptr, nullptr, nullptr),
            D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d9test
