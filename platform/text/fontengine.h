// The font engine shared by the software GDI and the software Direct3D
// device: faces found through fontconfig, glyphs rasterized and outlines read
// through FreeType.
//
// A Font is one face at one size, made from a LOGFONTA with the Win32 meaning
// of its fields:
//   lfHeight   < 0: character height |lfHeight| pixels (the em size);
//              > 0: cell height lfHeight pixels (ascent + descent);
//              = 0: the default, a cell height of 16 pixels.
//   lfWidth    average character width in pixels; 0 keeps the face's own
//              proportions, other values stretch the glyphs horizontally.
//   lfEscapement  angle of the baseline in tenths of a degree, counter-
//              clockwise on the screen; glyph bitmaps are rotated with it.
//   lfWeight   0 or 400 normal, 700 bold (>= 600 asks for a bold face; when
//              the face found has none, bold is synthesized).
//   lfItalic   non-zero asks for an italic face (synthesized by slanting when
//              the face has none).
//   lfUnderline, lfStrikeOut  recorded in the metrics; the caller draws the
//              lines (positions and thicknesses are in Metrics).
//   lfFaceName GB18030 (code page 936) bytes, zero-terminated within 32 bytes.
//              Windows names map through fontconfig ("Times New Roman" and
//              "Arial" to their metric-compatible Liberation faces when those
//              are installed, else to a serif or sans face); names with non-ASCII
//              bytes or of the usual Chinese faces (SimSun, SimHei, 宋体 ...)
//              ask for a face that covers Chinese. An empty name gives the
//              default sans face.
// The other fields (orientation, character set, precisions, quality, pitch)
// do not change the result.
//
// Characters that the face lacks are taken from a CJK-capable fall-back face
// ("WenQuanYi Micro Hei" when installed) at the same em size, so Chinese text
// always renders. A character that no face has renders as the primary face's
// missing-glyph shape.
//
// Threading: every function here may be called from any thread; the engine
// locks internally. Pointers returned by a Font stay valid while the Font
// (the shared_ptr) lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/windef.h"

namespace platform::text {

// ---- Text decoding ---------------------------------------------------------

// Text bytes to Unicode code points: GB18030, which reads every code page 936
// string as code page 936 does (byte 0x80 the euro sign) and holds all of
// Unicode. `length` < 0 means up to the terminating zero. Undecodable bytes
// become U+003F '?'. ASCII-only input is converted without iconv.
std::u32string DecodeCp936(const char* bytes, int length);

// UTF-16 to code points; `length` < 0 means up to the terminating zero. A lone
// surrogate becomes U+FFFD.
std::u32string DecodeUtf16(const char16_t* units, int length);

// ---- Fonts -------------------------------------------------------------------

// Font metrics in whole pixels, as TEXTMETRIC reports them (y down: ascent
// above the baseline, descent below it, both >= 0).
struct Metrics {
  int ascent = 0;           // tmAscent
  int descent = 0;          // tmDescent
  int height = 0;           // tmHeight = ascent + descent
  int internalLeading = 0;  // tmInternalLeading = height - em size
  int externalLeading = 0;  // tmExternalLeading
  int avgCharWidth = 0;     // tmAveCharWidth
  int maxCharWidth = 0;     // tmMaxCharWidth
  int emPixels = 0;         // the em size in pixels (vertical)
  // Underline: its top row is `underlineOffset` pixels below the baseline
  // (baseline row + underlineOffset), `underlineThickness` rows high.
  int underlineOffset = 0;
  int underlineThickness = 1;
  // Strike-out: its top row is `strikeoutOffset` pixels above the baseline
  // (baseline row - strikeoutOffset), `strikeoutThickness` rows high.
  int strikeoutOffset = 0;
  int strikeoutThickness = 1;
  // Pixels per em unit of Outline(), horizontally (with lfWidth's stretch)
  // and vertically.
  float emScaleX = 0;
  float emScaleY = 0;
  // Fonts whose em exceeds 1024 pixels give empty glyph bitmaps: such glyphs
  // are drawn by filling Outline() scaled by emScaleX / emScaleY (and rotated
  // by the escapement) with the caller's own clipped rasterizer.
  bool outlineOnly = false;
};

enum class RenderMode {
  // Coverage is exactly 0 or 255 (FreeType's monochrome rasterizer, hinted
  // for it). GDI text uses this, so a pick colour drawn is the colour read
  // back.
  kMono,
  // Coverage 0..255, anti-aliased.
  kAntialiased,
};

// One rasterized glyph. The pen position is the glyph's origin on the
// baseline; pixel (i, j) of the coverage (column i, row j, row 0 on top)
// lies at device pixel (penX + left + i, penY - top + j), y growing downwards.
// For a font with an escapement the bitmap is already rotated.
struct GlyphBitmap {
  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes per coverage row
  int left = 0;
  int top = 0;
  const std::uint8_t* coverage = nullptr;  // width x height, null when empty
};

// Point of a glyph outline, in em units (the em square is 1 x 1), y up,
// origin at the glyph's pen position on the baseline.
struct OutlinePoint {
  float x;
  float y;
};

// The outline of one glyph, flattened into straight segments. Every contour
// is closed: its last point connects to its first, which is not repeated.
// Consecutive points are distinct and every contour has at least 3 points.
// Orientation (y up): outer contours run counter-clockwise (positive signed
// area), holes clockwise, whatever the font's own convention; the glyph is
// filled by the non-zero winding rule (contours of a glyph may overlap).
struct GlyphOutline {
  std::vector<std::vector<OutlinePoint>> contours;
  // As GLYPHMETRICSFLOAT, in em units: advance along the baseline, black box
  // size and its upper-left corner relative to the origin (y up).
  float advance = 0;
  float blackBoxX = 0;
  float blackBoxY = 0;
  float originX = 0;  // left edge of the black box
  float originY = 0;  // top edge of the black box
};

class Font {
 public:
  virtual ~Font() = default;

