// Text output on the font engine: TextOutA, PolyTextOutA, DrawTextA,
// measuring and metrics. Text bytes are code page 936.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gdi/gdiobjects.h"
#include "platform/win/winbase.h"

using namespace platform::gdi;
namespace text = platform::text;

namespace {

// Draws and measures code page 936 text with the font selected into a device context. Drawing
// calls get the context, its font and, where pixels are needed, a Surface; they turn the bytes
// into a Layout of characters and advances, and DrawLayout paints that. The measuring calls stop
// at the Layout or the font metrics, so they work without a Surface. TextOutImpl serves both
// TextOutA and PolyTextOutA, and is where the context's current position is read and moved.
// Exceptions do not leave the public functions but become FALSE or 0.
template <typename F>
BOOL Guarded(F&& f) {
  try {
    return f() ? TRUE : FALSE;
  } catch (...) {
    return FALSE;
  }
}

const text::Font* EngineFont(const Dc& dc) {
  const Font* f = SelectedFont(dc);
  return f == nullptr ? nullptr : f->Engine();
}

// Byte length of each character of a text string (GB18030: one, two or
// four bytes).
std::vector<int> CharBytes(const char* s, std::size_t n) {
  // The loop relies on TextCharBytes returning at least 1; a length of 0 would never advance i.
  std::vector<int> out;
  for (std::size_t i = 0; i < n;) {
    const std::size_t len = ::platform::TextCharBytes(s, i, n);
    out.push_back(static_cast<int>(len));
    i += len;
  }
  return out;
}

// chars and advances run in parallel, and width is the sum of the advances, which may be negative
// when the caller passes negative spacing.
struct Layout {
  std::u32string chars;
  std::vector<int> advances;  // per character
  long width = 0;
};

// A caller's dx holds one entry per byte, not per character, so the entries of a character's bytes
// are added up: a two-byte character with dx entries 6 and 6 advances by 12.
Layout LayOut(const text::Font& font, const char* bytes, std::size_t n, const int* dx) {
  Layout l;
  l.chars = text::DecodeCp936(bytes, static_cast<int>(n));
  l.advances.resize(l.chars.size());
  std::vector<int> units;
  if (dx != nullptr) units = CharBytes(bytes, n);
  // If the byte split and the decoder disagree on the number of characters, dx is ignored for the
  // whole string and the font's advances are used; otherwise units[i] could run past its end.
  const bool useDx = dx != nullptr && units.size() == l.chars.size();
  std::size_t byte = 0;
  for (std::size_t i = 0; i < l.chars.size(); ++i) {
    if (useDx) {
      l.advances[i] = 0;
      for (int k = 0; k < units[i]; ++k) l.advances[i] += dx[byte + static_cast<std::size_t>(k)];
      byte += static_cast<std::size_t>(units[i]);
    } else {
      l.advances[i] = font.Advance(l.chars[i]);
    }
    l.width += l.advances[i];
  }
  return l;
}

// Draws a laid-out string with its reference point at (x, y) under the text
// alignment `align`. Glyphs are monochrome in the DC's text colour; with an
// opaque background the text cell is filled with the background colour.
void DrawLayout(const Dc& dc, const Surface& s, const text::Font& font, const Layout& l, double x,
                double y, UINT align) {
  const text::Metrics& m = font.GetMetrics();
  // lfEscapement is in tenths of a degree, counter-clockwise. With 900 the baseline direction u is
  // (0, -1), up the screen, and v, from ascent towards descent, is (1, 0).
  const double angle = font.Request().lfEscapement * M_PI / 1800.0;
  const double ux = std::cos(angle), uy = -std::sin(angle);  // along the baseline
  const double vx = std::sin(angle), vy = std::cos(angle);   // down, across it
  double h = 0;
  // TA_CENTER (6) contains the TA_RIGHT bit (2), and TA_BASELINE (24) contains the TA_BOTTOM bit
  // (8). The full-mask comparisons must therefore come first, or centred text would be taken for
  // right-aligned.
  if ((align & TA_CENTER) == TA_CENTER) {
    h = static_cast<double>(l.width / 2);
  } else if ((align & TA_RIGHT) != 0) {
    h = static_cast<double>(l.width);
  }
  // v is the distance from the reference point down to the baseline: the ascent for top alignment,
  // 0 for baseline, minus the descent for bottom.
  double v = m.ascent;
  if ((align & TA_BASELINE) == TA_BASELINE) {
    v = 0;
  } else if ((align & TA_BOTTOM) != 0) {
    v = -m.descent;
  }
  // Start of the baseline in device coordinates. Unrotated, centred, top-aligned text of width 40
  // and ascent 12 at (100, 50) starts at (80, 62).
  const double ox = x - h * ux + v * vx, oy = y - h * uy + v * vy;
  auto at = [&](double a, double b) { return PointD{ox + a * ux + b * vx, oy + a * uy + b * vy}; };
  auto band = [&](double a0, double a1, double b0, double b1, const Paint& p) {
    const PointD q[4] = {at(a0, b0), at(a1, b0), at(a1, b1), at(a0, b1)};
    FillConvex(s, q, 4, p);
  };
  // The background goes down before the glyphs, which it would otherwise cover. Negative b values
  // lie above the baseline.
  if (dc.bkMode == OPAQUE)
    band(0, static_cast<double>(l.width), -m.ascent, m.descent,
         Paint{PixelOf(dc.bkColor), nullptr});

  const std::uint32_t pixel = PixelOf(dc.textColor);
  const Paint ink{pixel, nullptr};
  double pen = 0;
  for (std::size_t i = 0; i < l.chars.size(); ++i) {
    const char32_t ch = l.chars[i];
    const PointD o = at(pen, 0);
    // The pen moves before the tests below, so spaces and characters without a bitmap still take
    // up their advance.
    pen += l.advances[i];
    if (ch == U' ') continue;
    if (m.outlineOnly) {
      text::GlyphOutline outline;
      font.Outline(ch, 0.5f / std::max(1.0f, m.emScaleY), &outline);
      std::vector<std::vector<PointD>> contours;
      contours.reserve(outline.contours.size());
      for (const auto& c : outline.contours) {
        std::vector<PointD> pts;
        pts.reserve(c.size());
        for (const auto& p : c) {
          // Outline y grows upwards while b grows downwards, hence the minus sign.
          const double a = p.x * m.emScaleX, b = -p.y * m.emScaleY;
          pts.push_back(PointD{o.x + a * ux + b * vx, o.y + a * uy + b * vy});
        }
        contours.push_back(std::move(pts));
      }
      // A glyph's contours are filled in one call; filled one at a time, the inner contour of an
      // 'O' would be painted over.
      FillContours(s, contours, true, ink);
      continue;
    }
    const text::GlyphBitmap* g = font.Glyph(ch, text::RenderMode::kMono);
    if (g == nullptr || g->coverage == nullptr) continue;
    // The clamp keeps lround within the range of a 64-bit long, since its result is unspecified
    // for values that do not fit.
    const long px = std::lround(std::clamp(o.x, -1e15, 1e15)) + g->left;
    const long py = std::lround(std::clamp(o.y, -1e15, 1e15)) - g->top;
    // The glyph box is cut to the clip rectangle. With no overlap the end is not above the start
    // and the loops do nothing.
    const long x0 = std::max<long>(px, s.clipLeft), x1 = std::min<long>(px + g->width, s.clipRight);
    const long y0 = std::max<long>(py, s.clipTop),
               y1 = std::min<long>(py + g->height, s.clipBottom);
    for (long yy = y0; yy < y1; ++yy) {
      const std::uint8_t* cov = g->coverage + static_cast<std::ptrdiff_t>(yy - py) * g->pitch - px;
      std::uint32_t* row = s.Row(static_cast<int>(yy));
      // Coverage is cut at 128, so a pixel either takes the full text colour or stays as it was.
      for (long xx = x0; xx < x1; ++xx)
        if (cov[xx] >= 128) row[xx] = pixel;
    }
  }
  const LOGFONTA& lf = font.Request();
  // Both bands span the whole width, spaces included. The underline offset counts down from the
  // baseline, the strikeout offset up, hence its negation.
  if (lf.lfUnderline != 0)
    band(0, static_cast<double>(l.width), m.underlineOffset,
         m.underlineOffset + m.underlineThickness, ink);
  if (lf.lfStrikeOut != 0)
    band(0, static_cast<double>(l.width), -m.strikeoutOffset,
         -m.strikeoutOffset + m.strikeoutThickness, ink);
}

bool TextOutImpl(Dc& dc, int x, int y, const char* textBytes, int length, UINT options,
                 const RECT* rect, const int* dx) {
  if (length < 0 || (textBytes == nullptr && length > 0)) return false;
  Surface s;
  if (!DcSurface(dc, &s)) return false;
  const text::Font* font = EngineFont(dc);
  if (font == nullptr) return false;
  // The fill comes before the empty-length return, so a call with no text still paints its
  // rectangle.
  if (rect != nullptr && (options & ETO_OPAQUE) != 0)
    FillRectangle(s, rect->left, rect->top, rect->right, rect->bottom,
                  Paint{PixelOf(dc.bkColor), nullptr});
  if (rect != nullptr && (options & ETO_CLIPPED) != 0)
    s.Clip(rect->left, rect->top, rect->right, rect->bottom);
  if (length == 0 || s.ClipEmpty()) return true;
  const Layout l = LayOut(*font, textBytes, static_cast<std::size_t>(length), dx);
  double rx = x, ry = y;
  // The current position replaces x and y only for plain output; a rectangle or option turns
  // TA_UPDATECP off for the call.
  const bool useCp = (dc.textAlign & TA_UPDATECP) != 0 && rect == nullptr && options == 0;
  if (useCp) {
    rx = dc.current.x;
    ry = dc.current.y;
  }
  DrawLayout(dc, s, *font, l, rx, ry, dc.textAlign);
  if (useCp) {
    // The position moves by the text width along the escapement: from (10, 20), width 30 at 900
    // leads to (10, -10).
    const double angle = font->Request().lfEscapement * M_PI / 1800.0;
    dc.current.x = static_cast<LONG>(std::lround(rx + l.width * std::cos(angle)));
    dc.current.y = static_cast<LONG>(std::lround(ry - l.width * std::sin(angle)));
  }
  return true;
}

}  // namespace

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR textBytes, int length) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr) return FALSE;
  return Guarded([&] { return TextOutImpl(*dc, x, y, textBytes, length, 0, nullptr, nullptr); });
}

