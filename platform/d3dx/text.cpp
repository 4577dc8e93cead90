// D3DXCreateTextW over GDI: the glyph outlines of the font selected into the
// DC, read with GetGlyphOutlineW (TrueType's quadratic splines, or cubic
// ones for PostScript outlines) at one design unit per pixel, flattened
// within the deviation and extruded into the same mesh the Linux target
// makes from its font engine (platform/geo/glyphmesh.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/d3dx/object.h"
#include "platform/geo/glyphmesh.h"

namespace d3dx {
namespace {

// Turns a string into an extruded mesh. D3DXCreateTextW has DesignFont set up a copy of the DC's
// font, fetches each character's outline from GDI, and lets OutlineReader flatten it into contours
// in em units. Each glyph is extruded at a running pen position into vertex and index lists shared
// by the whole text. Mesh then takes over those lists and serves them from ordinary memory, so
// locking just hands out a pointer into them.
class Mesh final : public Object<ID3DXMesh> {
 public:
  Mesh(IDirect3DDevice9* device, std::vector<ZimGEO::GlyphMeshVertex> v,
       std::vector<std::uint16_t> i)
      : Object(device), vertices_(std::move(v)), indices_(std::move(i)) {}
  DWORD GetNumFaces() override { return static_cast<DWORD>(indices_.size() / 3); }
  DWORD GetNumVertices() override { return static_cast<DWORD>(vertices_.size()); }
  // Callers interpret the locked memory by this code and the vertex size below, so a change to
  // GlyphMeshVertex must be matched here.
  DWORD GetFVF() override { return D3DFVF_XYZ | D3DFVF_NORMAL; }
  DWORD GetNumBytesPerVertex() override { return sizeof(ZimGEO::GlyphMeshVertex); }
  // The flags are ignored and locks may nest. The pointer stays good for the mesh's lifetime,
  // since the vectors are never resized.
  HRESULT LockVertexBuffer(DWORD, LPVOID* out) override {
    if (out == nullptr) return D3DERR_INVALIDCALL;
    *out = vertices_.data();
    ++vertexLocks_;
    return D3D_OK;
  }
  HRESULT UnlockVertexBuffer() override {
    // An unlock needs an earlier lock; the count cannot go below zero.
    if (vertexLocks_ == 0) return D3DERR_INVALIDCALL;
    --vertexLocks_;
    return D3D_OK;
  }
  HRESULT LockIndexBuffer(DWORD, LPVOID* out) override {
    if (out == nullptr) return D3DERR_INVALIDCALL;
    *out = indices_.data();
    ++indexLocks_;
    return D3D_OK;
  }
  HRESULT UnlockIndexBuffer() override {
    if (indexLocks_ == 0) return D3DERR_INVALIDCALL;
    --indexLocks_;
    return D3D_OK;
  }

 private:
  std::vector<ZimGEO::GlyphMeshVertex> vertices_;
  std::vector<std::uint16_t> indices_;
  int vertexLocks_ = 0, indexLocks_ = 0;
};

struct Point {
  float x, y;
};
using Contour = std::vector<Point>;

// 16.16 fixed point with a signed whole part and an unsigned fraction: value 3, fract 32768 is
// 3.5, and value -1, fract 32768 is -0.5.
double Fixed(const FIXED& f) { return f.value + f.fract / 65536.0; }

// Reads one glyph's native outline (design units, y up) into closed
// contours in em units, outer ones counter-clockwise, as the font engine
// gives them on Linux.
class OutlineReader {
 public:
  // The tolerance is in design units, because curves are flattened before Add applies the scale.
  OutlineReader(double tolerance, double scale) : tolerance_(tolerance), scale_(scale) {}

  // The data is a run of polygons, each a header followed by curve records. Clean works on the
  // whole output vector, so the caller passes an empty one.
  void Read(const unsigned char* data, DWORD size, std::vector<Contour>* out) {
    contours_ = out;
    DWORD at = 0;
    while (at + sizeof(TTPOLYGONHEADER) <= size) {
      TTPOLYGONHEADER header;
      std::memcpy(&header, data + at, sizeof header);
      // cb counts the header and its curves. A smaller value could stall the loop and a larger one
      // would read past the buffer; contours read so far are kept.
      if (header.cb < sizeof header || header.cb > size - at) break;
      const DWORD end = at + header.cb;
      contours_->emplace_back();
      lastX_ = Fixed(header.pfxStart.x);
      lastY_ = Fixed(header.pfxStart.y);
      Add(lastX_, lastY_);
      DWORD c = at + sizeof header;
      while (c + 4 <= end) {
        WORD type, count;
        std::memcpy(&type, data + c, 2);
        std::memcpy(&count, data + c + 2, 2);
        const DWORD bytes = 4 + static_cast<DWORD>(count) * sizeof(POINTFX);
        // A record is 4 bytes of type and count plus 8 per point, so 3 points take 28. One that is
        // empty or overruns its polygon ends the contour.
        if (count == 0 || c + bytes > end) break;
        std::vector<POINTFX> p(count);
        std::memcpy(p.data(), data + c + 4, count * sizeof(POINTFX));
        Curve(type, p);
        c += bytes;
      }
      // Continues from the header's length, so a contour cut short does not misplace the next one.
      at = end;
    }
    Clean();
  }

