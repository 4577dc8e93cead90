// Font engine: fontconfig face lookup, FreeType glyphs and outlines.
#include "platform/text/fontengine.h"

#include <fcntl.h>
#include <ft2build.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/geo/glyphmesh.h"
#include "platform/win/winbase.h"

namespace platform::text {

// ---- Decoding ----------------------------------------------------------------

std::u32string DecodeUtf16(const char16_t* units, int length) {
  std::u32string out;
  if (units == nullptr) return out;
  std::size_t n = 0;
  // A negative length means the text ends at a zero unit; with a length given, zero units inside
  // the text are decoded like the rest.
  if (length < 0) {
    while (units[n] != 0) ++n;
  } else {
    n = static_cast<std::size_t>(length);
  }
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    char32_t u = units[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
      // extra step of i skips the low half already used.
      out.push_back(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u < 0xE000) {
      // A surrogate without its partner, including a high one in the last unit, becomes one
      // replacement character, so decoding goes on after it.
      out.push_back(0xFFFD);
    } else {
      out.push_back(u);
    }
  }
  return out;
}

// Plain ASCII is widened byte by byte; other text goes through GB18030 to UTF-16 and then through
// DecodeUtf16, which joins the pairs that four-byte codes can give.
std::u32string DecodeCp936(const char* bytes, int length) {
  std::u32string out;
  if (bytes == nullptr) return out;
  std::size_t n = length < 0 ? std::strlen(bytes) : static_cast<std::size_t>(length);
  bool ascii = true;
  for (std::size_t i = 0; i < n && ascii; ++i) ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
  // Empty input also ends here, so the conversion below is not asked to convert zero bytes.
  if (ascii) {
    out.assign(bytes, bytes + n);
    return out;
  }
  int units = MultiByteToWideChar(kCodePageGb18030, 0, bytes, static_cast<int>(n), nullptr, 0);
  // The first call only counts the units; a failed conversion gives an empty string.
  if (units <= 0) return out;
  std::u16string wide(static_cast<std::size_t>(units), u'\0');
  MultiByteToWideChar(kCodePageGb18030, 0, bytes, static_cast<int>(n), wide.data(), units);
  return DecodeUtf16(wide.data(), units);
}

namespace {

// ---- Shared state: one lock for FreeType, fontconfig and the caches ----------

// Recursive: a font dropped from the cache under the lock closes its faces.
std::recursive_mutex& EngineLock() {
  // Built on first use, so fonts opened during static initialisation of other units find it ready.
  static std::recursive_mutex m;
  return m;
}

// FreeType is set up once. A failure is kept as null and not tried again, and OpenFace then
// returns null each time.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// A font file mapped once for the whole process; faces are opened on memory.
struct FontFile {
  const FT_Byte* data = nullptr;
  FT_Long size = 0;
};

// Maps a file on the first request and keeps the result for the path, failures included. Map nodes
// do not move, so the returned pointer stays valid as more files are added. The static map has no
// lock of its own: callers hold EngineLock.
const FontFile* MapFile(const std::string& path) {
  static std::map<std::string, FontFile> files;
  auto it = files.find(path);
  if (it != files.end()) return it->second.data != nullptr ? &it->second : nullptr;
  FontFile f;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    // An empty file cannot be mapped, so it is treated like one that does not open.
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
      void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        f.data = static_cast<const FT_Byte*>(p);
        f.size = static_cast<FT_Long>(st.st_size);
      }
    }
    // The mapping outlives the descriptor. Faces read from these bytes as long as they are open,
    // so the mapping must stay in place.
    close(fd);
  }
  auto& slot = files[path];
  slot = f;
  return slot.data != nullptr ? &slot : nullptr;
}

// What MatchFace found: the file, the face's index inside it, and which styles must be imitated
// because the file lacks them. OpenCached stores an empty path to mean that nothing was found.
struct FaceChoice {
  std::string path;
  int index = 0;
  std::string family;
  bool synthBold = false;
  bool synthItalic = false;
};

// A byte of 0x80 or more anywhere in the name is enough; the list is for the Latin spellings,
// compared in lower case. The answer steers the language fontconfig is asked for.
bool IsChineseFaceName(const std::string& utf8) {
  for (unsigned char c : utf8)
    if (c >= 0x80) return true;
  static const char* const kNames[] = {
      "simsun",   "nsimsun",         "simhei",       "fangsong", "kaiti",  "microsoft yahei",
      "dengxian", "fangsong_gb2312", "kaiti_gb2312", "stsong",   "stheiti"};
  std::string lower;
  for (char c : utf8)
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  for (const char* n : kNames)
    if (lower == n) return true;
  return false;
}

