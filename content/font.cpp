/*
 * Keeps the fonts of a scene as a tree, font, angle, width and height, and measures text in them
 * through a memory DC made on first need. AppendFont finds or adds the path for a font block,
 * records it as the current indices and selects a matching GDI font, which Measure then uses.
 * MeasureIn and Proportions select a font of their own for a moment and put the previous one back,
 * so the current selection outlives them. The table owns the DC and the font AppendFont selected.
 * Serialize transfers the tree but neither the current indices nor the measured proportions.
 */
#include "content/font.h"

#include <cstring>

#include "persist/section.h"
#include "persist/serialize.h"
#include "platform/win/winbase.h"
#include "render/render.h"

namespace vorerar {

namespace {

// The fewest bytes a record of each level takes in a scene file.
constexpr unsigned kFontBytes = 60 + 4 + 4;
constexpr unsigned kElementBytes = 4 + 4;

// A linear search by exact equality, which works because equal inputs go through the same
// conversion to float. Returns null when there is no room for a new element.
template <typename Element>
Element* FindOrAdd(zimShowBuffer<Element>& elements, float key, float Element::*field) {
  for (unsigned i = 0; i < elements.count; ++i) {
    if (elements.data[i].*field == key) return &elements.data[i];
  }
  if (!elements.EnsureRoom(1)) return nullptr;
  // The slot was constructed empty by the buffer, or emptied when its
  // previous element went: only the key is set.
  Element& e = elements.data[elements.count++];
  e.*field = key;
  return &e;
}

// The block's width is in tenths: an lfWidth of 25 gives the key 2.5.
float WidthKey(LONG lfWidth) { return static_cast<float>(lfWidth * 0.1); }

}  // namespace

// Height, width and escapement are left out on purpose of the tree: they select elements below a
// font, so blocks that differ in these alone share one record. The face name is compared with
// regard to case.
bool SameFont(const LOGFONTA& a, const LOGFONTA& b) {
  if (a.lfOrientation != b.lfOrientation || a.lfWeight != b.lfWeight || a.lfItalic != b.lfItalic ||
      a.lfUnderline != b.lfUnderline || a.lfStrikeOut != b.lfStrikeOut ||
      a.lfCharSet != b.lfCharSet || a.lfOutPrecision != b.lfOutPrecision ||
      a.lfClipPrecision != b.lfClipPrecision || a.lfQuality != b.lfQuality ||
      a.lfPitchAndFamily != b.lfPitchAndFamily) {
    return false;
  }
  // Face names need not be terminated within their 32 bytes.
  return std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

HeightElement* FindOrAddHeight(zimShowBuffer<HeightElement>& elements, float key) {
  return FindOrAdd(elements, key, &HeightElement::height);
}
WidthElement* FindOrAddWidth(zimShowBuffer<WidthElement>& elements, float key) {
  return FindOrAdd(elements, key, &WidthElement::width);
}
AngleElement* FindOrAddAngle(zimShowBuffer<AngleElement>& elements, float key) {
  return FindOrAdd(elements, key, &AngleElement::angle);
}

// The caller owns the returned font. Height and width come from the arguments, not the block, and
// both angles are passed as 0, so text is measured as if it ran level.
HFONT CreateBlockFont(const LOGFONTA& block, double height, double width) {
  // The extra byte stays zero and ends a name that fills all 32 bytes.
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, block.lfFaceName, LF_FACESIZE);
  WCHAR wide[LF_FACESIZE + 1] = {};
  // If the name cannot be converted it is left empty, and GDI picks a face from the other
  // attributes.
  if (MultiByteToWideChar(TextCodePage(), 0, face, -1, wide, LF_FACESIZE + 1) == 0) wide[0] = 0;
  return CreateFontW(CutToLong(height), CutToLong(width), 0, 0, block.lfWeight, block.lfItalic,
                     block.lfUnderline, block.lfStrikeOut, block.lfCharSet, block.lfOutPrecision,
                     block.lfClipPrecision, block.lfQuality, block.lfPitchAndFamily, wide);
}

// Code page 54936 (GB18030) extends 936 (GBK), which takes its place where the system lacks it.
// The choice is made once and holds for the whole run.
UINT TextCodePage() {
  static const UINT page = IsValidCodePage(54936) ? 54936 : 936;
  return page;
}

// A width of 0 lets GDI use the face's natural width.
HFONT CreateGlyphFont(const LOGFONTA& block) {
  return CreateBlockFont(block, kGlyphCellHeight, 0.0);
}

zimShowFontTable::zimShowFontTable() { fonts.Reserve(128); }

// The DC's original font goes back first, since a font still selected cannot be deleted; the DC
// goes last.
zimShowFontTable::~zimShowFontTable() {
  if (measureDC != nullptr) {
    if (originalFont != nullptr) SelectObject(measureDC, originalFont);
    if (ownFont_ != nullptr) DeleteObject(ownFont_);
    DeleteDC(measureDC);
  }
}

// Null if the DC cannot be created, in which case the next call tries again.
HDC zimShowFontTable::MeasureDC() {
  if (measureDC == nullptr) measureDC = CreateCompatibleDC(nullptr);
  return measureDC;
}

// Takes ownership of the font on every path: it ends up selected and held in ownFont_, or it is
// deleted. A null font leaves the selection as it was.
void zimShowFontTable::SelectObjectOwned(HFONT font) {
  if (font == nullptr || MeasureDC() == nullptr) {
    if (font != nullptr) DeleteObject(font);
    return;
  }
  HGDIOBJ replaced = SelectObject(measureDC, font);
  if (replaced == nullptr) {
    DeleteObject(font);
    return;
  }
  // The first object replaced came with the DC and is kept for the destructor. From then on the
  // object replaced is the table's previous font, which can be deleted now that it is out of the
  // DC.
  if (originalFont == nullptr) {
    originalFont = replaced;
  } else if (replaced == ownFont_) {
    DeleteObject(replaced);
  }
  ownFont_ = font;
}

void zimShowFontTable::SelectFont(const LOGFONTA& block, double height) {
  SelectObjectOwned(CreateBlockFont(block, height, block.lfWidth * 0.1));
}

// Gives the width in the font selected at the moment; length counts bytes. A result of 0 covers
// empty text and failure alike.
LONG zimShowFontTable::Measure(const char* text, int length) {
  SIZE size{0, 0};
  if (text == nullptr || length <= 0 || MeasureDC() == nullptr) return 0;
  if (!GetTextExtentPoint32A(measureDC, text, length, &size)) return 0;
  return size.cx;
}

LONG zimShowFontTable::MeasureIn(const LOGFONTA& block, double height, double width,
                                 const char* text, int length) {
  HFONT font = CreateBlockFont(block, height, width);
  if (font == nullptr || MeasureDC() == nullptr) {
    if (font != nullptr) DeleteObject(font);
    // Without a font of its own the text is measured in the current one, so the result is then for
    // that font's size.
    return Measure(text, length);
  }
  HGDIOBJ kept = SelectObject(measureDC, font);
  LONG cx = Measure(text, length);
  // The previous font must be back before the temporary one is deleted, both for the deletion to
  // work and for ownFont_ to remain the selected font.
  if (kept != nullptr) SelectObject(measureDC, kept);
  DeleteObject(font);
  return cx;
}

// Measured once per font and kept in its record, where an emPerCell of 0 means not measured yet. A
// failed measurement leaves the 0, so a later call tries again. On false the outputs are not
// written.
bool zimShowFontTable::Proportions(ULONG font, float* emPerCell, float* avgWidthPerCell,
                                   float* descentPerCell) {
  if (font >= fonts.count) return false;
  zimShowFont& f = fonts.data[font];
  if (f.emPerCell <= 0.0f && MeasureDC() != nullptr) {
    if (HFONT object = CreateGlyphFont(f.logFont)) {
      HGDIOBJ kept = SelectObject(measureDC, object);
      TEXTMETRICA tm{};
      if (kept != nullptr && GetTextMetricsA(measureDC, &tm) && tm.tmHeight > 0) {
        const double cell = tm.tmHeight;
        // Dividing by the cell height makes the values independent of size: a cell of 100 with an
        // internal leading of 12 gives 0.88, and an average width of 44 gives 0.44.
        f.emPerCell = static_cast<float>((cell - tm.tmInternalLeading) / cell);
        f.avgWidthPerCell = static_cast<float>(tm.tmAveCharWidth / cell);
        f.descentPerCell = static_cast<float>(tm.tmDescent / cell);
      }
      if (kept != nullptr) SelectObject(measureDC, kept);
      DeleteObject(object);
    }
  }
  if (!(f.emPerCell > 0.0f)) return false;
  *emPerCell = f.emPerCell;
  *avgWidthPerCell = f.avgWidthPerCell;
  if (descentPerCell != nullptr) *descentPerCell = f.descentPerCell;
  return true;
}

float zimShowFontTable::WidthStretch(ULONG font, float height, float width, const char* text,
                                     int length, LONG extent) {
  // GDI cuts both to whole units before it stretches the face.
  const double h = CutToLong(height), w = CutToLong(width);
  // With a width of 0 the face keeps its natural proportions, so the stretch is 1; a height that
  // is not positive and an unknown font end the same way.
  if (!(w > 0.0) || !(h > 0.0) || font >= fonts.count) return 1.0f;
  const LONG natural = MeasureIn(fonts.data[font].logFont, height, 0.0, text, length);
  // The measured text decides where it can: an extent of 150 against a natural width of 120 gives
  // 1.25.
  if (natural > 0 && extent > 0) return static_cast<float>(static_cast<double>(extent) / natural);
  float em = 0.0f, avg = 0.0f;
  if (!Proportions(font, &em, &avg) || !(avg > 0.0f)) return 1.0f;
  // Otherwise the asked width is set against the face's average width at this height: width 12,
  // height 20 and an average of 0.4 per cell give 12 / 8 = 1.5.
  return static_cast<float>(w / (h * avg));
}

// The four Current functions build on one another, each checking its index against its own list.
// An index of -1 or past the end at one level therefore gives null there and at all levels below.
zimShowFont* zimShowFontTable::CurrentFont() {
  if (currentFont < 0 || static_cast<ULONG>(currentFont) >= fonts.count) return nullptr;
  return &fonts.data[currentFont];
}

AngleElement* zimShowFontTable::CurrentAngle() {
  zimShowFont* f = CurrentFont();
  if (f == nullptr || currentAngle < 0 || static_cast<ULONG>(currentAngle) >= f->angles.count) {
    return nullptr;
  }
  return &f->angles.data[currentAngle];
}

WidthElement* zimShowFontTable::CurrentWidth() {
  AngleElement* a = CurrentAngle();
  if (a == nullptr || currentWidth < 0 || static_cast<ULONG>(currentWidth) >= a->widths.count) {
    return nullptr;
  }
  return &a->widths.data[currentWidth];
}

HeightElement* zimShowFontTable::CurrentHeight() {
  WidthElement* w = CurrentWidth();
  if (w == nullptr || currentHeight < 0 || static_cast<ULONG>(currentHeight) >= w->heights.count) {
    return nullptr;
  }
  return &w->heights.data[currentHeight];
}

// Adds the levels that are missing, but the font itself must exist. The current indices and the
// selected font are not touched.
HeightElement* zimShowFontTable::Element(LONG font, float angle, float width, float height) {
  if (font < 0 || static_cast<ULONG>(font) >= fonts.count) return nullptr;
  AngleElement* a = FindOrAddAngle(fonts.data[font].angles, angle);
  WidthElement* w = a != nullptr ? FindOrAddWidth(a->widths, width) : nullptr;
  return w != nullptr ? FindOrAddHeight(w->heights, height) : nullptr;
}

// The caller must pass an existing font index; it is not checked here. All three indices are
// cleared first, so when a level has no room, it and those below stay at -1 and CurrentHeight
// returns null.
void zimShowFontTable::ChooseElements(ULONG font, float angle, float width, double height) {
  zimShowFont& f = fonts.data[font];
  currentAngle = currentWidth = currentHeight = -1;
  AngleElement* a = FindOrAddAngle(f.angles, angle);
  if (a == nullptr) return;
  // Kept as an index rather than a pointer, so it still fits if the list is moved to grow.
  currentAngle = static_cast<LONG>(a - f.angles.data);
  WidthElement* w = FindOrAddWidth(a->widths, width);
  if (w == nullptr) return;
  currentWidth = static_cast<LONG>(w - a->widths.data);
  HeightElement* h = FindOrAddHeight(w->heights, static_cast<float>(height));
  if (h != nullptr) currentHeight = static_cast<LONG>(h - w->heights.data);
}

// Returns the font's index, which stays the same for later blocks that SameFont matches, or
// 0xFFFFFFFF when a new record has no room. The angle, width and height named become the current
// ones.
ULONG zimShowFontTable::AppendFont(const LOGFONTA& font, double height) {
  MeasureDC();
  const auto angle = static_cast<float>(font.lfEscapement);
  const float width = WidthKey(font.lfWidth);
  for (ULONG i = 0; i < fonts.count; ++i) {
    if (!SameFont(fonts.data[i].logFont, font)) continue;
    // With the whole current path valid, only the levels that changed are looked up again; a
    // different font or a broken path takes the full search in the other branch.
    if (static_cast<LONG>(i) == currentFont && CurrentHeight() != nullptr) {
      AngleElement* a = CurrentAngle();
      if (a->angle != angle) {
        ChooseElements(i, angle, width, height);
      } else {
        WidthElement* w = CurrentWidth();
        // Compares in the block's tenths: an lfWidth of 25 matches the key 2.5, and likewise an
        // lfHeight of 35 matches a height of 3.5 for the early return.
        if (static_cast<double>(font.lfWidth) != static_cast<double>(w->width) * 10.0) {
          w = FindOrAddWidth(a->widths, width);
          currentWidth = w != nullptr ? static_cast<LONG>(w - a->widths.data) : -1;
        } else if (static_cast<double>(font.lfHeight) ==
                   static_cast<double>(CurrentHeight()->height) * 10.0) {
          return i;  // nothing changes, no font object is made
        }
        HeightElement* h = nullptr;
        // Fetched again because the step above may have moved to another width or found no room
        // for one.
        if (WidthElement* cw = CurrentWidth()) {
          h = FindOrAddHeight(cw->heights, static_cast<float>(height));
          currentHeight = h != nullptr ? static_cast<LONG>(h - cw->heights.data) : -1;
        } else {
          currentHeight = -1;
        }
      }
    } else {
      currentFont = static_cast<LONG>(i);
      ChooseElements(i, angle, width, height);
    }
    // The block passed, not the record's first one: they name the same
    // face, and the width is this block's.
    SelectFont(font, height);
    return i;
  }
  // Checked before anything is changed, so on failure the current font and the selection stay as
  // they were.
  if (!fonts.EnsureRoom(1)) return 0xFFFFFFFFu;
  const ULONG n = fonts.count++;
  zimShowFont& f = fonts.data[n];
  f.logFont = font;
  // The slot may have held a font before, so its lists and measured proportions are emptied rather
  // than taken as new.
  f.angles.Reset();
  f.figures.Reset();
  f.emPerCell = f.avgWidthPerCell = f.descentPerCell = 0.0f;
  SelectFont(f.logFont, height);
  currentFont = static_cast<LONG>(n);
  ChooseElements(n, angle, width, height);
  return n;
}

// The DC and the font selected in it are kept, so text can still be measured after clearing.
void zimShowFontTable::Clear() {
  fonts.Reset();
  currentFont = currentAngle = currentWidth = currentHeight = -1;
}

void zimShowFontTable::Serialize(zimShowSerializeFilter* f) {
  // Loading replaces the table rather than adding to it, and leaves no font current until
  // AppendFont is called.
  if (f->IsLoading() != 0) Clear();
  // Each level's list is reserved with one spare element, as AppendFont
  // grows them.
  section::RecordList(*f, fonts, kFontBytes, "fonts",
                      [](zimShowSerializeFilter& g, zimShowFont& font) {
                        // The order of these transfers is the file's layout, used for saving and
                        // loading alike: the block, then angles with their widths, heights and
                        // texts, then the figures. Changing it would make existing files
                        // unreadable.
                        g.Transfer(&font.logFont, sizeof(LOGFONTA));
                        section::RecordList(
                            g, font.angles, kElementBytes, "font angles",
                            [](zimShowSerializeFilter& ga, AngleElement& angle) {
                              ga.Item(angle.angle);
                              section::RecordList(
                                  ga, angle.widths, kElementBytes, "font widths",
                                  [](zimShowSerializeFilter& gw, WidthElement& width) {
                                    gw.Item(width.width);
                                    section::RecordList(
                                        gw, width.heights, kElementBytes, "font heights",
                                        [](zimShowSerializeFilter& gh, HeightElement& e) {
                                          gh.Item(e.height);
                                          section::ItemList(gh, e.texts, "font texts", 1);
                                        },
                                        1);
                                  },
                                  1);
                            },
                            1);
                        section::ItemList(g, font.figures, "font figures", 1);
                      });
}

}  // namespace vorerar