 private:
  // Scales to em units, 1024 of 2048 becoming 0.5, and skips a point that equals the previous one
  // after rounding to float.
  void Add(double x, double y) {
    Contour& c = contours_->back();
    const Point p{static_cast<float>(x * scale_), static_cast<float>(y * scale_)};
    if (!c.empty() && c.back().x == p.x && c.back().y == p.y) return;
    c.push_back(p);
  }
  // Each curve starts at lastX_, lastY_, kept unscaled, and every branch leaves its end point
  // there for the next record.
  void Curve(WORD type, const std::vector<POINTFX>& p) {
    auto add = [this](double x, double y) { Add(x, y); };
    if (type == TT_PRIM_LINE) {
      for (const POINTFX& q : p) {
        lastX_ = Fixed(q.x);
        lastY_ = Fixed(q.y);
        Add(lastX_, lastY_);
      }
    } else if (type == TT_PRIM_QSPLINE) {
      // B-spline: between two control points lies their midpoint, on the
      // curve; the last point ends the spline.
      for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        // With controls (0,10), (10,10) and end (10,0), the first arc ends at the midpoint (5,10)
        // and the second bends at (10,10) to end at (10,0).
        const double cx = Fixed(p[i].x), cy = Fixed(p[i].y);
        double ex = Fixed(p[i + 1].x), ey = Fixed(p[i + 1].y);
        if (i + 2 < p.size()) {
          ex = (cx + ex) / 2;
          ey = (cy + ey) / 2;
        }
        ZimGEO::FlattenConic(lastX_, lastY_, cx, cy, ex, ey, tolerance_, add);
        lastX_ = ex;
        lastY_ = ey;
      }
    } else if (type == TT_PRIM_CSPLINE) {
      // Points come in threes: two controls and an end point.
      for (std::size_t i = 0; i + 2 < p.size(); i += 3) {
        const double ex = Fixed(p[i + 2].x), ey = Fixed(p[i + 2].y);
        ZimGEO::FlattenCubic(lastX_, lastY_, Fixed(p[i].x), Fixed(p[i].y), Fixed(p[i + 1].x),
                             Fixed(p[i + 1].y), ex, ey, tolerance_, add);
        lastX_ = ex;
        lastY_ = ey;
      }
    }
  }
  // Closes, cleans and orients the contours.
  void Clean() {
    std::vector<Contour>& cs = *contours_;
    double total = 0;
    for (Contour& c : cs) {
      while (c.size() > 1 && c.back().x == c.front().x && c.back().y == c.front().y) c.pop_back();
      // Holes run against the outer contours, so the sum has the outer sign. Areas of -100 and +36
      // give -64, and reversing all of them yields +100 and -36, with the hole still opposite.
      total += ZimGEO::ContourArea(c);
    }
    // TrueType outlines run clockwise around the ink.
    if (total < 0)
      for (Contour& c : cs) std::reverse(c.begin(), c.end());
    cs.erase(std::remove_if(
                 cs.begin(), cs.end(),
                 [](const Contour& c) { return c.size() < 3 || ZimGEO::ContourArea(c) == 0; }),
             cs.end());
  }