// Asks fontconfig for the best scalable face. `family` empty: sans-serif.
bool MatchFace(const std::string& family, bool bold, bool italic, bool chinese, FaceChoice* out) {
  // fontconfig's configuration is released at exit, so that leak checkers
  // see only real leaks.
  static bool initialized = [] {
    if (FcInit() != FcTrue) return false;
    std::atexit([] { FcFini(); });
    return true;
  }();
  // The result of the set-up is kept, so after a failure each later match fails at once.
  if (!initialized) return false;
  FcPattern* pat = FcPatternCreate();
  if (pat == nullptr) return false;
  const std::string name = family.empty() ? std::string("sans-serif") : family;
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  if (chinese) FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  // This is a best match, not an exact one: an unknown family usually yields some other font.
  // Callers that need the very family compare the names, as InstalledFamily does.
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (match == nullptr) return false;
  FcChar8* file = nullptr;
  // The strings belong to the match pattern, so they are copied into out before it is destroyed.
  bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr;
  if (ok) {
    out->path = reinterpret_cast<const char*>(file);
    int index = 0;
    // Picks the face within a collection file; it stays 0 if the pattern has no index.
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    out->index = index;
    FcChar8* fam = nullptr;
    out->family = FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch && fam != nullptr
                      ? reinterpret_cast<const char*>(fam)
                      : name;
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    // Bold is imitated only if the face found is lighter than demibold: asking for bold (200) and
    // getting regular (80) sets it, getting demibold (180) does not.
    out->synthBold = bold && weight < FC_WEIGHT_DEMIBOLD;
    // An oblique face counts as italic, so only an upright one is slanted by shearing.
    out->synthItalic = italic && slant == FC_SLANT_ROMAN;
  }
  FcPatternDestroy(match);
  return ok;
}

// Opens the chosen face on the shared mapping. The caller owns the result and must close it with
// FT_Done_Face, which SizedFace does. Call it with EngineLock held.
FT_Face OpenFace(const FaceChoice& choice) {
  FT_Library lib = Library();
  if (lib == nullptr) return nullptr;
  const FontFile* file = MapFile(choice.path);
  if (file == nullptr) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(lib, file->data, file->size, choice.index, &face) != 0) return nullptr;
  // Sizing, emboldening and outlines all need scalable glyphs, so a bitmap-only face is closed
  // again and refused.
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  return face;
}

// Windows ascent and descent of a face in font units (OS/2 usWin*, else hhea).
void WinAscentDescent(FT_Face face, long* ascent, long* descent) {
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF. The hhea descender is negative below
  // the baseline, hence the sign change in the other branch.
  if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    *ascent = os2->usWinAscent;
    *descent = os2->usWinDescent;
  } else {
    *ascent = face->ascender;
    *descent = -face->descender;
  }
  if (*ascent + *descent <= 0) {
    *ascent = face->units_per_EM * 4 / 5;
    *descent = face->units_per_EM / 5;
  }
}

// Used when the request leaves lfHeight at 0.
constexpr int kDefaultCellHeight = 16;
constexpr long kMaxEmPixels = 16384;
// Glyphs with a larger em, high or wide, are filled from their outlines by
// the caller's rasterizer instead of being cached as bitmaps (a bitmap grows
// with the product of both, and a turned glyph takes the larger on each side).
constexpr long kMaxBitmapEmPixels = 1024;

// The bitmap's coverage pointer refers to this pixels vector, so the two must stay together and
// pixels must not change once the glyph is handed out.
struct CachedGlyph {
  GlyphBitmap bitmap;
  std::vector<std::uint8_t> pixels;
};

// One face at the font's size; the primary face and the fall-back share it.
struct SizedFace {
  // Owned: the destructor closes it.
  FT_Face face = nullptr;
  bool synthBold = false;
  bool synthItalic = false;
  FT_Pos boldStrength = 0;  // 26.6 pixels, total widening

  ~SizedFace() {
    // The last reference to a font may be dropped outside the engine, and closing a face changes
    // state in the shared FreeType library.
    std::lock_guard<std::recursive_mutex> lock(EngineLock());
    if (face != nullptr) FT_Done_Face(face);
  }
};

// One opened font. The constructor fixes the size and metrics; fall-back face, advances and glyphs
// are filled in on demand by const methods, hence the mutable members. The public methods that
// touch them take EngineLock, and the private ones expect it to be held.
class FontImpl final : public Font {
 public:
  FontImpl(const LOGFONTA& request, const FaceChoice& choice, FT_Face face)
      : request_(request), family_(choice.family) {
    // The font takes over the face here and closes it when it is destroyed.
    primary_.face = face;
    primary_.synthBold = choice.synthBold;
    primary_.synthItalic = choice.synthItalic;
    // lfEscapement counts tenths of a degree: 900 gives pi/2, so the matrix becomes xx = 0, xy =
    // -1, yx = 1, yy = 0 in 16.16, a counter-clockwise quarter turn with y pointing up.
    const double angle = request.lfEscapement * M_PI / 1800.0;
    // Whole turns, such as 3600 or -3600, need no transform.
    rotated_ = request.lfEscapement % 3600 != 0;
    rotation_.xx = static_cast<FT_Fixed>(std::lround(std::cos(angle) * 65536.0));
    rotation_.xy = static_cast<FT_Fixed>(std::lround(-std::sin(angle) * 65536.0));
    rotation_.yx = static_cast<FT_Fixed>(std::lround(std::sin(angle) * 65536.0));
    rotation_.yy = rotation_.xx;
    // Comes last because it reads the request and the primary face set above.
    SetupSize();
  }

