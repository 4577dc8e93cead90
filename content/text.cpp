/*
 * Keeps a set of texts with their fonts, dirs and glyph meshes, and draws them for the view and
 * for picking. CreateText and CopyText record a text, and AppendText lists it in the current dir,
 * without which it is not drawn. SetupRenderData then builds pending meshes, uploads them and, on
 * renderers that are not Direct3D, lays the texts out at screen points. Render and RenderPick draw
 * from those results, so setup has to come first. Texts, vertices and figures refer to one another
 * by index, so entries keep their places until ClearBufofData drops them together.
 */
#include "content/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "content/screentexts.h"
#include "controller/devicerecord.h"
#include "controller/settings.h"
#include "render/pickcolor.h"
#include "store/mempool.h"

namespace vorerar {

namespace {

// The largest height a font's texts are made in.
float TallestHeight(const zimShowFont& font) {
  float tallest = 0.0f;
  for (unsigned a = 0; a < font.angles.count; ++a) {
    const AngleElement& angle = font.angles.data[a];
    for (unsigned w = 0; w < angle.widths.count; ++w) {
      const WidthElement& width = angle.widths.data[w];
      for (unsigned h = 0; h < width.heights.count; ++h) {
        tallest = std::max(tallest, width.heights.data[h].height);
      }
    }
  }
  return tallest;
}

constexpr ULONG kNone = 0xFFFFFFFFu;

// The state of a member of a dir that is shown again, and of one whose dir
// is hidden. A text hidden with its dir stays hidden however often the dir
// is hidden again.
LONG StateShown(LONG s) {
  // Showing undoes hiding: a kTextShown text becomes kTextShownDirHidden in StateHidden and comes
  // back as kTextShown here, while a kTextHidden one goes through kTextHiddenDirHidden and stays
  // hidden. Other states pass unchanged.
  if (s == kTextShownDirHidden) return kTextShown;
  if (s == kTextHiddenDirHidden) return kTextHidden;
  return s;
}
LONG StateHidden(LONG s) {
  if (s == kTextHiddenDirHidden) return s;
  return s != 0 ? kTextShownDirHidden : kTextHiddenDirHidden;
}
// The callers take 3 and -3 as the two dir-hidden states, so a true result means the text's own
// shown or hidden state is being remembered behind its dir's.
bool MagnitudeThree(LONG s) { return s == 3 || s == -3; }

// The device the glyph meshes are built with, when the renderer has one.
zimShowDeviceRecord* GlyphRecord(zimShowRender* r) {
  // A record may lack its device, so both are tested; the callers take null as a sign that no mesh
  // can be built now.
  if (r == nullptr || r->device == nullptr || r->device->device == nullptr) return nullptr;
  return r->device;
}

}  // namespace

zimShowTextBufferContainer::zimShowTextBufferContainer() {
  vertices.Reserve(256);
  screenVertices.Reserve(256);
  textRecords.Reserve(128);
}

zimShowTextBufferContainer::~zimShowTextBufferContainer() {
  ClearDirs();
  ClearBufofData();
}

// The record lives in a pool block and must go back through PoolFree with the same size, as
// FreeRecords does; delete would not match it. Null when the pool gives no block.
zimShowTextData* zimShowTextBufferContainer::NewRecord() {
  void* block = PoolAlloc(sizeof(zimShowTextData));
  return block != nullptr ? ::new (block) zimShowTextData() : nullptr;
}

void zimShowTextBufferContainer::FreeRecords() {
  for (unsigned i = 0; i < textRecords.count; ++i) {
    if (textRecords.data[i] != nullptr) PoolFree(textRecords.data[i], sizeof(zimShowTextData));
    textRecords.data[i] = nullptr;
  }
  textRecords.Reset();
}

bool zimShowTextBufferContainer::HasPoints(const zimShowTextData& t, ULONG pointCount) const {
  return t.positionIndex >= 0 && t.anchorIndex >= 0 &&
         static_cast<ULONG>(t.positionIndex) < pointCount &&
         static_cast<ULONG>(t.anchorIndex) < pointCount;
}

// ---- fonts and text colours ----------------------------------------------------------------

ULONG zimShowTextBufferContainer::AppendFont(const LOGFONTA* font, double height) {
  if (font == nullptr) return kNone;
  return fontTable.AppendFont(*font, height);
}

ULONG zimShowTextBufferContainer::CreateTextColor(const USHORT* color, USHORT viewFilter) {
  zimShowTextColor c;
  // The first dir made, index 0, is the highlight dir: AppendText only marks its members, and
  // ClearDir(0) takes the marks off again. After ClearDirs the next dir made takes this role.
  c.highlight = textColors.empty() ? 1 : 0;
  c.viewFilter = viewFilter;
  if (color != nullptr) c.color = zimShowColor{color[0], color[1], color[2]};
  textColors.push_back(c);
  currentTextColor = static_cast<LONG>(textColors.size() - 1);
  return static_cast<ULONG>(currentTextColor);
}

void zimShowTextBufferContainer::ModifyTextColor(ULONG textColor, const USHORT* color,
                                                 USHORT viewFilter) {
  // Screen texts carry the colour and view filter that AppendText copied into them, so members
  // keep those; RenderGlyphs reads the dir itself and uses the new ones at its next pass.
  if (textColor >= textColors.size()) return;
  zimShowTextColor& c = textColors[textColor];
  c.material = D3DMATERIAL9{};
  if (color != nullptr) c.color = zimShowColor{color[0], color[1], color[2]};
  c.viewFilter = viewFilter;
}

void zimShowTextBufferContainer::AppendTextColor(ULONG textColor) {
  if (textColor < textColors.size()) currentTextColor = static_cast<LONG>(textColor);
}

// ---- texts ---------------------------------------------------------------------------------

ULONG zimShowTextBufferContainer::CreateText(LONG id, const char* text, const double* position,
                                             USHORT align, ULONG font, const double* anchor,
                                             const double* matrix, USHORT textType) {
  // A text is laid out in the font, angle, width and height chosen last;
  // before any is chosen there is nothing to lay it out with, and the text
  // is refused rather than kept where nothing would ever draw it.
  if (fontTable.CurrentHeight() == nullptr) return kNone;
  // A font argument that names no font is refused, as the overlay sets do:
  // what is stored is what the host passed.
  if (font >= fontTable.fonts.count) return kNone;
  const ULONG fontIndex = font;
  // The index grows its table here, before AddText changes the stores, so the later insertion in
  // IndexFigure needs no rehash.
  figureIndex_.reserve(figureIndex_.size() + 1);
  zimShowDeviceRecord* record = GlyphRecord(renderer);
  bool addedFigure = false;
  const ULONG index = AddText(
      zimShowTextStore{fontTable, vertices, textRecords, figureRecords, meshVertices, meshIndices},
      zimShowTextRequest{id, text, position, anchor, matrix, align, fontIndex, textType},
      [&](const WCHAR* wide, int count) { return FindEqualFigure(fontIndex, wide, count); },
      kMaxGlyphVertices, record, &addedFigure);
  if (index == kNone) return kNone;
  // Without a device the glyphs are built at the next setup.
  if (textType != 1 && record == nullptr) meshesPending = 1;
  if (addedFigure) IndexFigure(fontIndex, static_cast<ULONG>(textRecords.data[index]->figure));
  // A figure built at a smaller camera scale lowers glyphScale_: 4 followed by 1.5 leaves 1.5.
  // RefineGlyphs then measures a zoom from the lower scale.
  if (addedFigure && record != nullptr) {
    const double scale = record->camera.scale;
    glyphScale_ = glyphScale_ > 0.0 ? std::min(glyphScale_, scale) : scale;
  }
  return index;
}

ULONG zimShowTextBufferContainer::CopyText(LONG id, ULONG source, double angleStep,
                                           double heightFactor, const double* offset,
                                           const double* matrix) {
  zimShowTextData* src = Text(source);
  if (src == nullptr) return kNone;
  // Without an offset nothing is copied: the source text itself takes the new id and its pick
  // colour, and its own index comes back.
  if (offset == nullptr) {
    src->id = id;
    src->pickColor = PickColorOf(id);
    return source;
  }
  if (src->font < 0 || static_cast<ULONG>(src->font) >= fontTable.fonts.count ||
      !HasPoints(*src, vertices.count)) {
    return kNone;
  }
  const auto height = static_cast<float>(src->height * heightFactor);
  const float width = src->width;
  const auto angle = static_cast<float>(src->angle + angleStep);
  HeightElement* leaf = fontTable.Element(src->font, angle, width, height);
  // All room is secured from here to NewRecord, before any count changes, so a failed copy leaves
  // no vertices without a text and no list entry without a record.
  if (leaf == nullptr || !vertices.EnsureRoom(2) || !leaf->texts.EnsureRoom(1)) return kNone;
  if (textRecords.count == textRecords.capacity) {
    // A table below 64 entries goes to 128, a larger one doubles, as from 128 to 256. Only the
    // pointers move while the records stay in their pool blocks, so src stays valid. An unchanged
    // capacity afterwards means the table could not grow.
    textRecords.Resize(textRecords.capacity < 64 ? 128 : 2 * textRecords.capacity);
    if (textRecords.count == textRecords.capacity) return kNone;
  }
  zimShowTextData* t = NewRecord();
  if (t == nullptr) return kNone;

  const zimShowVertex3d shift = FromHostPoint(offset);
  const zimShowVertex3d p = vertices.data[src->positionIndex];
  const zimShowVertex3d q = vertices.data[src->anchorIndex];
  const ULONG n = vertices.count;
  vertices.data[n] = zimShowVertex3d{p.x + shift.x, p.y + shift.y, p.z + shift.z};
  vertices.data[n + 1] = zimShowVertex3d{q.x + shift.x, q.y + shift.y, q.z + shift.z};
  vertices.count = n + 2;
  std::memcpy(t->chars, src->chars, sizeof t->chars);
  t->length = src->length;
  t->align = src->align;
  t->color = src->color;
  t->font = src->font;
  t->figure = src->figure;
  t->showState = kTextShown;
  t->id = id;
  t->pickColor = PickColorOf(id);
  t->textType = 0;
  t->positionIndex = static_cast<LONG>(n);
  t->anchorIndex = static_cast<LONG>(n + 1);
  // The source's placement without its text-scale compensation, which
  // ApplyTextScale gives the copy of its own.
  t->localMatrix = src->localMatrix;
  if (matrix != nullptr) {
    t->localMatrix =
        D3DXMATRIX(t->localMatrix) * D3DXMATRIX(zimShowRender::ConvertHostMatrix(matrix));
  }
  // Measured in the font the copy is laid out in; the font chosen for the
  // next text stays selected.
  t->extent = fontTable.MeasureIn(fontTable.fonts.data[t->font].logFont, height, width, t->chars,
                                  t->length);
  t->height = height;
  t->width = width;
  t->angle = angle;
  ApplyTextScale(*t, vertices.data[n], vertices.data[n + 1], Settings().textScale);

  const ULONG index = textRecords.count;
  textRecords.data[textRecords.count++] = t;
  // The element's list is what layout and drawing walk; AppendText must still put the copy in a
  // dir before it is drawn.
  leaf->texts.data[leaf->texts.count++] = index;
  return index;
}

void zimShowTextBufferContainer::AppendText(ULONG text) {
  zimShowTextData* t = Text(text);
  if (t == nullptr || currentTextColor < 0 ||
      static_cast<std::size_t>(currentTextColor) >= textColors.size()) {
    return;
  }
  zimShowTextColor& c = textColors[static_cast<std::size_t>(currentTextColor)];
  // The highlight dir leaves the text's colour, view filter and show state alone and only marks
  // it; another dir hands its own over. The text is not taken out of dirs it is already in.
  if (c.highlight == 1) {
    t->highlighted = 1;
  } else {
    t->viewFilter = c.viewFilter;
    t->color = c.color;
    t->screenCoord = c.screenCoord;
    t->highlighted = 0;
    if (t->showState != kTextLockedHidden) {
      t->showState = c.visible != 0 ? StateShown(t->showState) : StateHidden(t->showState);
    }
  }
  c.members.push_back(text);
}

void zimShowTextBufferContainer::ShowText(ULONG text, int show) {
  zimShowTextData* t = Text(text);
  if (t == nullptr) return;
  LONG& s = t->showState;
  // The text gives up its normal drawing and is drawn highlighted instead: DrawScreenTexts lets a
  // highlighted text through whatever its show state, and RenderGlyphs draws hidden members of the
  // highlight dir.
  if (show == 2) {
    t->highlighted = 1;
    if (s != kTextLockedHidden) s = MagnitudeThree(s) ? kTextHiddenDirHidden : kTextHidden;
    return;
  }
  t->highlighted = 0;
  // 102 and 101 are handled before the lock is tested, so they are the codes that free a
  // kTextLockedHidden text.
  if (show == 102) {
    s = kTextShown;
  } else if (show == 101) {
    s = kTextHidden;
  } else if (s == kTextLockedHidden) {
    // stays locked
  } else if (show == 3) {
    s = StateHidden(s);
  } else if (show == -3) {
    s = StateShown(s);
  } else if (MagnitudeThree(s)) {
    // While its dir is hidden the text only remembers the wish: a kTextShownDirHidden text given 0
    // becomes kTextHiddenDirHidden, and -3 later turns it into kTextHidden.
    s = show != 0 ? kTextShownDirHidden : kTextHiddenDirHidden;
  } else {
    s = show;
  }
}

LONG zimShowTextBufferContainer::GetTextLength(ULONG text) {
  zimShowTextData* t = Text(text);
  return t != nullptr ? t->extent : 0;
}

float* zimShowTextBufferContainer::GetTextMatrix(ULONG text) {
  zimShowTextData* t = Text(text);
  if (t == nullptr || t->textType == 1) return nullptr;
  return &t->worldMatrix.m[0][0];
}

void zimShowTextBufferContainer::ApplyTextScaleToAll() {
  if (vertices.count == 0) return;
  const float s = Settings().textScale;
  for (ULONG i = 0; i < textRecords.count; ++i) {
    zimShowTextData* t = textRecords.data[i];
    if (t == nullptr || !HasPoints(*t, vertices.count)) continue;
    ApplyTextScale(*t, vertices.data[t->positionIndex], vertices.data[t->anchorIndex], s);
  }
  // The screen layout depends on the text scale too, so it is redone here. In the middle of a zoom
  // or pan this unforced call may project just the texts near the view again.
  if (renderer != nullptr && renderer->IsDirect3D() == 0) UpdateScreenCoord(0);
}

// ---- glyph meshes --------------------------------------------------------------------------

std::uint64_t zimShowTextBufferContainer::FigureKey(ULONG font, const WCHAR* wide, int count) {
  // A hash in the manner of FNV-1a, taken over whole WCHAR units. The font goes into the start
  // value, and as each step is reversible, equal strings of two fonts always get different keys.
  std::uint64_t h = 14695981039346656037ull ^ font;
  for (int i = 0; i < count; ++i) h = (h ^ wide[i]) * 1099511628211ull;
  return h;
}

LONG zimShowTextBufferContainer::FindEqualFigure(ULONG font, const WCHAR* wide, int count) const {
  auto it = figureIndex_.find(FigureKey(font, wide, count));
  if (it == figureIndex_.end()) return -1;
  // The most recent equal figure of the font, as a search of its list from
  // the last entry back would find it.
  for (auto k = it->second.rbegin(); k != it->second.rend(); ++k) {
    const zimShowTextFigure& f = figureRecords[*k];
    if (f.charCount == count && std::memcmp(f.wideChars.data(), wide,
                                            static_cast<std::size_t>(count) * sizeof(WCHAR)) == 0) {
      return static_cast<LONG>(*k);
    }
  }
  return -1;
}

void zimShowTextBufferContainer::IndexFigure(ULONG font, ULONG figure) {
  const zimShowTextFigure& f = figureRecords[figure];
  const auto* units = reinterpret_cast<const WCHAR*>(f.wideChars.data());
  figureIndex_[FigureKey(font, units, f.charCount)].push_back(figure);
}

void zimShowTextBufferContainer::RebuildFigureIndex() {
  // Walks each font's figures in list order, so a later figure ends up behind an earlier equal
  // one, and FindEqualFigure looks from the back. Numbers beyond figureRecords are skipped.
  figureIndex_.clear();
  for (ULONG i = 0; i < fontTable.fonts.count; ++i) {
    const zimShowFont& font = fontTable.fonts.data[i];
    for (unsigned k = 0; k < font.figures.count; ++k) {
      if (font.figures.data[k] < figureRecords.size()) IndexFigure(i, font.figures.data[k]);
    }
  }
}

void zimShowTextBufferContainer::RebuildGeometry() {
  // The buffers are emptied and the figures' ranges zeroed before the device is looked for.
  // Without one, UploadedFigure then rejects the figures, and no old range is drawn against new
  // buffer contents.
  meshVertices.count = 0;
  meshIndices.count = 0;
  lineIndices.count = 0;
  for (zimShowTextFigure& f : figureRecords) {
    f.baseVertex = f.startIndex = 0;
    f.meshVertexCount = f.indexCount = 0;
  }
  zimShowDeviceRecord* record = GlyphRecord(renderer);
  if (record == nullptr || fontTable.MeasureDC() == nullptr) return;
  glyphScale_ = record->camera.scale;
  // A figure listed by several fonts is built once, by the first, in that
  // font's glyph font and for the largest height it is used at.
  std::vector<char> built(figureRecords.size(), 0);
  for (ULONG i = 0; i < fontTable.fonts.count; ++i) {
    zimShowFont& font = fontTable.fonts.data[i];
    const float tallest = TallestHeight(font);
    for (unsigned k = 0; k < font.figures.count; ++k) {
      const ULONG index = font.figures.data[k];
      if (index < figureRecords.size() && built[index] == 0) {
        built[index] = 1;
        BuildFigureInFont(figureRecords[index], record, fontTable, i, tallest, meshVertices,
                          meshIndices);
      }
    }
  }
}

float zimShowTextBufferContainer::TallestText() const {
  // The least of the fonts' tallest heights: figures are built for their
  // font's tallest, and the font with the smallest gains most.
  float least = 0.0f;
  for (ULONG i = 0; i < fontTable.fonts.count; ++i) {
    const zimShowFont& font = fontTable.fonts.data[i];
    const float tallest = TallestHeight(font);
    // Fonts whose tallest heights are 2.5, 10 and 0 give 2.5: a font with no height is passed
    // over, and 0 comes back only when no font has one.
    if (tallest > 0.0f && (least == 0.0f || tallest < least)) least = tallest;
  }
  return least;
}

void zimShowTextBufferContainer::RefineGlyphs() {
  zimShowDeviceRecord* record = GlyphRecord(renderer);
  if (record == nullptr || renderer->IsDirect3D() == 0 || figureRecords.empty() ||
      !(glyphScale_ > 0.0)) {
    return;
  }
  const double scale = record->camera.scale;
  // Small zooms are ignored: with glyphScale_ at 1.5 the camera scale has to pass 3 before the
  // deviations are compared at all.
  if (!(scale > 2.0 * glyphScale_)) return;
  // Whether the tallest text would be flattened finer now.
  const double em = TallestText() * Settings().textScale;
  // A rebuild is made only if the deviation falls below three quarters of the old one: from 0.4
  // the limit is 0.3, so 0.25 rebuilds and 0.35 does not. In the second case the new scale becomes
  // the base, and the next comparison waits until the scale has more than doubled again.
  if (GlyphDeviation(record, em * scale) < 0.75f * GlyphDeviation(record, em * glyphScale_)) {
    RebuildTextMeshes();
  } else {
    glyphScale_ = scale;
  }
}

int zimShowTextBufferContainer::UploadGlyphs(bool requireIndices) {
  // Cleared first, so that after a failed vertex or triangle upload UploadedFigure accepts
  // nothing. A rebuild passes requireIndices, which makes having no glyphs a failure; setup passes
  // false, and a container without glyphs succeeds.
  uploadedVertices = uploadedIndices = 0;
  if (renderer == nullptr) return E_FAIL;
  if (meshVertices.count != 0) {
    if (renderer->SetTextVertices(meshVertices.data, static_cast<int>(meshVertices.count)) < 0) {
      return E_FAIL;
    }
    uploadedVertices = meshVertices.count;
  } else if (requireIndices) {
    return E_FAIL;
  }
  if (meshIndices.count != 0) {
    if (renderer->SetTextIndices(meshIndices.data, static_cast<int>(meshIndices.count)) < 0) {
      return E_FAIL;
    }
    uploadedIndices = meshIndices.count;
    if (requireIndices) return 1;
  } else if (requireIndices && lineIndices.count == 0) {
    return E_FAIL;
  }
  if (lineIndices.count != 0 &&
      renderer->SetTextLineIndices(lineIndices.data, static_cast<int>(lineIndices.count)) < 0) {
    return E_FAIL;
  }
  return 1;
}

int zimShowTextBufferContainer::RebuildTextMeshes() {
  RebuildGeometry();
  if (GlyphRecord(renderer) != nullptr) meshesPending = 0;
  return UploadGlyphs(true);
}

// ---- dirs ----------------------------------------------------------------------------------

int zimShowTextBufferContainer::DirEmpty() { return textColors.empty() ? 1 : 0; }

int zimShowTextBufferContainer::ClearDir(LONG dir) {
  if (dir < 0 || static_cast<std::size_t>(dir) >= textColors.size()) return 0;
  zimShowTextColor& c = textColors[static_cast<std::size_t>(dir)];
  // Only the highlight dir changes its members: they lose the mark and return to a shown state,
  // still behind a hidden dir if they were, which undoes code 2 of ShowText. Members of other dirs
  // keep their state.
  if (dir == 0) {
    for (ULONG k : c.members) {
      zimShowTextData* t = Text(k);
      if (t == nullptr) continue;
      t->highlighted = 0;
      if (t->showState != kTextLockedHidden) {
        t->showState = MagnitudeThree(t->showState) ? kTextShownDirHidden : kTextShown;
      }
    }
  }
  c.members.clear();
  c.members.shrink_to_fit();
  c.renderWireStart = c.renderWireCount = c.renderTriangleStart = c.renderTriangleCount = 0;
  return 0;
}

void zimShowTextBufferContainer::ShowDir(LONG dir, int show) {
  if (dir < 0 || static_cast<std::size_t>(dir) >= textColors.size()) return;
  zimShowTextColor& c = textColors[static_cast<std::size_t>(dir)];
  // On false the show states stay as they are and the members just take over the dir's noPick,
  // which RenderPick reads from each text in its screen pass.
  if (!ApplyDirShowCode(c.visible, c.noPick, show)) {
    for (ULONG k : c.members) {
      if (zimShowTextData* t = Text(k)) t->noPick = c.noPick;
    }
    return;
  }
  for (ULONG k : c.members) {
    zimShowTextData* t = Text(k);
    if (t == nullptr || t->showState == kTextLockedHidden) continue;
    t->showState = show != 0 ? StateShown(t->showState) : StateHidden(t->showState);
  }
}

void zimShowTextBufferContainer::ScreenCoordDir(LONG dir, int flag) {
  if (dir < 0 || static_cast<std::size_t>(dir) >= textColors.size()) return;
  zimShowTextColor& c = textColors[static_cast<std::size_t>(dir)];
  c.screenCoord = flag;
  for (ULONG k : c.members) {
    if (zimShowTextData* t = Text(k)) t->screenCoord = flag;
  }
}

void zimShowTextBufferContainer::ClearDirs() {
  // Texts outlive their dirs and are left hidden, not freed; a locked one keeps its lock.
  for (ULONG i = 0; i < textRecords.count; ++i) {
    zimShowTextData* t = textRecords.data[i];
    if (t == nullptr || t->showState == kTextLockedHidden) continue;
    t->showState = MagnitudeThree(t->showState) ? kTextHiddenDirHidden : kTextHidden;
  }
  currentTextColor = -1;
  textColors.clear();
  textColors.shrink_to_fit();
}

void zimShowTextBufferContainer::ClearBufofData() {
  // Vertices, records, figures and the font table refer to one another by index, so they are
  // emptied together. The dirs stay; ClearDirs is for those.
  vertices.Reset();
  screenVertices.Reset();
  FreeRecords();
  figureRecords.clear();
  figureRecords.shrink_to_fit();
  figureIndex_.clear();
  fontTable.Clear();
  meshVertices.Reset();
  meshIndices.Reset();
  lineIndices.Reset();
  meshesPending = 0;
  uploadedVertices = uploadedIndices = 0;
}

int zimShowTextBufferContainer::IsEmpty() { return vertices.count == 0 ? 1 : 0; }

// ---- setup and screen layout ---------------------------------------------------------------

int zimShowTextBufferContainer::SetupRenderData() {
  if (renderer == nullptr) return E_FAIL;
  statisticCount = static_cast<LONG>(textRecords.count);
  // Figures recorded while no device could build them get their glyphs now.
  if (meshesPending != 0 && GlyphRecord(renderer) != nullptr) {
    RebuildGeometry();
    meshesPending = 0;
  }
  if (UploadGlyphs(false) < 0) return E_FAIL;
  if (renderer->IsDirect3D() != 0) return 1;
  return UpdateScreenCoord(1);
}

void zimShowTextBufferContainer::ScreenCoordPoints(const zimShowTextData& t, LONG H) {
  // Takes x as it is and turns the vertical axis over, since z counts up from the bottom edge:
  // with H at 600 a z of 50 becomes 550. The caller must have checked HasPoints and filled
  // screenVertices to the vertex count.
  for (LONG i : {t.positionIndex, t.anchorIndex}) {
    const zimShowVertex3d& v = vertices.data[i];
    screenVertices.data[i] =
        CUSTOMVERTEX2L{CutToLong(v.x), CutToLong(static_cast<double>(H) - v.z)};
  }
}

void zimShowTextBufferContainer::ProjectText(const zimShowTextData& t) {
  for (LONG i : {t.positionIndex, t.anchorIndex}) {
    renderer->WorldToScreen(reinterpret_cast<POINT*>(&screenVertices.data[i]), &vertices.data[i].x,
                            1);
  }
}

int zimShowTextBufferContainer::UpdateScreenCoord(int force) {
  if (renderer == nullptr || vertices.count == 0 || renderer->IsDirect3D() != 0 ||
      (renderer->viewMode != 0 && renderer->viewMode != 1)) {
    return 1;
  }
  zimShowRender& r = *renderer;
  const LONG W = r.width;
  const LONG H = r.height;
  const float s = Settings().textScale;
  const ULONG n = vertices.count;
  // The screen vertices are read and written as POINTs here and in the drawing passes, so
  // CUSTOMVERTEX2L has to stay two LONGs, x then y.
  auto* points = reinterpret_cast<POINT*>(screenVertices.data);
  // The short way needs a screen point for each vertex from an earlier full pass; a vertex added
  // since then makes the counts differ and sends the call to the full projection.
  if (force == 0 && r.device != nullptr && screenVertices.count == n) {
    const zimShowCamera& camera = r.device->camera;
    const double m = camera.ScaleRatio();
    LONG sx = 0;
    LONG sy = 0;
    camera.ScreenShift(sx, sy);
    if (m != 1.0 || sx != 0 || sy != 0) {
      // An interactive zoom or pan: only texts near the view are projected
      // again, the others wait outside it.
      const LONG left = CutToLong(W * 0.5 + sx - 0.6 * m * W);
      // With W at 1000, m at 1 and sx at 100 the range runs from 0 to 1200: the shifted view,
      // widened by a tenth of W at either side.
      const LONG right = CutToLong(W * 0.5 + sx + 0.6 * m * W);
      const LONG top = CutToLong(H * 0.5 + sy - 0.6 * m * H);
      const LONG bottom = CutToLong(H * 0.5 + sy + 0.6 * m * H);
      const bool culls = r.CullsTextsByView() != 0;
      for (ULONG i = 0; i < textRecords.count; ++i) {
        zimShowTextData* t = textRecords.data[i];
        if (t == nullptr || !HasPoints(*t, n)) continue;
        // 1 is a value InView and PassesCull accept without a box test, and 0, given below to
        // texts outside the range, is the one both reject.
        t->boundsState = 1;
        const RECT& b = t->bounds;
        if (t->screenCoord != 0) {
          ScreenCoordPoints(*t, H);
        } else if (!culls ||
                   (b.right >= left && b.bottom >= top && b.left <= right && b.top <= bottom)) {
          ProjectText(*t);
        } else {
          t->boundsState = 0;
        }
      }
      LayoutFontTexts(fontTable.fonts, textRecords.data, textRecords.count, points, n, r.viewScale,
                      s, false);
      return 1;
    }
  }
  // With the count at zero a failed EnsureRoom leaves no points, and DrawScreenTexts and
  // RenderPick then draw no screen texts rather than stale ones.
  screenVertices.count = 0;
  if (!screenVertices.EnsureRoom(n)) return 1;
  points = reinterpret_cast<POINT*>(screenVertices.data);
  r.WorldToScreen(points, &vertices.data[0].x, static_cast<int>(n));
  screenVertices.count = n;
  for (ULONG i = 0; i < textRecords.count; ++i) {
    zimShowTextData* t = textRecords.data[i];
    if (t != nullptr && t->screenCoord != 0 && HasPoints(*t, n)) ScreenCoordPoints(*t, H);
  }
  LayoutFontTexts(fontTable.fonts, textRecords.data, textRecords.count, points, n, r.viewScale, s,
                  true);
  return 1;
}

// ---- drawing and picking -------------------------------------------------------------------

std::vector<char> zimShowTextBufferContainer::ListedTexts() const {
  // A text in no dir stays 0 and is left out of both screen passes, whatever its show state.
  // Members beyond the records are ignored.
  std::vector<char> listed(textRecords.count, 0);
  for (const zimShowTextColor& c : textColors) {
    for (ULONG k : c.members) {
      if (k < listed.size()) listed[k] = 1;
    }
  }
  return listed;
}

bool zimShowTextBufferContainer::PassesCull(const zimShowTextData& t) const {
  if (renderer->CullsTextsByView() == 0) return true;
  if (t.boundsState == 0) return false;
  if (t.boundsState == -1) {
    const RECT& b = t.bounds;
    return b.right >= 0 && b.bottom >= 0 && b.left <= renderer->width && b.top <= renderer->height;
  }
  return true;
}

const zimShowTextFigure* zimShowTextBufferContainer::UploadedFigure(LONG figure) const {
  if (figure < 0 || static_cast<std::size_t>(figure) >= figureRecords.size()) return nullptr;
  const zimShowTextFigure& f = figureRecords[static_cast<std::size_t>(figure)];
  // Checks the figure against what was uploaded, not against what is in memory: a start of 30 with
  // 12 indices needs 42, so with 40 uploaded the figure is skipped. The sums are made in 64 bits
  // so that they do not wrap. Fewer than 3 indices make no triangle.
  if (f.indexCount < 3 || f.baseVertex < 0 || f.startIndex < 0 ||
      static_cast<std::uint64_t>(f.baseVertex) + f.meshVertexCount > uploadedVertices ||
      static_cast<std::uint64_t>(f.startIndex) + f.indexCount > uploadedIndices) {
    return nullptr;
  }
  return &f;
}

void zimShowTextBufferContainer::RenderScreenTexts(const std::vector<char>& listed) {
  zimShowScreenTextPass pass(fontTable.fonts, textRecords, screenVertices);
  pass.listed = &listed;
  pass.minHeight = 5;
  pass.highlights = true;
  pass.highlightColor = &highlightColor;
  // Every update lays the boxes out where the texts are drawn.
  pass.cullByBounds = true;
  DrawScreenTexts(*renderer, pass);
}

void zimShowTextBufferContainer::RenderGlyphs() {
  zimShowRender& r = *renderer;
  if (textColors.empty() || r.BeginDraw(kDrawTextMeshes) < 0) return;
  bool screen = false;
  for (const zimShowTextColor& c : textColors) {
    if (c.visible == 0 || !PassesViewFilter(c.viewFilter, r.viewMode)) continue;
    // The view is switched only when a dir differs from the one drawn before it, and set back
    // after the loop so that the screen view does not outlast this pass.
    if (c.screenCoord != 0 && !screen) {
      r.UseScreenView(true);
      screen = true;
    } else if (c.screenCoord == 0 && screen) {
      r.UseScreenView(false);
      screen = false;
    }
    r.SetColor(&c.color);
    for (ULONG k : c.members) {
      const zimShowTextData* t = Text(k);
      if (t == nullptr || t->textType == 1 || t->showState == kTextLockedHidden) continue;
      // A hidden text listed both in its own dir and in the highlight dir is drawn by the
      // highlight dir alone, in that dir's colour.
      if (c.highlight != 1 && t->showState == kTextHidden) continue;
      if (const zimShowTextFigure* f = UploadedFigure(t->figure)) {
        r.DrawTextMesh(f->baseVertex, f->startIndex, f->indexCount, t->worldMatrix);
      }
    }
  }
  if (screen) r.UseScreenView(false);
  r.EndDraw();
}

void zimShowTextBufferContainer::Render() {
  if (renderer == nullptr) return;
  RenderScreenTexts(ListedTexts());
  RenderGlyphs();
}

void zimShowTextBufferContainer::RenderPick() {
  if (renderer == nullptr) return;
  zimShowRender& r = *renderer;
  const std::vector<char> listed = ListedTexts();
  if ((r.viewMode == 0 || r.viewMode == 1) && r.BeginDraw(kDrawScreenTexts) >= 0) {
    const ULONG points = screenVertices.count;
    const auto* screen = reinterpret_cast<const POINT*>(screenVertices.data);
    zimShowScreenTextBatch batch(r);
    ForEachHeightElement(fontTable.fonts, [&](ULONG font, AngleElement& angle, WidthElement& width,
                                              HeightElement& h) {
      batch.UseFont(&fontTable.fonts.data[font], h.height, width.width, angle.angle);
      for (unsigned k = 0; k < h.texts.count; ++k) {
        const ULONG index = h.texts.data[k];
        if (index >= listed.size() || listed[index] == 0) continue;
        zimShowTextData& t = *textRecords.data[index];
        // Picking leaves out more than drawing does: texts in screen coordinates, texts marked
        // noPick, and texts locked or behind a hidden dir even when they are highlighted.
        if (t.noPick != 0 || t.screenCoord != 0 || t.viewFilter == 2 || t.textType == 2 ||
            t.showState == kTextLockedHidden || MagnitudeThree(t.showState) || !PassesCull(t) ||
            (t.highlighted == 0 && t.showState == kTextHidden) || !HasPoints(t, points)) {
          continue;
        }
        // Every text in its own pick colour, boxes below 9 pixels.
        batch.Draw(t, screen[t.positionIndex], t.pickColor, 9, nullptr);
      }
    });
    r.EndDraw();
  }
  if (textColors.empty() || r.BeginDraw(kDrawTextMeshes) < 0) return;
  for (const zimShowTextColor& c : textColors) {
    if (c.visible == 0 || c.noPick != 0 || c.screenCoord != 0 ||
        !PassesViewFilter(c.viewFilter, r.viewMode)) {
      continue;
    }
    for (ULONG k : c.members) {
      const zimShowTextData* t = Text(k);
      if (t == nullptr || t->textType == 1 || t->showState == kTextLockedHidden) continue;
      if (c.highlight != 1 && t->showState == kTextHidden) continue;
      // The colour is the text's and not the dir's, because it is derived from the text's id;
      // texts with the same id share it.
      r.SetColor(&t->pickColor);
      if (const zimShowTextFigure* f = UploadedFigure(t->figure)) {
        r.DrawTextMesh(f->baseVertex, f->startIndex, f->indexCount, t->worldMatrix);
      }
    }
  }
  r.EndDraw();
}

// The caller owns the new container and has to delete it.
zimShowBufferContainer* MakeTextContainer() { return new zimShowTextBufferContainer(); }

}  // namespace vorerar