BOOL PolyTextOutA(HDC hdc, const POLYTEXTA* texts, int count) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr || texts == nullptr || count < 0) return FALSE;
  return Guarded([&] {
    bool ok = true;
    for (int i = 0; i < count; ++i) {
      const POLYTEXTA& t = texts[i];
      // A larger count would not fit the int length. Only this entry is skipped; the following
      // ones are still drawn.
      if (t.n > 0x7FFFFFFF) {
        ok = false;
        continue;
      }
      // Other flags are masked out so that they neither bring in the rectangle nor disable the
      // current position.
      const UINT options = t.uiFlags & (ETO_CLIPPED | ETO_OPAQUE);
      // The call stands left of && so that it runs even after an earlier entry has failed.
      ok = TextOutImpl(*dc, t.x, t.y, t.lpstr, static_cast<int>(t.n), options,
                       options != 0 ? &t.rcl : nullptr, t.pdx) &&
           ok;
    }
    return ok;
  });
}

// Splits the text into lines, lays out each one, then either measures or draws. A negative length
// means the text ends at its NUL. Returns the total height, or 0 on failure.
int DrawTextA(HDC hdc, LPCSTR textBytes, int length, LPRECT rect, UINT format) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr || textBytes == nullptr || rect == nullptr) return 0;
  try {
    const text::Font* font = EngineFont(*dc);
    if (font == nullptr) return 0;
    const std::size_t n = length < 0 ? std::strlen(textBytes) : static_cast<std::size_t>(length);
    // Lines, with '&' prefixes removed ("&&" is a literal '&').
    std::vector<std::string> lines(1);
    // "a\r\nb" gives two lines, or "ab" under DT_SINGLELINE. "&File" becomes "File" and "A&&B"
    // becomes "A&B".
    for (std::size_t i = 0; i < n; ++i) {
      const char c = textBytes[i];
      if (c == '\r') continue;
      if (c == '\n' && (format & DT_SINGLELINE) == 0) {
        lines.emplace_back();
        continue;
      }
      if (c == '\n') continue;
      if (c == '&' && (format & DT_NOPREFIX) == 0) {
        if (i + 1 < n && textBytes[i + 1] == '&') {
          lines.back().push_back('&');
          ++i;
        }
        continue;
      }
      lines.back().push_back(c);
      // A lead byte takes the next byte along unexamined, so that one is never tested as a line
      // break or prefix. The bound covers a lead byte at the very end.
      if (static_cast<unsigned char>(c) >= 0x81 && i + 1 < n)
        lines.back().push_back(textBytes[++i]);
    }
    const text::Metrics& m = font->GetMetrics();
    const long lineHeight = m.height;
    std::vector<Layout> layouts;
    long widest = 0;
    for (const std::string& line : lines) {
      layouts.push_back(LayOut(*font, line.data(), line.size(), nullptr));
      widest = std::max(widest, layouts.back().width);
    }
    const long total = lineHeight * static_cast<long>(lines.size());
    // Only right and bottom change. Returning before DcSurface lets a context without pixels
    // measure text.
    if ((format & DT_CALCRECT) != 0) {
      rect->right = static_cast<LONG>(std::min<long>(rect->left + widest, 0x7FFFFFFF));
      rect->bottom = static_cast<LONG>(std::min<long>(rect->top + total, 0x7FFFFFFF));
      return static_cast<int>(total);
    }
    Surface s;
    if (!DcSurface(*dc, &s)) return 0;
    if ((format & DT_NOCLIP) == 0) s.Clip(rect->left, rect->top, rect->right, rect->bottom);
    long top = rect->top;
    // Vertical alignment applies to single lines only. A line of height 16 in a rectangle from 0
    // to 100 starts at 42; one taller than the rectangle overhangs it above and below.
    if ((format & DT_SINGLELINE) != 0) {
      if ((format & DT_VCENTER) != 0) {
        top = rect->top + (static_cast<long>(rect->bottom) - rect->top - lineHeight) / 2;
      } else if ((format & DT_BOTTOM) != 0) {
        top = rect->bottom - lineHeight;
      }
    }
    for (std::size_t i = 0; i < layouts.size() && !s.ClipEmpty(); ++i) {
      const Layout& l = layouts[i];
      long left = rect->left;
      if ((format & DT_CENTER) != 0) {
        // Widening to long first avoids 32-bit overflow for extreme rectangles. With edges 10 and
        // 110 and width 40, left is 40.
        left = rect->left + (static_cast<long>(rect->right) - rect->left - l.width) / 2;
      } else if ((format & DT_RIGHT) != 0) {
        left = rect->right - l.width;
      }
      DrawLayout(*dc, s, *font, l, static_cast<double>(left),
                 static_cast<double>(top + lineHeight * static_cast<long>(i)), TA_LEFT | TA_TOP);
    }
    // At least 1, because 0 reports failure.
    return static_cast<int>(std::max<long>(total, 1));
  } catch (...) {
    return 0;
  }
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR textBytes, int length, LPSIZE size) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr || size == nullptr || length < 0 || (textBytes == nullptr && length > 0))
    return FALSE;
  return Guarded([&] {
    const text::Font* font = EngineFont(*dc);
    if (font == nullptr) return false;
    const Layout l = LayOut(*font, textBytes, static_cast<std::size_t>(length), nullptr);
    size->cx = static_cast<LONG>(std::clamp<long>(l.width, -0x7FFFFFFF, 0x7FFFFFFF));
    // The height does not depend on the text: an empty string measures 0 wide and one full line
    // high.
    size->cy = font->GetMetrics().height;
    return true;
  });
}

// The structure is cleared first, so tmOverhang and tmPitchAndFamily, which are not set here, read
// 0. Sizes come from the engine's metrics, while weight, style flags and character set repeat the
// font request.
BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr || tm == nullptr) return FALSE;
  return Guarded([&] {
    const text::Font* font = EngineFont(*dc);
    if (font == nullptr) return false;
    const text::Metrics& m = font->GetMetrics();
    const LOGFONTA& lf = font->Request();
    *tm = TEXTMETRICA{};
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = m.internalLeading;
    tm->tmExternalLeading = m.externalLeading;
    tm->tmAveCharWidth = m.avgCharWidth;
    tm->tmMaxCharWidth = m.maxCharWidth;
    // A requested weight of 0 (FW_DONTCARE) is reported as 400.
    tm->tmWeight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmItalic = lf.lfItalic;
    tm->tmUnderlined = lf.lfUnderline;
    tm->tmStruckOut = lf.lfStrikeOut;
    tm->tmCharSet = lf.lfCharSet;
    return true;
  });
}