  const LOGFONTA& Request() const override { return request_; }
  const std::string& FamilyName() const override { return family_; }
  const Metrics& GetMetrics() const override { return metrics_; }

  int Advance(char32_t ch) const override {
    std::lock_guard<std::recursive_mutex> lock(EngineLock());
    return AdvanceLocked(ch);
  }

  // Adds up single advances, without kerning, under one lock for the whole run. The result is held
  // within the int range instead of wrapping; null text measures 0.
  int MeasureText(const char32_t* chars, std::size_t count) const override {
    if (chars == nullptr) return 0;
    std::lock_guard<std::recursive_mutex> lock(EngineLock());
    long sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += AdvanceLocked(chars[i]);
    return static_cast<int>(std::clamp<long>(sum, -0x7FFFFFFF, 0x7FFFFFFF));
  }

  const GlyphBitmap* Glyph(char32_t ch, RenderMode mode) const override {
    // Returned when memory runs out, so the result is never null.
    static const GlyphBitmap kEmpty;
    std::lock_guard<std::recursive_mutex> lock(EngineLock());
    // The two modes hint and render differently, so the same character needs a separate entry in
    // each.
    auto& cache = mode == RenderMode::kMono ? mono_ : gray_;
    auto it = cache.find(ch);
    // Elements of an unordered_map keep their address when it grows, so callers may hold the
    // pointer as long as the font lives.
    if (it != cache.end()) return &it->second.bitmap;
    try {
      // The entry exists before it is drawn. If Rasterize returns early, the empty glyph stays
      // cached and is not tried again.
      CachedGlyph& g = cache[ch];
      Rasterize(ch, mode, &g);
      return &g.bitmap;
    } catch (const std::bad_alloc&) {
      // Removes a half-built entry so that a later call can draw it anew; it does nothing if the
      // insertion itself failed.
      cache.erase(ch);
      return &kEmpty;
    }
  }

  bool Outline(char32_t ch, float deviation, GlyphOutline* out) const override;

  // True when the em is too large, in either direction, for cached glyph bitmaps.
  bool Huge() const { return emPixels_ > kMaxBitmapEmPixels || emXPixels_ > kMaxBitmapEmPixels; }

 private:
  void SetupSize();
  void SizeFace(SizedFace& f) const;
  // The face that has the character (primary, then fall-back) and its index.
  const SizedFace* FaceFor(char32_t ch, FT_UInt* index) const;
  int AdvanceLocked(char32_t ch) const;
  void Rasterize(char32_t ch, RenderMode mode, CachedGlyph* g) const;
  bool OutlineLocked(char32_t ch, float deviation, GlyphOutline* out) const;

  LOGFONTA request_;
  std::string family_;
  Metrics metrics_;
  mutable SizedFace primary_;
  mutable std::unique_ptr<SizedFace> fallback_;
  // Limits the search for a fall-back face to one per font, whether it succeeds or not.
  mutable bool fallbackTried_ = false;
  FT_F26Dot6 emPixels26_ = 0;   // vertical em, 26.6
  FT_F26Dot6 emXPixels26_ = 0;  // horizontal em, 26.6
  long emPixels_ = 0;
  long emXPixels_ = 0;
  bool rotated_ = false;
  FT_Matrix rotation_{};
  // Holds the advance plus one; 0 means not measured yet.
  mutable std::array<int, 128> asciiAdvance_{};
  mutable std::unordered_map<char32_t, int> advances_;
  mutable std::unordered_map<char32_t, CachedGlyph> mono_;
  mutable std::unordered_map<char32_t, CachedGlyph> gray_;
};

void FontImpl::SizeFace(SizedFace& f) const {
  // At 72 dpi a point is a pixel, so the 26.6 values are pixel sizes. Width comes before height in
  // this call.
  FT_Set_Char_Size(f.face, emXPixels26_, emPixels26_, 72, 72);
  // A 24th of the em, but at least half a pixel: a 16-pixel em gives 1024 / 24 = 42, a 10-pixel em
  // gives 26 and is raised to 32.
  f.boldStrength = f.synthBold ? std::max<FT_Pos>(emPixels26_ / 24, 32) : 0;
}