  double tolerance_, scale_;
  double lastX_ = 0, lastY_ = 0;
  std::vector<Contour>* contours_ = nullptr;
};

// A memory DC with the DC's font at one design unit per pixel, upright.
class DesignFont {
 public:
  // Any failure leaves font_ null, which the caller sees as a null dc(). The caller's own font is
  // only described, never selected or deleted.
  explicit DesignFont(HDC hdc) {
    HGDIOBJ current = GetCurrentObject(hdc, OBJ_FONT);
    LOGFONTW lf{};
    if (current == nullptr || GetObjectW(current, sizeof lf, &lf) != sizeof lf) return;
    dc_ = CreateCompatibleDC(hdc);
    if (dc_ == nullptr) return;
    lf.lfWidth = 0;
    lf.lfEscapement = 0;
    lf.lfOrientation = 0;
    // The em square is known once a font of the face is selected.
    for (LONG em = 2048, tries = 0; tries < 2; ++tries) {
      // A negative height sets the em height, not the cell height. For a face with an em square of
      // 1000, the first pass at 2048 learns 1000 and the second selects it; a 2048 face finishes
      // in one pass.
      lf.lfHeight = -em;
      Select(CreateFontIndirectW(&lf));
      OUTLINETEXTMETRICW otm{};
      otm.otmSize = sizeof otm;
      // Fonts without outlines have no such metrics, so they are refused here.
      if (font_ == nullptr || GetOutlineTextMetricsW(dc_, sizeof otm, &otm) == 0) {
        Select(nullptr);
        return;
      }
      em_ = static_cast<LONG>(otm.otmEMSquare);
      if (em_ <= 0) em_ = 2048;
      if (em_ == em) return;
      em = em_;
    }
  }
  ~DesignFont() {
    Select(nullptr);
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  DesignFont(const DesignFont&) = delete;
  DesignFont& operator=(const DesignFont&) = delete;

  HDC dc() const { return font_ != nullptr ? dc_ : nullptr; }
  double em() const { return static_cast<double>(em_); }

 private:
  // Takes ownership of the font. The previous one is deselected before deletion, since GDI objects
  // must not be deleted while selected, and old_ therefore remains the DC's original font.
  void Select(HFONT font) {
    if (font_ != nullptr) {
      SelectObject(dc_, old_);
      DeleteObject(font_);
    }
    font_ = font;
    if (font_ != nullptr) old_ = SelectObject(dc_, font_);
  }

  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
  LONG em_ = 2048;
};

}  // namespace
}  // namespace d3dx

HRESULT D3DXCreateTextW(IDirect3DDevice9* device, HDC hdc, LPCWSTR text, FLOAT deviation,
                        FLOAT extrusion, ID3DXMesh** out, ID3DXBuffer** adjacency,
                        LPGLYPHMETRICSFLOAT) {
  if (adjacency != nullptr) *adjacency = nullptr;
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (device == nullptr || hdc == nullptr || text == nullptr) return D3DERR_INVALIDCALL;
  if (!std::isfinite(deviation) || deviation < 0 || !std::isfinite(extrusion) || extrusion < 0)
    return D3DERR_INVALIDCALL;
  try {
    d3dx::DesignFont font(hdc);
    if (font.dc() == nullptr) return D3DERR_INVALIDCALL;
    const double em = font.em();
    // The deviation is given in em units. Zero falls back to 0.01, which is 20.48 design units for
    // an em of 2048.
    d3dx::OutlineReader reader((deviation > 0 ? deviation : 0.01) * em, 1.0 / em);
    // FIXED stores the fraction first, so {0, 1} is 1.0.
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    std::vector<ZimGEO::GlyphMeshVertex> vertices;
    std::vector<std::uint32_t> faces;
    std::vector<unsigned char> buffer;
    float pen = 0;
    for (const WCHAR* p = text; *p != 0; ++p) {
      // Characters beyond the basic plane have no outline here.
      if (*p >= 0xD800 && *p < 0xE000) continue;
      GLYPHMETRICS gm{};
      const UINT format = GGO_NATIVE | GGO_UNHINTED;
      // The first call only asks for the size. A blank such as a space gives 0 but still fills gm,
      // so the pen advances.
      const DWORD size = GetGlyphOutlineW(font.dc(), *p, format, &gm, 0, nullptr, &identity);
      if (size == GDI_ERROR) continue;
      std::vector<d3dx::Contour> contours;
      if (size > 0) {
        buffer.resize(size);
        if (GetGlyphOutlineW(font.dc(), *p, format, &gm, size, buffer.data(), &identity) ==
            GDI_ERROR)
          continue;
        reader.Read(buffer.data(), size, &contours);
      }
      ZimGEO::AddExtrudedGlyph(contours, pen, extrusion, vertices, faces);
      // The advance is in design units: 1024 in an em of 2048 moves the pen by 0.5.
      pen += static_cast<float>(gm.gmCellIncX / em);
    }
    // Indices are 16-bit: a text too long for them is refused.
    if (vertices.size() > 0xFFFF) return E_FAIL;
    // Indices are built in 32 bits and narrowed only after the check above, so none is cut off.
    std::vector<std::uint16_t> indices(faces.begin(), faces.end());
    *out = new d3dx::Mesh(device, std::move(vertices), std::move(indices));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}
