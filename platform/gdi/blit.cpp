// Raster operations, stretching and bitmap bits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/gdiobjects.h"

using namespace platform::gdi;

namespace {

// The ternary codes this file can draw, reduced to a small set so that drawing code switches on
// names and not on 32-bit codes. kNone marks a code that is not handled, and the entry points turn
// it into a failure before any pixel is touched.
enum class Rop {
  kSrcCopy,
  kSrcPaint,
  kSrcAnd,
  kSrcInvert,
  kNotSrcCopy,
  kDstInvert,
  kPatCopy,
  kPatInvert,
  kBlack,
  kWhite,
  kNone
};

// The whole 32-bit code has to match one of the cases; a known code combined with any further flag
// bits falls to kNone.
Rop RopOf(DWORD rop) {
  switch (rop) {
    case SRCCOPY:
      return Rop::kSrcCopy;
    case SRCPAINT:
      return Rop::kSrcPaint;
    case SRCAND:
      return Rop::kSrcAnd;
    case SRCINVERT:
      return Rop::kSrcInvert;
    case NOTSRCCOPY:
      return Rop::kNotSrcCopy;
    case DSTINVERT:
      return Rop::kDstInvert;
    case PATCOPY:
      return Rop::kPatCopy;
    case PATINVERT:
      return Rop::kPatInvert;
    case BLACKNESS:
      return Rop::kBlack;
    case WHITENESS:
      return Rop::kWhite;
    default:
      return Rop::kNone;
  }
}

// Decides which route a call takes: true means a source DC is required, false means PatternOp can
// do the work from the brush or a constant alone. A new source operation must be added here as
// well as in RopOf and Apply.
bool UsesSource(Rop r) {
  return r == Rop::kSrcCopy || r == Rop::kSrcPaint || r == Rop::kSrcAnd || r == Rop::kSrcInvert ||
         r == Rop::kNotSrcCopy;
}

// Computes one destination pixel from d, the old pixel, and s, which is the source pixel for
// source operations and the brush pixel for pattern operations. That is why kSrcCopy and kPatCopy
// give the same result. The inversions flip all 32 bits, while kWhite sets only the low 24.
inline std::uint32_t Apply(Rop r, std::uint32_t d, std::uint32_t s) {
  switch (r) {
    case Rop::kSrcCopy:
      return s;
    case Rop::kSrcPaint:
      return d | s;
    case Rop::kSrcAnd:
      return d & s;
    case Rop::kSrcInvert:
      return d ^ s;
    case Rop::kNotSrcCopy:
      return ~s;
    case Rop::kDstInvert:
      return ~d;
    case Rop::kPatCopy:
      return s;
    case Rop::kPatInvert:
      return d ^ s;
    case Rop::kBlack:
      return 0;
    case Rop::kWhite:
      return 0x00FFFFFF;
    case Rop::kNone:
      return d;
  }
  return d;
}

// Normalizes a rectangle given by origin and signed size; returns whether it
// was mirrored.
bool Normalize(long* x, long* w) {
  // A negative size extends to the left of (or above) the origin, so the origin moves to the low
  // end: x = 20, w = -5 becomes x = 15, w = 5, covering 15 to 19.
  if (*w >= 0) return false;
  *x += *w;
  *w = -*w;
  return true;
}

// Applies a pattern raster operation to [x, x + w) x [y, y + h).
bool PatternOp(Dc& dc, long x, long y, long w, long h, Rop rop) {
  Surface s;
  if (!DcSurface(dc, &s)) return false;
  // Whether the rectangle was mirrored does not matter here, because the pattern is anchored to
  // the surface and not to the rectangle.
  Normalize(&x, &w);
  Normalize(&y, &h);
  // Pixel 0 stays in place for operations without a brush; Apply ignores it for them.
  Paint paint{0, nullptr};
  if (rop == Rop::kPatCopy || rop == Rop::kPatInvert) {
    const Brush* b = SelectedBrush(dc);
    if (b == nullptr || !MakePaint(b->data, dc.dcBrushColor, &paint)) return true;  // null brush
  }
  // Clipping to the surface also keeps the coordinates at zero or above, which the % in the
  // pattern lookup below relies on.
  const long x0 = std::max<long>(x, 0), x1 = std::min<long>(x + w, s.width);
  const long y0 = std::max<long>(y, 0), y1 = std::min<long>(y + h, s.height);
  if (rop == Rop::kBlack || rop == Rop::kWhite) {
    // A constant fill: whole rows at once (clearing a picture-sized bitmap).
    const std::uint32_t p = Apply(rop, 0, 0);
    for (long yy = y0; yy < y1 && x0 < x1; ++yy) {
      std::fill(s.Row(static_cast<int>(yy)) + x0, s.Row(static_cast<int>(yy)) + x1, p);
    }
    return true;
  }
  for (long yy = y0; yy < y1; ++yy) {
    std::uint32_t* row = s.Row(static_cast<int>(yy));
    for (long xx = x0; xx < x1; ++xx) {
      // The pattern repeats from the surface origin, so neighbouring fills line up: with a pattern
      // 8 pixels wide, column 10 takes pattern column 2.
      const std::uint32_t p =
          paint.pattern == nullptr
              ? paint.pixel
              : paint.pattern->pixels[static_cast<std::size_t>(yy % paint.pattern->height) *
                                          paint.pattern->width +
                                      static_cast<std::size_t>(xx % paint.pattern->width)];
      row[xx] = Apply(rop, row[xx], p);
    }
  }
  return true;
}

// A copy of the source pixels when they are also the destination.
struct SourceView {
  // Points either at the surface itself or into copy. A moved SourceView stays valid because the
  // vector keeps its buffer, but a copied one would still point into the first object's vector.
  const std::uint32_t* bits;
  int width, height, stride;
  std::vector<std::uint32_t> copy;
  // There is no range check; callers pass only coordinates inside the source surface.
  std::uint32_t At(long x, long y) const {
    return bits[static_cast<std::ptrdiff_t>(y) * stride + x];
  }
};

SourceView ViewOf(const Surface& src, const Surface& dst) {
  SourceView v{src.bits, src.width, src.height, src.stride, {}};
  // Without the copy, a pixel already drawn could be read again as source. The whole surface is
  // copied, stride included, so the same indexing works for both cases.
  if (src.bits == dst.bits) {
    v.copy.assign(src.bits, src.bits + static_cast<std::size_t>(src.stride) * src.height);
    v.bits = v.copy.data();
  }
  return v;
}

bool Blit(HDC dst, long x, long y, long w, long h, HDC srcDc, long sx, long sy, long sw, long sh,
          DWORD ropCode, bool stretch) {
  Dc* dc = GetDcObject(dst);
  if (dc == nullptr) return false;
  const Rop rop = RopOf(ropCode);
  // Order matters here: the code is checked first, then operations without a source leave for
  // PatternOp, so srcDc is looked up only when it is needed and may be null for the others.
  if (rop == Rop::kNone) return false;
  if (!UsesSource(rop)) return PatternOp(*dc, x, y, w, h, rop);
  Dc* sdc = GetDcObject(srcDc);
  if (sdc == nullptr) return false;
  Surface d, s;
  if (!DcSurface(*dc, &d) || !DcSurface(*sdc, &s)) return false;
  // An unstretched copy takes its source size from the destination, sign included, so both sides
  // flip together and never count as mirrored.
  if (!stretch) {
    sw = w;
    sh = h;
  }
  // The image is mirrored only when exactly one of the two sizes is negative; two negative sizes
  // cancel out. Both calls must run, since each also normalizes its own rectangle, and !=
  // evaluates both.
  const bool mirrorX = Normalize(&x, &w) != Normalize(&sx, &sw);
  const bool mirrorY = Normalize(&y, &h) != Normalize(&sy, &sh);
  // An empty rectangle counts as success, and leaving here also keeps the divisions by w and h
  // below from meeting zero.
  if (w == 0 || h == 0 || sw == 0 || sh == 0) return true;
  const long x0 = std::max<long>(x, 0), x1 = std::min<long>(x + w, d.width);
  const long y0 = std::max<long>(y, 0), y1 = std::min<long>(y + h, d.height);
  if (x0 >= x1 || y0 >= y1) return true;
  if (w == sw && h == sh && !mirrorX && !mirrorY) {
    // One to one: whole rows. The part whose source lies inside the source
    // surface is drawn.
    const long cx0 = std::max<long>(x0, x - sx), cx1 = std::min<long>(x1, x - sx + s.width);
    // Destination row yy reads source row yy + sy - y, so the source limits are shifted into
    // destination coordinates. With y = 10, sy = -4 and a source 20 high, rows 14 to 33 have a
    // source; rows 10 to 13 are left as they were.
    const long cy0 = std::max<long>(y0, y - sy), cy1 = std::min<long>(y1, y - sy + s.height);
    if (cx0 >= cx1 || cy0 >= cy1) return true;
    const std::size_t n = static_cast<std::size_t>(cx1 - cx0);
    const long dx = sx - x, dy = sy - y;
    const bool same = s.bits == d.bits;
    if (rop == Rop::kSrcCopy) {
      // memmove handles overlap within a row; rows go in the safe order.
      const bool upwards = same && dy < 0;
      // When the destination lies below the source on the same surface, rows go bottom up. Moving
      // a picture down by one row from the top would overwrite row 1 before it is read for row 2.
      for (long k = 0; k < cy1 - cy0; ++k) {
        const long yy = upwards ? cy1 - 1 - k : cy0 + k;
        std::memmove(d.Row(static_cast<int>(yy)) + cx0, s.Row(static_cast<int>(yy + dy)) + cx0 + dx,
                     n * sizeof(std::uint32_t));
      }
      return true;
    }
    // The other operations work pixel by pixel and do not have memmove's handling of overlap, so
    // they read from a copy when both surfaces are the same.
    const SourceView src = ViewOf(s, d);
    for (long yy = cy0; yy < cy1; ++yy) {
      std::uint32_t* out = d.Row(static_cast<int>(yy)) + cx0;
      const std::uint32_t* in =
          src.bits + static_cast<std::ptrdiff_t>(yy + dy) * src.stride + cx0 + dx;
      switch (rop) {
        case Rop::kSrcPaint:
          for (std::size_t i = 0; i < n; ++i) out[i] |= in[i];
          break;
        case Rop::kSrcAnd:
          for (std::size_t i = 0; i < n; ++i) out[i] &= in[i];
          break;
        default:
          for (std::size_t i = 0; i < n; ++i) out[i] = Apply(rop, out[i], in[i]);
          break;
      }
    }
    return true;
  }
  const SourceView src = ViewOf(s, d);

  // Only a real change of size is averaged; a mirrored copy of equal size goes on to the
  // nearest-pixel code.
  if (stretch && dc->stretchMode == HALFTONE && (w != sw || h != sh)) {
    // Area averaging: each destination pixel is the mean of the source area
    // it covers, pixels partly covered counting by their share.
    struct Tap {
      // The first source index covered; weights[i] belongs to index first + i.
      long first;
      std::vector<double> weights;
    };
    // Works out the source span [a, b) of one destination pixel along one axis. Shrinking 3 pixels
    // to 2 gives k = 1.5: pixel 0 covers 0 to 1.5 with weights 1 and 0.5, pixel 1 covers 1.5 to 3
    // with weights 0.5 and 1. Parts outside the source get no weight.
    auto taps = [](long dpos, long dsize, long spos, long ssize, long slimit, bool mirror) {
      const double k = static_cast<double>(ssize) / dsize;
      long i = dpos;
      if (mirror) i = dsize - 1 - i;
      const double a = spos + i * k, b = spos + (i + 1) * k;
      Tap t{std::max<long>(static_cast<long>(std::floor(a)), 0), {}};
      const long last = std::min<long>(static_cast<long>(std::ceil(b)), slimit);
      for (long p = t.first; p < last; ++p) {
        const double wgt = std::min<double>(b, p + 1) - std::max<double>(a, p);
        t.weights.push_back(std::max(0.0, wgt));
      }
      return t;
    };
    std::vector<Tap> cols;
    cols.reserve(static_cast<std::size_t>(x1 - x0));
    // The column spans are the same for each row, so they are computed once; the row span is
    // computed per line.
    for (long xx = x0; xx < x1; ++xx) cols.push_back(taps(xx - x, w, sx, sw, s.width, mirrorX));
    for (long yy = y0; yy < y1; ++yy) {
      const Tap row = taps(yy - y, h, sy, sh, s.height, mirrorY);
      std::uint32_t* out = d.Row(static_cast<int>(yy));
      for (long xx = x0; xx < x1; ++xx) {
        const Tap& col = cols[static_cast<std::size_t>(xx - x0)];
        double acc[4] = {0, 0, 0, 0}, total = 0;
        for (std::size_t r = 0; r < row.weights.size(); ++r) {
          const long syy = row.first + static_cast<long>(r);
          for (std::size_t c = 0; c < col.weights.size(); ++c) {
            const double wgt = row.weights[r] * col.weights[c];
            const std::uint32_t p = src.At(col.first + static_cast<long>(c), syy);
            // All four bytes are averaged separately, so no channel carries into the next.
            for (int ch = 0; ch < 4; ++ch) acc[ch] += wgt * ((p >> (8 * ch)) & 0xFF);
            total += wgt;
          }
        }
        // The pixel covers no part of the source, so it keeps its old value. Dividing by total,
        // and not by the full area, keeps pixels at the source's edge from turning darker.
        if (total <= 0) continue;
        std::uint32_t v = 0;
        for (int ch = 0; ch < 4; ++ch) {
          const long c = std::lround(acc[ch] / total);
          v |= static_cast<std::uint32_t>(std::clamp<long>(c, 0, 255)) << (8 * ch);
        }
        out[xx] = Apply(rop, out[xx], v);
      }
    }
    return true;
  }

  // Nearest source pixel: the one under the destination pixel's centre.
  auto sourceOf = [](long dpos, long dsize, long spos, long ssize, bool mirror) {
    long i = mirror ? dsize - 1 - dpos : dpos;
    if (dsize == ssize) return spos + i;
    return spos + static_cast<long>(std::floor((i + 0.5) * static_cast<double>(ssize) / dsize));
  };
  std::vector<long> cols(static_cast<std::size_t>(x1 - x0));
  for (long xx = x0; xx < x1; ++xx)
    cols[static_cast<std::size_t>(xx - x0)] = sourceOf(xx - x, w, sx, sw, mirrorX);
  for (long yy = y0; yy < y1; ++yy) {
    const long syy = sourceOf(yy - y, h, sy, sh, mirrorY);
    // Unlike the one-to-one case, the source limits are tested per row and per column, and
    // destination pixels without a source stay unchanged.
    if (syy < 0 || syy >= s.height) continue;
    std::uint32_t* out = d.Row(static_cast<int>(yy));
    for (long xx = x0; xx < x1; ++xx) {
      const long sxx = cols[static_cast<std::size_t>(xx - x0)];
      if (sxx < 0 || sxx >= s.width) continue;
      out[xx] = Apply(rop, out[xx], src.At(sxx, syy));
    }
  }
  return true;
}

// Pixel copies and span tables allocate memory and may throw; the exception ends here as FALSE.
template <typename F>
BOOL Guarded(F&& f) {
  try {
    return f() ? TRUE : FALSE;
  } catch (...) {
    return FALSE;
  }
}

}  // namespace

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  Dc* dc = GetDcObject(hdc);
  const Rop r = RopOf(rop);
  // Operations that need a source are refused, as there is no source DC to read from.
  if (dc == nullptr || r == Rop::kNone || UsesSource(r)) return FALSE;
  return Guarded([&] { return PatternOp(*dc, x, y, width, height, r); });
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  // The zero source sizes are placeholders; Blit replaces them because stretch is false.
  return Guarded([&] { return Blit(dst, x, y, width, height, src, srcX, srcY, 0, 0, rop, false); });
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                int srcWidth, int srcHeight, DWORD rop) {
  return Guarded([&] {
    return Blit(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop, true);
  });
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
              UINT usage) {
  Bitmap* b = GetBitmapObject(bitmap);
  if (GetDcObject(hdc) == nullptr || b == nullptr || info == nullptr || usage != DIB_RGB_COLORS)
    return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  // Without a buffer the call is a query: it describes the bitmap as 32-bit, bottom-up rows and
  // returns the height, so a caller can allocate biSizeImage bytes and call again.
  if (bits == nullptr) {
    h.biWidth = b->width;
    h.biHeight = b->height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(b->width) * 4u * static_cast<DWORD>(b->height);
    return b->height;
  }
  if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0)
    return 0;
  // A positive height means the first scan line is the bottom row, a negative one that it is the
  // top row.
  const bool bottomUp = h.biHeight > 0;
  const long rows =
      std::min<long>(bottomUp ? h.biHeight : -static_cast<long>(h.biHeight), b->height);
  const long cols = std::min<long>(h.biWidth, b->width);
  // Rows are spaced by the caller's width, not the bitmap's. If the caller's is wider, the rest of
  // each row is left untouched.
  const std::size_t stride = static_cast<std::size_t>(h.biWidth) * 4;
  auto* out = static_cast<unsigned char*>(bits);
  int copied = 0;
  for (long k = 0; k < static_cast<long>(lines); ++k) {
    // The start line lands at the beginning of the buffer. For a bitmap 10 rows high read
    // bottom-up with start = 2 and lines = 3, rows 7, 6 and 5 are written in that order.
    const long scan = static_cast<long>(start) + k;
    if (scan >= rows) break;
    const long row = bottomUp ? b->height - 1 - scan : scan;
    std::memcpy(out + static_cast<std::size_t>(k) * stride,
                b->pixels.data() + static_cast<std::size_t>(row) * b->width,
                static_cast<std::size_t>(cols) * 4);
    ++copied;
  }
  return copied;
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
  Bitmap* b = GetBitmapObject(bitmap);
  if (b == nullptr) return 0;
  const LONG total = static_cast<LONG>(b->pixels.size() * 4);
  // A null buffer asks for the size in bytes.
  if (bits == nullptr) return total;
  if (size <= 0) return 0;
  const LONG n = std::min(size, total);
  std::memcpy(bits, b->pixels.data(), static_cast<std::size_t>(n));
  return n;
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) {
  Bitmap* b = GetBitmapObject(bitmap);
  if (b == nullptr || bits == nullptr) return 0;
  // Input longer than the bitmap is cut off; with shorter input the remaining pixels keep their
  // values.
  const std::size_t n = std::min<std::size_t>(size, b->pixels.size() * 4);
  std::memcpy(b->pixels.data(), bits, n);
  return static_cast<LONG>(n);
}