// Turns the requested height and width into the two em sizes, sizes the primary face with them,
// then derives the metrics in pixels. Vertical measures scale with em, horizontal ones with xem.
void FontImpl::SetupSize() {
  FT_Face face = primary_.face;
  long winAscent = 0, winDescent = 0;
  WinAscentDescent(face, &winAscent, &winDescent);
  const double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  long h = request_.lfHeight;
  if (h == 0) h = kDefaultCellHeight;
  double em = 0;
  int ascent = 0, descent = 0;
  // A positive height is the whole cell, ascent plus descent. With 1000 units per em, ascent 900
  // and descent 300, a height of 24 gives em 24 * 1000 / 1200 = 20 and ascent 18.
  if (h > 0) {
    h = std::min(h, kMaxEmPixels);
    em = h * upem / static_cast<double>(winAscent + winDescent);
    ascent =
        static_cast<int>(std::lround(h * winAscent / static_cast<double>(winAscent + winDescent)));
    // Taken as the remainder, so that ascent and descent add up to the requested height exactly;
    // rounding each on its own could miss by a pixel.
    descent = static_cast<int>(h) - ascent;
  } else {
    // A negative height is the em itself: -20 gives em 20, and with the same face ascent 18 and
    // descent 6.
    em = std::min(-static_cast<double>(h), static_cast<double>(kMaxEmPixels));
    ascent = static_cast<int>(std::lround(winAscent * em / upem));
    descent = static_cast<int>(std::lround(winDescent * em / upem));
  }
  // Keeps the em at one pixel or more, however small the requested cell.
  em = std::max(em, 1.0);
  emPixels26_ = static_cast<FT_F26Dot6>(std::lround(em * 64.0));
  emPixels_ = std::lround(em);
  // Natural average width, from OS/2 or from 'x'.
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  double avgUnits = os2 != nullptr && os2->version != 0xFFFF && os2->xAvgCharWidth > 0
                        ? os2->xAvgCharWidth
                        : upem / 2;
  double naturalAvg = avgUnits * em / upem;
  double xem = em;
  if (request_.lfWidth > 0 && naturalAvg > 0) {
    // Stretches the horizontal em until the average width is the one asked for: em 20 with a
    // natural average of 10 and lfWidth 15 gives xem 30. A width of 0 or less keeps the natural
    // proportions.
    xem = em * std::min<double>(request_.lfWidth, kMaxEmPixels) / naturalAvg;
    xem = std::clamp(xem, 1.0, static_cast<double>(kMaxEmPixels) * 4);
  }
  emXPixels26_ = static_cast<FT_F26Dot6>(std::lround(xem * 64.0));
  emXPixels_ = std::lround(xem);
  // Must follow both em assignments, which SizeFace reads.
  SizeFace(primary_);

  metrics_.ascent = std::max(ascent, 1);
  metrics_.descent = std::max(descent, 0);
  // Summed again from the values just limited, so that height always equals ascent plus descent.
  metrics_.height = metrics_.ascent + metrics_.descent;
  metrics_.emPixels = static_cast<int>(emPixels_);
  metrics_.emScaleX = static_cast<float>(xem);
  metrics_.emScaleY = static_cast<float>(em);
  metrics_.outlineOnly = Huge();
  // The part of the cell beyond the em: 24 - 20 = 4. Faces whose cell is smaller than the em get
  // 0.
  metrics_.internalLeading = std::max(0, metrics_.height - metrics_.emPixels);
  // The face's descender is negative, so the bracket is the full extent and the rest is the gap
  // between lines.
  double lineGap = face->height - (face->ascender - face->descender);
  metrics_.externalLeading = std::max(0, static_cast<int>(std::lround(lineGap * em / upem)));
  metrics_.avgCharWidth = request_.lfWidth > 0
                              ? static_cast<int>(std::min<long>(request_.lfWidth, kMaxEmPixels))
                              : std::max(1, static_cast<int>(std::lround(naturalAvg)));
  metrics_.maxCharWidth =
      std::max(metrics_.avgCharWidth,
               static_cast<int>(std::lround((face->bbox.xMax - face->bbox.xMin) * xem / upem)));
  const double thick = face->underline_thickness > 0 ? face->underline_thickness : upem / 20;
  metrics_.underlineThickness = std::max(1, static_cast<int>(std::lround(thick * em / upem)));
  // FreeType gives the middle of the line, negative below the baseline; half the thickness is
  // taken off to reach its top edge. Position -100 of 1000 at em 40 with thickness 2 gives 4 - 1 =
  // 3.
  metrics_.underlineOffset =
      std::max(1, static_cast<int>(std::lround(-face->underline_position * em / upem)) -
                      metrics_.underlineThickness / 2);
  metrics_.strikeoutThickness = metrics_.underlineThickness;
  // Without a usable OS/2 value the line lies 0.26 em up, 5 pixels at em 20. Unlike the underline
  // offset, this one counts upward from the baseline.
  double strike = os2 != nullptr && os2->version != 0xFFFF && os2->yStrikeoutPosition > 0
                      ? os2->yStrikeoutPosition
                      : upem * 0.26;
  metrics_.strikeoutOffset = static_cast<int>(std::lround(strike * em / upem));
}

