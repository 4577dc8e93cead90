// Fonts of texts. A font record is one typeface (its LOGFONTA) and the root
// of a three-level table of the (escapement, width, height) combinations
// used with it; each leaf lists the texts laid out with exactly that
// combination, so that a screen renderer selects one GDI font per leaf.
//
// zimShowFontTable is the font part of whoever keeps texts (the text
// container, the overlay sets): the records, the memory device context texts
// are measured and their glyph meshes built in, and the font and elements
// chosen by the last AppendFont, which the next text is laid out with.
//
// Memory: records and their trees live in the window's pool; they go with
// Clear (and the pool) only.
#pragma once

#include "platform/gdi/wingdi.h"
#include "platform/win/windef.h"
#include "store/buffer.h"

namespace vorerar {

class zimShowSerializeFilter;

struct HeightElement {
  float height = 0.0f;  // the height argument of AppendFont
  // Screen vectors of the last layout: one text height across the baseline,
  // and the unit vector along it.
  float up[2] = {0.0f, 0.0f};
  float baseline[2] = {0.0f, 0.0f};
  zimShowBuffer<ULONG> texts;  // in creation order
};

struct WidthElement {
  float width = 0.0f;  // lfWidth x 0.1
  zimShowBuffer<HeightElement> heights;
};

struct AngleElement {
  float angle = 0.0f;  // lfEscapement, tenths of a degree
  zimShowBuffer<WidthElement> widths;
};

// The font block leads the record: renderers read the first 60 bytes of a
// record as its LOGFONTA.
struct zimShowFont {
  LOGFONTA logFont{};
  zimShowBuffer<AngleElement> angles;
  zimShowBuffer<ULONG> figures;  // glyph figures built with this font, in creation order
  // Proportions of the face at its natural width, as parts of its cell
  // height (measured on first need, never stored; 0 until then).
  float emPerCell = 0.0f;
  float avgWidthPerCell = 0.0f;
  float descentPerCell = 0.0f;
};
static_assert(sizeof(LOGFONTA) == 60);

// Whether two blocks name the same font: every field but lfHeight, lfWidth
// and lfEscapement, the face name compared case-sensitively.
bool SameFont(const LOGFONTA& a, const LOGFONTA& b);

// The element of `key` in `elements`, appended with empty inner buffers when
// there is none (keys compare exactly). Null when no room can be had.
HeightElement* FindOrAddHeight(zimShowBuffer<HeightElement>& elements, float key);
WidthElement* FindOrAddWidth(zimShowBuffer<WidthElement>& elements, float key);
AngleElement* FindOrAddAngle(zimShowBuffer<AngleElement>& elements, float key);

// Calls f(font index, angle, width, height element) for every leaf of every
// font, in order.
template <typename F>
void ForEachHeightElement(zimShowBuffer<zimShowFont>& fonts, F f) {
  for (unsigned i = 0; i < fonts.count; ++i) {
    zimShowFont& font = fonts.data[i];
    for (unsigned a = 0; a < font.angles.count; ++a) {
      AngleElement& angle = font.angles.data[a];
      for (unsigned w = 0; w < angle.widths.count; ++w) {
        WidthElement& width = angle.widths.data[w];
        for (unsigned h = 0; h < width.heights.count; ++h) {
          f(i, angle, width, width.heights.data[h]);
        }
      }
    }
  }
}

class zimShowFontTable {
 public:
  zimShowFontTable();
  // Gives the measuring DC its own font back and deletes it.
  ~zimShowFontTable();
  zimShowFontTable(const zimShowFontTable&) = delete;
  zimShowFontTable& operator=(const zimShowFontTable&) = delete;

  // Chooses or adds the font of `font` and the elements of its escapement,
  // width and `height`; they become current. Returns the font's index,
  // 0xFFFFFFFF when no record can be had.
  ULONG AppendFont(const LOGFONTA& font, double height);

  // The measuring device context, created on first need (null when none
  // can be had).
  HDC MeasureDC();
  // Makes the font object of `block` at `height` (cut to whole units) and
  // lfWidth x 0.1, upright, and selects it into the measuring DC.
  void SelectFont(const LOGFONTA& block, double height);
  // The width of a text in the font selected last: cx of
  // GetTextExtentPoint32A; 0 when it cannot be measured.
  LONG Measure(const char* text, int length);
  // The same, in the font object of `block` at `height` and `width` made for
  // this one measurement; the selected font stays.
  LONG MeasureIn(const LOGFONTA& block, double height, double width, const char* text, int length);

  // The em, the average character width and the descent of font `font` at
  // its natural width, as parts of its cell height (measured once in its
  // glyph font); false when the index is out of range or the face cannot be
  // measured.
  bool Proportions(ULONG font, float* emPerCell, float* avgWidthPerCell,
                   float* descentPerCell = nullptr);
  // How much wider than natural a text of font `font` at `height` with the
  // layout width `width` (lfWidth x 0.1; 0 natural) is: its measure
  // `extent` over its measure at natural width, as GDI rounds both (1 for
  // natural; the faces' average widths when the text measures nothing).
  float WidthStretch(ULONG font, float height, float width, const char* text, int length,
                     LONG extent);

  // The chosen font and its elements; null when none is chosen.
  zimShowFont* CurrentFont();
  HeightElement* CurrentHeight();
  AngleElement* CurrentAngle();
  WidthElement* CurrentWidth();
  // The leaf of (angle, width, height) in font `font`, added when missing;
  // null for a font index out of range or no room.
  HeightElement* Element(LONG font, float angle, float width, float height);

  // Removes every font with its tree; no font is chosen afterwards, so the
  // next AppendFont makes a font object again. The DC stays.
  void Clear();

  // The fonts of a scene-file section. Loading replaces the fonts and
  // leaves none chosen; the text and figure indices they list are checked
  // by the text container once its whole section is read.
  void Serialize(zimShowSerializeFilter* f);

  zimShowBuffer<zimShowFont> fonts;
  HDC measureDC = nullptr;
  HGDIOBJ originalFont = nullptr;  // the DC's own font, given back at the end
  LONG currentFont = -1;
  // Positions of the current elements in their buffers (positions stay
  // valid when buffers grow, where pointers would not).
  LONG currentAngle = -1;
  LONG currentWidth = -1;
  LONG currentHeight = -1;

 private:
  // Selects `font` into the DC: the object it replaces is kept as the DC's
  // own the first time and deleted afterwards.
  void SelectObjectOwned(HFONT font);
  void ChooseElements(ULONG font, float angle, float width, double height);
  HFONT ownFont_ = nullptr;
};

// The code page of the library's strings (texts, face names): GB18030
// (54936), which reads every code page 936 string as code page 936 does and
// holds all of Unicode; on a system without it (Wine) code page 936 itself,
// so that the strings of code page 936 still read right.
UINT TextCodePage();

// The font object for a block at a height and width (both cut to whole
// units), upright, its face name converted from GB18030 (which reads code
// page 936 as it stands).
HFONT CreateBlockFont(const LOGFONTA& block, double height, double width);

// Glyph figures are built in this font object of a block: a large cell
// height, for exact proportions, at the natural width. Figures are shared by
// every height and width of a font; each text stretches them to its own.
constexpr double kGlyphCellHeight = 1000.0;
HFONT CreateGlyphFont(const LOGFONTA& block);

}  // namespace vorerar
