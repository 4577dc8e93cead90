// ID3DXFont and D3DXCreateTextW, on the font engine (and, for the faces of
// text meshes, the polygon triangulator; for fonts too large for glyph
// bitmaps, the software GDI's fill of their outlines).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/d3d9/d3dx9.h"
#include "platform/d3d9/d3dxtextblock.h"
#include "platform/d3d9/device.h"
#include "platform/gdi/raster.h"
#include "platform/geo/glyphmesh.h"
#include "platform/text/fontengine.h"

namespace platform::d3d9 {
namespace {

// ---------------------------------------------------------------------------
// ID3DXFont

class Font final : public DeviceChild<ID3DXFont> {
 public:
  Font(Device* dev, platform::text::FontPtr font)
      : DeviceChild(dev, false), font_(std::move(font)) {}
  // The font holds only font_ and no device memory, so a lost or reset device needs nothing
  // released or rebuilt.
  HRESULT OnLostDevice() override { return Dead() ? D3DERR_INVALIDCALL : D3D_OK; }
  HRESULT OnResetDevice() override { return Dead() ? D3DERR_INVALIDCALL : D3D_OK; }
  INT DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, LPRECT rect, DWORD format,
                D3DCOLOR color) override;

 private:
  void DrawLine(const std::u32string& line, int x, int baseline, const RECT& clip, D3DCOLOR color,
                std::uint32_t* pixels);

  // Leaves font_ null, which is why DrawTextA tests Dead() before it asks for the metrics.
  void Free() override { font_.reset(); }

