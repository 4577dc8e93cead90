// ID3DXFont over the real device: each line of text is rasterized by GDI
// (grey-level anti-aliased, white on black) into a DIB section, its coverage
// becomes the alpha of a texture, and one textured quad per call blends it
// into the render target in the text's colour.
//
// Whole lines rather than a glyph cache: GDI then does the layout itself
// (advances, kerning, fallback faces for Chinese) exactly as it measures it,
// and the library's labels are a few short strings per frame, so a cache of
// glyphs would buy nothing. The last picture is kept: a label drawn again in
// the next frame costs one quad.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/d3d9/d3dxtextblock.h"
#include "platform/d3dx/object.h"

namespace d3dx {
namespace {

std::wstring Cp936(LPCSTR text, INT count) {
  if (text == nullptr) return {};
  const int n = count < 0 ? static_cast<int>(std::strlen(text)) : count;
  if (n == 0) return {};
  const int wide = MultiByteToWideChar(936, 0, text, n, nullptr, 0);
  if (wide <= 0) return {};
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(936, 0, text, n, out.data(), wide);
  return out;
}

UINT PowerOfTwo(UINT n) {
  UINT p = 1;
  while (p < n) p <<= 1;
  return p;
}

class Font final : public Object<ID3DXFont> {
 public:
  Font(IDirect3DDevice9* device, HFONT font, HDC dc) : Object(device), font_(font), dc_(dc) {
    old_ = SelectObject(dc_, font_);
    GetTextMetricsW(dc_, &metrics_);
  }
  ~Font() override {
    if (texture_ != nullptr) texture_->Release();
    SelectObject(dc_, old_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    DeleteDC(dc_);
    DeleteObject(font_);
  }
  HRESULT OnLostDevice() override { return D3D_OK; }  // the texture is managed
  HRESULT OnResetDevice() override { return D3D_OK; }
  INT DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, LPRECT rect, DWORD format,
                D3DCOLOR color) override;

 private:
  bool Picture(const std::vector<std::wstring>& lines, const std::vector<int>& xs, int lineHeight,
               int width, int height);
  bool EnsureBitmap(int width, int height);

  HFONT font_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
  TEXTMETRICW metrics_{};
  HBITMAP bitmap_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  int bitmapWidth_ = 0, bitmapHeight_ = 0;
  IDirect3DTexture9* texture_ = nullptr;
  UINT textureWidth_ = 0, textureHeight_ = 0;
  // What the texture holds now.
  std::vector<std::wstring> shownLines_;
  std::vector<int> shownXs_;
  int shownWidth_ = -1, shownHeight_ = -1;
};

bool Font::EnsureBitmap(int width, int height) {
  if (bitmap_ != nullptr && width <= bitmapWidth_ && height <= bitmapHeight_) return true;
  const int w = std::max(width, bitmapWidth_), h = std::max(height, bitmapHeight_);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (b == nullptr) return false;
  SelectObject(dc_, b);
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
  bitmap_ = b;
  bits_ = static_cast<std::uint32_t*>(bits);
  bitmapWidth_ = w;
  bitmapHeight_ = h;
  return true;
}

// The lines, line i at (xs[i], i * lineHeight) of a width x height picture,
// into the texture's alpha.
bool Font::Picture(const std::vector<std::wstring>& lines, const std::vector<int>& xs,
                   int lineHeight, int width, int height) {
  if (texture_ != nullptr && lines == shownLines_ && xs == shownXs_ && width == shownWidth_ &&
      height == shownHeight_)
    return true;
  if (!EnsureBitmap(width, height)) return false;
  std::fill(bits_, bits_ + static_cast<std::size_t>(bitmapWidth_) * bitmapHeight_, 0u);
  SetTextColor(dc_, RGB(255, 255, 255));
  SetBkMode(dc_, TRANSPARENT);
  SetTextAlign(dc_, TA_TOP | TA_LEFT | TA_NOUPDATECP);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ExtTextOutW(dc_, xs[i], static_cast<int>(i) * lineHeight, 0, nullptr, lines[i].data(),
                static_cast<UINT>(lines[i].size()), nullptr);
  }
  GdiFlush();
  const UINT tw = PowerOfTwo(static_cast<UINT>(width)), th = PowerOfTwo(static_cast<UINT>(height));
  if (texture_ == nullptr || tw > textureWidth_ || th > textureHeight_) {
    if (texture_ != nullptr) texture_->Release();
    texture_ = nullptr;
    textureWidth_ = std::max(tw, textureWidth_);
    textureHeight_ = std::max(th, textureHeight_);
    if (FAILED(device_->CreateTexture(textureWidth_, textureHeight_, 1, 0, D3DFMT_A8R8G8B8,
                                      D3DPOOL_MANAGED, &texture_, nullptr))) {
      texture_ = nullptr;
      return false;
    }
  }
  D3DLOCKED_RECT locked{};
  if (FAILED(texture_->LockRect(0, &locked, nullptr, 0))) return false;
  for (UINT y = 0; y < textureHeight_; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(locked.pBits) +
                                                 static_cast<std::size_t>(y) * locked.Pitch);
    for (UINT x = 0; x < textureWidth_; ++x) {
      std::uint32_t coverage = 0;
      if (static_cast<int>(x) < width && static_cast<int>(y) < height)
        coverage = (bits_[static_cast<std::size_t>(y) * bitmapWidth_ + x] >> 8) & 0xFFu;
      row[x] = (coverage << 24) | 0x00FFFFFFu;
    }
  }
  texture_->UnlockRect(0);
  shownLines_ = lines;
  shownXs_ = xs;
  shownWidth_ = width;
  shownHeight_ = height;
  return true;
}