  // The LOGFONTA the font was opened with (unchanged).
  virtual const LOGFONTA& Request() const = 0;
  // The family name of the face found (UTF-8), e.g. "DejaVu Serif".
  virtual const std::string& FamilyName() const = 0;
  virtual const Metrics& GetMetrics() const = 0;

  // Advance of a character along the baseline, whole pixels (hinted, as GDI
  // places characters; no kerning).
  virtual int Advance(char32_t ch) const = 0;
  // Sum of the advances of the characters (GetTextExtentPoint32 cx).
  virtual int MeasureText(const char32_t* chars, std::size_t count) const = 0;

  // The rasterized glyph of a character. Never null; a space has an empty
  // bitmap. Cached: the pointer is valid while this Font lives.
  virtual const GlyphBitmap* Glyph(char32_t ch, RenderMode mode) const = 0;

  // The outline of a character, for extruded 3-D text: curves flattened so
  // that no point of a curve is farther than `deviation` em units from its
  // segments (deviation <= 0 uses 0.01; a curve gives at most 64 segments).
  // Outlines are unhinted and independent of lfHeight, lfWidth and
  // lfEscapement; weight and italic (also when synthesized) apply. Returns
  // false only when the character has no glyph in any face (the outline is
  // then empty with the advance of the missing glyph).
  virtual bool Outline(char32_t ch, float deviation, GlyphOutline* out) const = 0;
};

using FontPtr = std::shared_ptr<const Font>;

// Opens a font for a LOGFONTA. Fonts are cached by their LOGFONTA: opening the
// same record twice gives the same Font. Returns null only when no face at
// all can be loaded (no fonts on the machine) or memory runs out. No function
// of the engine throws.
FontPtr OpenFont(const LOGFONTA& request);

// ---- CAD fonts ---------------------------------------------------------------

// The face name (UTF-8, at most 31 bytes) to ask for a CAD drawing's text
// style with: `file` is the style's font file ("arial.ttf", "romans.shx",
// "txt"), `family` the family the style names beside it (may be empty).
// - a family fontconfig has installed is taken as it stands;
// - the usual Windows TrueType files give their Windows family ("times.ttf"
//   "Times New Roman", "simsun.ttc" "SimSun"), which OpenFont maps to an
//   installed face; other TrueType files are looked for by file name among
//   the installed fonts;
// - shape fonts (.shx, or no extension) draw single strokes: they get a
//   face that looks so (osifont, the ISO 3098 lettering of technical
//   drawings, when installed; else a sans face), "monotxt" a mono face, the
//   Chinese big fonts the face with Chinese glyphs.
// Empty when nothing fits: the caller keeps its default face.
std::string CadFontFamily(const std::string& file, const std::string& family);

}  // namespace platform::text