const SizedFace* FontImpl::FaceFor(char32_t ch, FT_UInt* index) const {
  FT_UInt gi = FT_Get_Char_Index(primary_.face, ch);
  // Control characters stop here even without a glyph, so a line break or tab does not set off the
  // search for a fall-back face.
  if (gi != 0 || ch < 0x20) {
    *index = gi;
    return &primary_;
  }
  if (!fallbackTried_) {
    fallbackTried_ = true;
    FaceChoice choice;
    const bool bold = request_.lfWeight >= 600;
    // The family is a wish: whichever face fontconfig returns for Chinese text is accepted.
    if (MatchFace("WenQuanYi Micro Hei", bold, request_.lfItalic != 0, true, &choice) &&
        choice.path != "") {
      FT_Face face = OpenFace(choice);
      if (face != nullptr) {
        fallback_ = std::make_unique<SizedFace>();
        fallback_->face = face;
        fallback_->synthBold = choice.synthBold;
        fallback_->synthItalic = choice.synthItalic;
        // The fall-back uses the font's em sizes, set in the constructor, so its glyphs match the
        // primary face in scale.
        SizeFace(*fallback_);
      }
    }
  }
  if (fallback_ != nullptr) {
    gi = FT_Get_Char_Index(fallback_->face, ch);
    if (gi != 0) {
      *index = gi;
      return fallback_.get();
    }
  }
  *index = 0;
  // Neither face has the character: index 0 is the primary face's missing-glyph shape, which is
  // measured and drawn like any other.
  return &primary_;
}

int FontImpl::AdvanceLocked(char32_t ch) const {
  // An advance of 7 is stored as 8, so that a measured 0 differs from an entry not filled yet.
  if (ch < 128 && asciiAdvance_[ch] != 0) return asciiAdvance_[ch] - 1;
  auto it = advances_.find(ch);
  if (it != advances_.end()) return it->second;
  FT_UInt gi = 0;
  const SizedFace* f = FaceFor(ch, &gi);
  int adv = 0;
  // A control character without a glyph measures 0; a printable one that is missing takes the
  // width of the missing-glyph shape.
  if (ch >= 0x20 || gi != 0) {
    // Huge ems are placed with unhinted advances; hinting has no meaning there.
    FT_Int32 flags = Huge() ? FT_LOAD_NO_HINTING : FT_LOAD_TARGET_MONO;
    if (FT_Load_Glyph(f->face, gi, flags | FT_LOAD_NO_BITMAP) == 0) {
      // Rounds 26.6 to whole pixels, with the imitated bold included: 448 + 42 + 32 = 522, and 522
      // >> 6 = 8. The escapement plays no part, so this is the distance along the baseline.
      adv = static_cast<int>((f->face->glyph->advance.x + f->boldStrength + 32) >> 6);
    }
  }
  if (ch < 128) {
    asciiAdvance_[ch] = adv + 1;
  } else {
    // Failing to store the value must not lose it, so the exception ends here and the measured
    // advance is still returned.
    try {
      advances_[ch] = adv;
    } catch (const std::bad_alloc&) {
      // Not cached; measured again next time.
    }
  }
  return adv;
}

// Draws one glyph into g as a byte of coverage per pixel. Each early return leaves g empty, which
// Glyph then caches as a glyph with nothing to draw.
void FontImpl::Rasterize(char32_t ch, RenderMode mode, CachedGlyph* g) const {
  if (Huge()) return;  // empty: the caller fills the outline
  FT_UInt gi = 0;
  const SizedFace* f = FaceFor(ch, &gi);
  if (ch < 0x20 && gi == 0) return;
  FT_Int32 flags =
      (mode == RenderMode::kMono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL) | FT_LOAD_NO_BITMAP;
  if (FT_Load_Glyph(f->face, gi, flags) != 0) return;
  FT_GlyphSlot slot = f->face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
  // The order matters: weight and slant are defined for upright text, so both come before the
  // rotation. Shearing a turned glyph would slant it along the wrong axis.
  if (f->synthBold) FT_Outline_Embolden(&slot->outline, f->boldStrength);
  if (f->synthItalic) {
    FT_Matrix shear{0x10000, 0x366A, 0, 0x10000};  // x += 0.2126 y, about 12 degrees
    FT_Outline_Transform(&slot->outline, &shear);
  }
  if (rotated_) FT_Outline_Transform(&slot->outline, &rotation_);
  if (FT_Render_Glyph(slot,
                      mode == RenderMode::kMono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
    return;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.width == 0 || bm.rows == 0) return;
  const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
  g->pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    // Source rows may be padded, and pitch may be negative for a bitmap stored bottom-up, so the
    // offset is computed as a signed value. The copy is packed, with a pitch equal to the width.
    const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
    std::uint8_t* dst =
        g->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
      // One bit per pixel, highest bit first: x = 10 tests byte 1 with mask 0x80 >> 2 = 0x20. Set
      // bits become 255, so both modes hand out the same format.
      for (int x = 0; x < w; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
    } else {
      std::memcpy(dst, src, static_cast<std::size_t>(w));
    }
  }
  if (std::all_of(g->pixels.begin(), g->pixels.end(), [](std::uint8_t c) { return c == 0; })) {
    g->pixels.clear();  // an empty outline (a space) may render as a blank pixel
    return;
  }
  g->bitmap.width = w;
  g->bitmap.height = h;
  g->bitmap.pitch = w;
  g->bitmap.left = slot->bitmap_left;
  g->bitmap.top = slot->bitmap_top;
  // Set only now that pixels has its final size; resizing it later would leave this pointer
  // dangling.
  g->bitmap.coverage = g->pixels.data();
}