INT Font::DrawTextA(ID3DXSprite*, LPCSTR text, INT count, LPRECT rect, DWORD format,
                    D3DCOLOR color) {
  if (text == nullptr) return 0;
  try {
    const std::vector<std::wstring> lines =
        d3dxtext::SplitLines(Cp936(text, count), (format & DT_SINGLELINE) != 0);
    const int lineHeight = std::max<int>(metrics_.tmHeight, 1);
    const int height = lineHeight * static_cast<int>(lines.size());
    int widest = 0;
    std::vector<int> widths;
    for (const std::wstring& l : lines) {
      SIZE size{};
      if (!l.empty()) GetTextExtentPoint32W(dc_, l.data(), static_cast<int>(l.size()), &size);
      widths.push_back(static_cast<int>(size.cx));
      widest = std::max(widest, widths.back());
    }
    const RECT box = rect != nullptr ? *rect : RECT{0, 0, 0, 0};
    if (format & DT_CALCRECT) {
      if (rect == nullptr) return 0;
      rect->right = rect->left + widest;
      rect->bottom = rect->top + height;
      return height;
    }
    D3DVIEWPORT9 vp{};
    UINT tw = 0, th = 0;
    if (FAILED(device_->GetViewport(&vp)) || !TargetSize(device_, &tw, &th)) return height;
    const RECT clip = d3dxtext::ClipRect(vp, tw, th, format, rect);
    const int top = d3dxtext::BlockTop(format, box, height);
    // The block of text and its visible part.
    std::vector<int> xs;
    int left = 0, right = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int x = d3dxtext::LineLeft(format, box, widths[i]);
      xs.push_back(x);
      // Glyphs may overhang their advances: a little room either side.
      left = i == 0 ? x - lineHeight : std::min(left, x - lineHeight);
      right = i == 0 ? x + widths[i] + lineHeight : std::max(right, x + widths[i] + lineHeight);
    }
    const RECT shown{std::max<LONG>(clip.left, left), std::max<LONG>(clip.top, top),
                     std::min<LONG>(clip.right, right), std::min<LONG>(clip.bottom, top + height)};
    if (shown.left >= shown.right || shown.top >= shown.bottom) return height;
    for (int& x : xs) x -= left;
    const int w = right - left;
    if (!Picture(lines, xs, lineHeight, w, height)) return 0;
    // The visible part of the picture, texel for pixel.
    const float u0 = static_cast<float>(shown.left - left) / textureWidth_;
    const float v0 = static_cast<float>(shown.top - top) / textureHeight_;
    const float u1 = static_cast<float>(shown.right - left) / textureWidth_;
    const float v1 = static_cast<float>(shown.bottom - top) / textureHeight_;
    const float x0 = shown.left - 0.5f, y0 = shown.top - 0.5f;
    const float x1 = shown.right - 0.5f, y1 = shown.bottom - 0.5f;
    const ScreenVertex quad[4] = {{x0, y0, 0, 1, color, u0, v0},
                                  {x1, y0, 0, 1, color, u1, v0},
                                  {x0, y1, 0, 1, color, u0, v1},
                                  {x1, y1, 0, 1, color, u1, v1}};
    ScreenState state(device_);
    state.Set(true, false);
    device_->SetTexture(0, texture_);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
    return height;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace
}  // namespace d3dx

HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT,
                        BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality,
                        DWORD pitchAndFamily, LPCSTR faceName, ID3DXFont** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (device == nullptr) return D3DERR_INVALIDCALL;
  LOGFONTW lf{};
  // Height 0 is a 16-pixel cell, as on every target of the library.
  lf.lfHeight = height != 0 ? height : 16;
  lf.lfWidth = static_cast<LONG>(width);
  lf.lfWeight = static_cast<LONG>(weight);
  lf.lfItalic = italic ? 1 : 0;
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outputPrecision);
  // Grey-level coverage, never ClearType's coloured fringes.
  lf.lfQuality = quality == DEFAULT_QUALITY ? ANTIALIASED_QUALITY : static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (faceName != nullptr && faceName[0] != 0)
    MultiByteToWideChar(936, 0, faceName, -1, lf.lfFaceName, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);
  if (font == nullptr) return E_FAIL;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) {
    DeleteObject(font);
    return E_FAIL;
  }
  *out = new (std::nothrow) d3dx::Font(device, font, dc);
  if (*out == nullptr) {
    DeleteDC(dc);
    DeleteObject(font);
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}