  platform::text::FontPtr font_;
};

// Blends one line with its pen starting at x on the given baseline. The caller has already made
// sure that there is a target, that clip is not empty and lies within the target, and that pixels
// is the target's writable memory.
void Font::DrawLine(const std::u32string& line, int x, int baseline, const RECT& clip,
                    D3DCOLOR color, std::uint32_t* pixels) {
  Surface* rt = Owner()->CurrentTarget();
  const int S = rt->samples;
  const std::uint32_t alpha = color >> 24;
  // Mixes the text colour into one pixel by coverage times the colour's alpha, rounded: coverage
  // 128 with alpha 128 gives (16384 + 127) / 255 = 64. There is no bounds check, so callers must
  // clip first.
  auto blend = [&](int px, int py, std::uint32_t cov) {
    const std::uint32_t a = (cov * alpha + 127) / 255;
    if (a == 0) return;
    // The samples of a pixel lie side by side. With a width of 640 and 4 samples, pixel (2, 1)
    // starts at (640 + 2) * 4 = 2568, and all four samples get the same text.
    const std::size_t p = (static_cast<std::size_t>(py) * rt->width + px) * S;
    for (int s = 0; s < S; ++s) {
      std::uint32_t& d = pixels[p + s];
      std::uint32_t out = 0xFF000000u;
      for (int sh = 0; sh <= 16; sh += 8) {
        const std::uint32_t sc = (color >> sh) & 0xFF, dc = (d >> sh) & 0xFF;
        out |= ((sc * a + dc * (255 - a) + 127) / 255) << sh;
      }
      d = out;
    }
  };
  const platform::text::Metrics& m = font_->GetMetrics();
  if (m.outlineOnly) {
    // Too large for glyph bitmaps: the outlines, turned as the bitmaps would
    // be, are filled into a mask of the part of the clip rectangle they can
    // reach (the line's rows, with a line's height to spare, when upright),
    // then blended.
    RECT area = clip;
    // lfEscapement counts tenths of a degree, so 900 becomes a quarter turn. Only whole turns,
    // multiples of 3600, take the row limit below, because turned text may reach any row of the
    // clip rectangle.
    const double angle = font_->Request().lfEscapement * M_PI / 1800.0;
    if (font_->Request().lfEscapement % 3600 == 0) {
      // With height 100, ascent 80, descent 20 and baseline 500 the rows kept are 220 to 720,
      // before the clip rectangle cuts them.
      const long spare = 2L * m.height;
      area.top = static_cast<LONG>(std::max<long>(clip.top, long{baseline} - m.ascent - spare));
      area.bottom =
          static_cast<LONG>(std::min<long>(clip.bottom, long{baseline} + m.descent + spare));
      // A line wholly above or below the clip rectangle ends here. Going on would give a negative
      // h, which the cast to size_t turns into a huge mask.
      if (area.top >= area.bottom) return;
    }
    const int w = area.right - area.left, h = area.bottom - area.top;
    std::vector<std::uint32_t> mask(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    const platform::gdi::Surface s(mask.data(), w, h, w);
    // (ux, uy) points along the glyph's baseline and (vx, vy) down its height, in pixels with y
    // growing downwards. At 0 degrees they are (1, 0) and (0, 1); at 90 degrees they are (0, -1)
    // and (1, 0), so the glyph runs upwards.
    const double ux = std::cos(angle), uy = -std::sin(angle), vx = -uy, vy = ux;
    double pen = x;
    for (char32_t ch : line) {
      platform::text::GlyphOutline outline;
      // The tolerance is half a pixel expressed in outline units: at emScaleY 200 it is 0.0025,
      // and 0.0025 * 200 is 0.5. The floor of 1 keeps a tiny scale from dividing by zero or
      // loosening it further.
      if (ch != U' ' && font_->Outline(ch, 0.5f / std::max(1.0f, m.emScaleY), &outline)) {
        const double ox = pen - area.left, oy = baseline - area.top;
        std::vector<std::vector<platform::gdi::PointD>> contours;
        for (const auto& c : outline.contours) {
          std::vector<platform::gdi::PointD> pts;
          for (const auto& p : c) {
            // Outlines have y pointing up and mask rows go down, hence the minus sign.
            const double a = p.x * m.emScaleX, b = -p.y * m.emScaleY;
            pts.push_back({ox + a * ux + b * vx, oy + a * uy + b * vy});
          }
          contours.push_back(std::move(pts));
        }
        platform::gdi::FillContours(s, contours, true, platform::gdi::Paint{1, nullptr});
      }
      pen += font_->Advance(ch);
    }
    // The whole line is gathered in the mask before any blending, so a pixel covered by two glyphs
    // is blended once, which matters for translucent colours. Touched pixels count as fully
    // covered, leaving the edges without smoothing.
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i) {
        if (mask[static_cast<std::size_t>(j) * w + i] != 0) blend(area.left + i, area.top + j, 255);
      }
    }
    return;
  }
  int pen = x;
  for (char32_t ch : line) {
    const platform::text::GlyphBitmap* g =
        font_->Glyph(ch, platform::text::RenderMode::kAntialiased);
    // A character without a bitmap draws nothing but still moves the pen below.
    if (g != nullptr && g->coverage != nullptr) {
      for (int j = 0; j < g->height; ++j) {
        // g->top is how far the bitmap's first row lies above the baseline: with baseline 40 and
        // top 12 the rows start at 28.
        const int py = baseline - g->top + j;
        if (py < clip.top || py >= clip.bottom) continue;
        for (int i = 0; i < g->width; ++i) {
          const int px = pen + g->left + i;
          if (px < clip.left || px >= clip.right) continue;
          // Rows of coverage are pitch bytes apart, which need not equal the glyph's width.
          blend(px, py, g->coverage[static_cast<std::size_t>(j) * g->pitch + i]);
        }
      }
    }
    pen += font_->Advance(ch);
  }
}