// ---- Outlines ------------------------------------------------------------------

struct Flattener {
  // State carried through the FreeType outline callbacks. Curves are split in font units, and Add
  // scales the points to ems as it stores them.
  std::vector<std::vector<OutlinePoint>>* contours;
  double tolerance;  // font units
  double scale;      // font units to em
  // The current point in font units. The callbacks receive only the control and end points, so
  // each one must record where it ended for the next curve to start from.
  FT_Vector last{};

  void Add(double x, double y) {
    // Needs an open contour. FreeType begins each contour with MoveTo, which adds one.
    auto& c = contours->back();
    OutlinePoint p{static_cast<float>(x * scale), static_cast<float>(y * scale)};
    // Compared after the conversion to float, so that points that become equal do not leave an
    // edge of zero length.
    if (!c.empty() && c.back().x == p.x && c.back().y == p.y) return;
    c.push_back(p);
  }
};

int MoveTo(const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  f->contours->emplace_back();
  f->Add(to->x, to->y);
  f->last = *to;
  // Zero lets the decomposition continue; another value would stop it.
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  f->Add(to->x, to->y);
  f->last = *to;
  return 0;
}

int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  // The flattener hands its points to Add, which scales them; start, control and end points stay
  // in font units like the tolerance.
  ZimGEO::FlattenConic(f->last.x, f->last.y, c->x, c->y, to->x, to->y, f->tolerance,
                       [f](double x, double y) { f->Add(x, y); });
  f->last = *to;
  return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  ZimGEO::FlattenCubic(f->last.x, f->last.y, c1->x, c1->y, c2->x, c2->y, to->x, to->y, f->tolerance,
                       [f](double x, double y) { f->Add(x, y); });
  f->last = *to;
  return 0;
}

// Shoelace formula, positive for counter-clockwise contours with y up: the unit square (0,0),
// (1,0), (1,1), (0,1) gives 1. An empty contour gives 0, as the loop does not run.
double SignedArea(const std::vector<OutlinePoint>& c) {
  double a = 0;
  for (std::size_t i = 0, j = c.size() - 1; i < c.size(); j = i++)
    a += static_cast<double>(c[j].x) * c[i].y - static_cast<double>(c[i].x) * c[j].y;
  return a / 2;
}

bool FontImpl::Outline(char32_t ch, float deviation, GlyphOutline* out) const {
  if (out == nullptr) return false;
  try {
    // Running out of memory midway must not leave a partial shape, so the handler clears the
    // result before reporting failure.
    return OutlineLocked(ch, deviation, out);
  } catch (const std::bad_alloc&) {
    *out = GlyphOutline{};
    return false;
  }
}

bool FontImpl::OutlineLocked(char32_t ch, float deviation, GlyphOutline* out) const {
  *out = GlyphOutline{};
  std::lock_guard<std::recursive_mutex> lock(EngineLock());
  FT_UInt gi = 0;
  // Only the choice of face and style comes from the font. The outline is in ems, independent of
  // the pixel size, and the escapement is not applied.
  const SizedFace* f = FaceFor(ch, &gi);
  FT_Face face = f->face;
  const double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  if (FT_Load_Glyph(face, gi, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
    return false;
  FT_GlyphSlot slot = face->glyph;
  // The same 24th of an em as in SizeFace, but in font units and without the half-pixel minimum:
  // 1000 units give 41.
  FT_Pos bold = f->synthBold ? static_cast<FT_Pos>(upem / 24) : 0;
  out->advance = static_cast<float>((slot->advance.x + bold) / upem);
  // A glyph with no outline still reports its advance.
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return gi != 0;
  if (bold != 0) FT_Outline_Embolden(&slot->outline, bold);
  if (f->synthItalic) {
    FT_Matrix shear{0x10000, 0x366A, 0, 0x10000};
    FT_Outline_Transform(&slot->outline, &shear);
  }
  // Taken once for the whole glyph and before any reversal. TrueType outlines run clockwise on the
  // outside; reversing all contours together keeps the holes opposite to their surroundings.
  const bool trueTypeOrder = FT_Outline_Get_Orientation(&slot->outline) == FT_ORIENTATION_TRUETYPE;
  // The deviation is a fraction of the em: 0.01 at 1000 units per em allows 10 units. Zero or less
  // selects that default.
  Flattener fl{&out->contours, (deviation > 0 ? deviation : 0.01) * upem, 1.0 / upem};
  FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  FT_Outline_Decompose(&slot->outline, &funcs, &fl);
  // Close, clean and orient the contours; the outer ones end up counter-clockwise.
  auto& cs = out->contours;
  for (auto& c : cs) {
    while (c.size() > 1 && c.back().x == c.front().x && c.back().y == c.front().y) c.pop_back();
    // Reversing only changes the direction; the set of points stays the same.
    if (trueTypeOrder) std::reverse(c.begin(), c.end());
  }
  cs.erase(std::remove_if(cs.begin(), cs.end(),
                          [](const std::vector<OutlinePoint>& c) {
                            // Such contours enclose nothing. The size test comes first, so the
                            // area is computed only for three points or more.
                            return c.size() < 3 || SignedArea(c) == 0;
                          }),
           cs.end());
  // Contours left here have at least three points, so reading the first point is valid. A space
  // has none and keeps its default box.
  if (!cs.empty()) {
    float minX = cs[0][0].x, maxX = minX, minY = cs[0][0].y, maxY = minY;
    for (const auto& c : cs)
      for (const auto& p : c) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
      }
    out->blackBoxX = maxX - minX;
    out->blackBoxY = maxY - minY;
    out->originX = minX;
    // The box is anchored at its top left corner; y points up, so the top is the largest y.
    out->originY = maxY;
  }
  // False when the character is missing, even though out then holds the missing-glyph shape.
  return gi != 0;
}

// ---- The font cache --------------------------------------------------------------

// The LOGFONTA bytes with everything after the face name's terminator zeroed.
std::string CacheKey(const LOGFONTA& lf) {
  // Works on a copy. Bytes after the name's terminator may be leftovers, and would give equal
  // requests different keys.
  LOGFONTA k = lf;
  // A name that fills the whole array has no terminator; n is then LF_FACESIZE and nothing is
  // cleared.
  std::size_t n = strnlen(k.lfFaceName, LF_FACESIZE);
  std::memset(k.lfFaceName + n, 0, LF_FACESIZE - n);
  return std::string(reinterpret_cast<const char*>(&k), sizeof k);
}

// A threshold for clearing out, not a hard limit: fonts still in use are kept beyond it.
constexpr std::size_t kCacheSize = 128;

}  // namespace

namespace {

FontPtr OpenCached(const LOGFONTA& request) {
  // Two levels: fonts by the full request, and face choices by family, bold and italic, so that
  // other sizes of a face need no new fontconfig search. Both maps are guarded by the lock below.
  static std::unordered_map<std::string, std::shared_ptr<FontImpl>> cache;
  static std::map<std::string, FaceChoice> choices;
  const std::string key = CacheKey(request);
  std::lock_guard<std::recursive_mutex> lock(EngineLock());
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;

  // The extra byte ends the name even when it fills the whole field.
  char name[LF_FACESIZE + 1] = {};
  std::memcpy(name, request.lfFaceName, LF_FACESIZE);
  const std::string family = Cp936ToUtf8(name);
  const bool bold = request.lfWeight >= 600;
  const bool italic = request.lfItalic != 0;
  const std::string choiceKey = family + (bold ? "|b" : "|") + (italic ? "i" : "");
  auto c = choices.find(choiceKey);
  if (c == choices.end()) {
    FaceChoice choice;
    // A failed search is stored with an empty path, so the same family and style are not looked up
    // again.
    if (!MatchFace(family, bold, italic, IsChineseFaceName(family), &choice)) choice.path.clear();
    c = choices.emplace(choiceKey, choice).first;
  }
  FT_Face face = c->second.path.empty() ? nullptr : OpenFace(c->second);
  if (face == nullptr) return nullptr;
  auto font = std::make_shared<FontImpl>(request, c->second, face);
  // A use count of 1 means only the cache holds the font. The new font is added afterwards, so
  // this pass cannot drop it.
  if (cache.size() >= kCacheSize) {
    // Drop fonts nobody else holds.
    for (auto e = cache.begin(); e != cache.end();)
      e = e->second.use_count() == 1 ? cache.erase(e) : ++e;
  }
  cache.emplace(key, font);
  return font;
}

}  // namespace