// Decodes the text, splits and measures its lines, then either reports the size or draws line by
// line. The result is the block's height even when nothing is visible, and 0 on failure. The
// sprite is ignored.
INT Font::DrawTextA(ID3DXSprite*, LPCSTR text, INT count, LPRECT rect, DWORD format,
                    D3DCOLOR color) {
  if (Dead() || text == nullptr || Owner()->Dead()) return 0;
  const std::u32string chars = platform::text::DecodeCp936(text, count < 0 ? -1 : count);
  const bool single = (format & DT_SINGLELINE) != 0;
  const std::vector<std::u32string> lines = d3dxtext::SplitLines(chars, single);
  const platform::text::Metrics& m = font_->GetMetrics();
  // At least 1, and SplitLines returns at least one line, so even an empty string has a height
  // above zero.
  const int lineHeight = std::max(m.height, 1);
  const int height = lineHeight * static_cast<int>(lines.size());
  int widest = 0;
  std::vector<int> widths;
  for (const std::u32string& l : lines) {
    widths.push_back(font_->MeasureText(l.data(), l.size()));
    widest = std::max(widest, widths.back());
  }
  RECT box = rect != nullptr ? *rect : RECT{0, 0, 0, 0};
  // Measuring comes before any look at the target, so it works on a lost device too. The left and
  // top edges stay and the other two move to fit the text.
  if (format & DT_CALCRECT) {
    if (rect == nullptr) return 0;
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  Surface* rt = Owner()->CurrentTarget();
  if (rt == nullptr || Owner()->Lost()) return height;
  D3DVIEWPORT9 vp{};
  Owner()->GetViewport(&vp);
  // Takes rect and not box: a null rect means no clipping beyond the viewport, while the empty box
  // that stands for it in the layout would clip everything away.
  const RECT clip = d3dxtext::ClipRect(vp, rt->width, rt->height, format, rect);
  if (clip.left >= clip.right || clip.top >= clip.bottom) return height;
  FlushSurface(rt);  // the glyphs are written straight into the target
  std::uint32_t* pixels;
  try {
    // Getting writable pixels may need memory, when the target still shares its pixels with a
    // copy.
    pixels = rt->color.Write();
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const int top = d3dxtext::BlockTop(format, box, height);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int x = d3dxtext::LineLeft(format, box, widths[i]);
    // The baseline is the line's top plus the ascent: with top 10, line height 16 and ascent 12,
    // the second line sits at 10 + 16 + 12 = 38.
    DrawLine(lines[i], x, top + static_cast<int>(i) * lineHeight + m.ascent, clip, color, pixels);
  }
  return height;
}

// ---------------------------------------------------------------------------
// ID3DXMesh

using MeshVertex = ZimGEO::GlyphMeshVertex;

class Mesh final : public DeviceChild<ID3DXMesh> {
 public:
  Mesh(Device* dev, std::vector<MeshVertex> v, std::vector<std::uint16_t> i)
      : DeviceChild(dev, false), vertices_(std::move(v)), indices_(std::move(i)) {}
  DWORD GetNumFaces() override { return static_cast<DWORD>(indices_.size() / 3); }
  DWORD GetNumVertices() override { return static_cast<DWORD>(vertices_.size()); }
  DWORD GetFVF() override { return Dead() ? 0 : (D3DFVF_XYZ | D3DFVF_NORMAL); }
  DWORD GetNumBytesPerVertex() override { return Dead() ? 0 : sizeof(MeshVertex); }
  // Hands out the array itself and counts the lock; the flags are ignored. The pointer holds until
  // Free, since the arrays are not resized after construction.
  HRESULT LockVertexBuffer(DWORD, LPVOID* out) override {
    if (out == nullptr || Dead()) return D3DERR_INVALIDCALL;
    *out = vertices_.data();
    ++vertexLocks_;
    return D3D_OK;
  }
  HRESULT UnlockVertexBuffer() override {
    // An unlock without a matching lock is refused, so the count cannot go below zero.
    if (Dead() || vertexLocks_ == 0) return D3DERR_INVALIDCALL;
    --vertexLocks_;
    return D3D_OK;
  }
  HRESULT LockIndexBuffer(DWORD, LPVOID* out) override {
    if (out == nullptr || Dead()) return D3DERR_INVALIDCALL;
    *out = indices_.data();
    ++indexLocks_;
    return D3D_OK;
  }
  HRESULT UnlockIndexBuffer() override {
    if (Dead() || indexLocks_ == 0) return D3DERR_INVALIDCALL;
    --indexLocks_;
    return D3D_OK;
  }

 private:
  void Free() override {
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // The face and vertex counts then read 0.
    std::vector<MeshVertex>().swap(vertices_);
    std::vector<std::uint16_t>().swap(indices_);
  }

  std::vector<MeshVertex> vertices_;
  std::vector<std::uint16_t> indices_;
  int vertexLocks_ = 0, indexLocks_ = 0;
};

}  // namespace
}  // namespace platform::d3d9

HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT,
                        BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality,
                        DWORD pitchAndFamily, LPCSTR faceName, ID3DXFont** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  auto* dev = static_cast<platform::d3d9::Device*>(device);
  if (dev == nullptr || dev->Dead()) return D3DERR_INVALIDCALL;
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = static_cast<LONG>(width);
  lf.lfWeight = static_cast<LONG>(weight);
  lf.lfItalic = italic ? 1 : 0;
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outputPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (faceName != nullptr) {
    // Stops one short of LF_FACESIZE, so the zero-filled lf always keeps a terminator: a name of
    // 40 characters is cut to 31.
    std::size_t n = 0;
    while (n + 1 < LF_FACESIZE && faceName[n] != 0) ++n;
    std::memcpy(lf.lfFaceName, faceName, n);
  }
  try {
    platform::text::FontPtr font = platform::text::OpenFont(lf);
    if (font == nullptr) return E_FAIL;
    *out = platform::d3d9::NewChild<platform::d3d9::Font>(dev, std::move(font));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
  return D3D_OK;
}

// Builds one extruded mesh from the outlines of all characters, using the font selected in hdc. No
// adjacency is produced, so that pointer only ever receives null.
HRESULT D3DXCreateTextW(IDirect3DDevice9* device, HDC hdc, LPCWSTR text, FLOAT deviation,
                        FLOAT extrusion, ID3DXMesh** out, ID3DXBuffer** adjacency,
                        LPGLYPHMETRICSFLOAT) {
  if (adjacency != nullptr) *adjacency = nullptr;
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  auto* dev = static_cast<platform::d3d9::Device*>(device);
  if (dev == nullptr || dev->Dead() || text == nullptr) return D3DERR_INVALIDCALL;
  // The finiteness tests are needed for NaN, which passes a comparison with 0.
  if (!std::isfinite(deviation) || deviation < 0 || !std::isfinite(extrusion) || extrusion < 0)
    return D3DERR_INVALIDCALL;
  HGDIOBJ hfont = GetCurrentObject(hdc, OBJ_FONT);
  LOGFONTA lf{};
  if (hfont == nullptr || GetObjectA(hfont, sizeof lf, &lf) != static_cast<int>(sizeof lf))
    return D3DERR_INVALIDCALL;
  try {
    platform::text::FontPtr font = platform::text::OpenFont(lf);
    if (font == nullptr) return E_FAIL;
    const std::u32string chars = platform::text::DecodeUtf16(text, -1);
    std::vector<platform::d3d9::MeshVertex> vertices;
    std::vector<std::uint32_t> faces;
    float pen = 0;
    for (char32_t ch : chars) {
      platform::text::GlyphOutline g;
      font->Outline(ch, deviation, &g);
      ZimGEO::AddExtrudedGlyph(g.contours, pen, extrusion, vertices, faces);
      // Each glyph starts where the advances before it end: after advances of 0.5 and 0.6 the
      // third is placed at 1.1.
      pen += g.advance;
    }
    // Indices are 16-bit: a text too long for them is refused.
    if (vertices.size() > 0xFFFF) return E_FAIL;
    // Narrowing loses nothing: with at most 65535 vertices the highest index is 65534.
    std::vector<std::uint16_t> indices(faces.begin(), faces.end());
    *out = platform::d3d9::NewChild<platform::d3d9::Mesh>(dev, std::move(vertices),
                                                          std::move(indices));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
  return D3D_OK;
}