namespace {

// The cast keeps bytes of 0x80 and above from reaching tolower as negative values, which it does
// not allow.
std::string Lower(const std::string& s) {
  std::string out;
  for (char c : s) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

// The family fontconfig has installed under this name (case aside), or "".
std::string InstalledFamily(const std::string& family) {
  FaceChoice choice;
  // An empty family would be matched as sans-serif, so it is turned away first.
  if (family.empty() || !MatchFace(family, false, false, false, &choice)) return {};
  return Lower(choice.family) == Lower(family) ? choice.family : std::string();
}

// The family of an installed font file of this name (case aside), or "".
std::string FamilyOfFile(const std::string& name) {
  FaceChoice any;  // fontconfig is set up by the first match
  if (!MatchFace("", false, false, false, &any)) return {};
  // A pattern without properties lists the installed fonts; the object set limits the answer to
  // file and family.
  FcPattern* pat = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_FAMILY, nullptr);
  FcFontSet* set = pat != nullptr && os != nullptr ? FcFontList(nullptr, pat, os) : nullptr;
  std::string found;
  for (int i = 0; set != nullptr && i < set->nfont && found.empty(); ++i) {
    FcChar8* file = nullptr;
    FcChar8* fam = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch) {
      continue;
    }
    std::string path = reinterpret_cast<const char*>(file);
    const std::size_t slash = path.rfind('/');
    // Only the bare file name is compared. The caller passes name already in lower case and
    // without its directory.
    if (Lower(path.substr(slash == std::string::npos ? 0 : slash + 1)) == name) {
      found = reinterpret_cast<const char*>(fam);
    }
  }
  // found is a copy, so it outlives the set that owned the strings.
  if (set != nullptr) FcFontSetDestroy(set);
  if (os != nullptr) FcObjectSetDestroy(os);
  if (pat != nullptr) FcPatternDestroy(pat);
  return found;
}

struct Known {
  const char* stem;
  const char* family;
};
// Read twice by MapCadFont: by family, where the osifont rows are skipped, and by file stem. Stems
// must be in lower case, because the file name is lowered before the comparison.
static const Known kWindows[] = {{"arial", "Arial"},
                                 {"arialbd", "Arial"},
                                 {"ariali", "Arial"},
                                 {"arialbi", "Arial"},
                                 {"arialn", "Arial"},
                                 {"times", "Times New Roman"},
                                 {"timesbd", "Times New Roman"},
                                 {"timesi", "Times New Roman"},
                                 {"cour", "Courier New"},
                                 {"courbd", "Courier New"},
                                 {"simsun", "SimSun"},
                                 {"simhei", "SimHei"},
                                 {"simfang", "FangSong"},
                                 {"simkai", "KaiTi"},
                                 {"msyh", "Microsoft YaHei"},
                                 {"isocpeur", "osifont"},
                                 {"isocp", "osifont"},
                                 {"isoct", "osifont"},
                                 {"isocteur", "osifont"},
                                 {"romans", "osifont"},
                                 {"txt", "osifont"}};
std::string MapCadFont(const std::string& file, const std::string& family) {
  if (std::string f = InstalledFamily(family); !f.empty()) return f;
  // Windows families and Chinese faces: OpenFont knows what stands in.
  if (IsChineseFaceName(family)) return family;
  for (const Known& k : kWindows) {
    if (Lower(family) == Lower(k.family) && std::string(k.family) != "osifont") return k.family;
  }
  std::string name = Lower(file);
  // Accepts both kinds of separator: C:\Fonts\TXT.SHX is reduced to txt.shx, with stem txt and
  // extension shx.
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // Without a dot the whole name is the stem, because substr then runs to the end.
  const std::string stem = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  // A name without an extension is treated as a shape font. These are not looked up as files but
  // replaced by a family chosen from the stem.
  if (ext.empty() || ext == "shx") {
    if (stem.empty()) return {};
    static const char* const kChinese[] = {"gbcbig", "hztxt",  "chineset", "gbenor", "gbeitc",
                                           "hzfs",   "hztxt1", "tssdchn",  "fs64f",  "hzdx"};
    for (const char* c : kChinese) {
      if (stem == c) return "WenQuanYi Micro Hei";
    }
    if (stem == "monotxt") {
      for (const char* m : {"DejaVu Sans Mono", "Liberation Mono"}) {
        if (std::string f = InstalledFamily(m); !f.empty()) return f;
      }
      return "Courier New";
    }
    if (std::string f = InstalledFamily("osifont"); !f.empty()) return f;
    return "Arial";
  }
  for (const Known& k : kWindows) {
    if (stem != k.stem) continue;
    if (std::string(k.family) == "osifont") return InstalledFamily("osifont");
    return k.family;
  }
  if (std::string f = FamilyOfFile(name); !f.empty()) return f;
  // Last attempt: the file's stem may itself be the name of an installed family.
  return InstalledFamily(stem);
}

}  // namespace

std::string CadFontFamily(const std::string& file, const std::string& family) {
  try {
    std::lock_guard<std::recursive_mutex> lock(EngineLock());
    // Remembers results by file and family, empty ones too, because the searches behind them are
    // slow. The lock above guards the map.
    static std::map<std::string, std::string> mapped;
    const std::string key = file + '|' + family;
    auto it = mapped.find(key);
    if (it != mapped.end()) return it->second;
    std::string f = MapCadFont(file, family);
    // The name must fit into lfFaceName with its terminator, so one of LF_FACESIZE bytes or more
    // counts as not found.
    if (f.size() >= LF_FACESIZE) f.clear();
    mapped.emplace(key, f);
    return f;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

// Null means either that no usable face was found or that memory ran out; callers must check for
// it.
FontPtr OpenFont(const LOGFONTA& request) {
  try {
    return OpenCached(request);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace platform::text
