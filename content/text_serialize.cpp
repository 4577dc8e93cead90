// The text container's section of the scene file: vertices, glyph buffers,
// texts, figures, text colours, fonts. A loaded file is untrusted: every
// count is bounded by the bytes left before anything is reserved, every
// string by its record, and every index (text positions, figures, glyph
// ranges, the texts and figures a font lists) is checked before it is kept.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "content/text.h"
#include "controller/settings.h"
#include "persist/section.h"
#include "persist/serialize.h"
#include "store/material_serialize.h"

namespace vorerar {

namespace {

// The fewest bytes one record takes in a file of a version.
constexpr unsigned TextRecordBytes(LONG version) {
  return 140 + (version >= kRevisionScreenCoord ? 4 : 0);
}
constexpr unsigned kFigureBytes = 4 + 4 + 2 + 4 + 2 + 2;

constexpr ULONG kNoStamp = 0xFFFFFFFFu;

// Keeps the indices below `limit`.
void KeepBelow(zimShowBuffer<ULONG>& list, ULONG limit) {
  unsigned kept = 0;
  for (unsigned k = 0; k < list.count; ++k) {
    if (list.data[k] < limit) list.data[kept++] = list.data[k];
  }
  list.count = kept;
}

// Keeps the first listing of each index below seen.size() within the lists
// stamped `stamp`; larger indices stay for their users to skip.
void KeepFirst(zimShowBuffer<ULONG>& list, std::vector<ULONG>& seen, ULONG stamp) {
  unsigned kept = 0;
  for (unsigned k = 0; k < list.count; ++k) {
    const ULONG index = list.data[k];
    if (index < seen.size()) {
      if (seen[index] == stamp) continue;
      seen[index] = stamp;
    }
    list.data[kept++] = index;
  }
  list.count = kept;
}

// An item of `length` units of `unit` bytes read into `out` (resized to
// the units read). A length the file cannot hold ends the file there.
template <typename Unit>
void ReadUnits(zimShowSerializeFilter* f, LONG length, std::vector<Unit>& out, const char* name) {
  out.clear();
  if (length <= 0) return;
  const auto n = static_cast<ULONG>(length);
  const ULONG room = f->LoadedCount(n, sizeof(Unit), name) == n ? section::MakeRoom(out, n) : 0;
  if (!section::Block(*f, out.data(), n, room, name)) out.clear();
}

void TextItems(zimShowSerializeFilter* f, zimShowTextData& t) {
  const bool loading = f->IsLoading() != 0;
  f->Item(t.positionIndex);
  f->Item(t.anchorIndex);
  f->Transfer(&t.localMatrix, 64);
  f->Item(t.length);
  if (!loading) {
    if (t.length > 0) f->Transfer(t.chars, static_cast<unsigned>(t.length));
  } else {
    std::vector<char> bytes;
    ReadUnits(f, t.length, bytes, "text characters");
    std::memset(t.chars, 0, sizeof t.chars);
    const int kept = KeptTextBytes(bytes.data(), static_cast<int>(bytes.size()));
    if (kept > 0) std::memcpy(t.chars, bytes.data(), static_cast<std::size_t>(kept));
    t.length = kept;
  }
  f->Transfer(&t.color, 6);
  f->Item(t.id);
  f->Transfer(&t.pickColor, 6);
  f->Item(t.showState);
  f->Item(t.align);
  f->Item(t.extent);
  f->Item(t.highlighted);
  f->Item(t.font);
  f->Item(t.viewFilter);
  f->Item(t.textType);
  f->Item(t.noPick);
  if (section::InFile(*f, kRevisionScreenCoord)) f->Item(t.screenCoord);
  f->Item(t.figure);
  f->Item(t.positionIndex);  // again; the value read here is the one kept
  f->Item(t.height);
  f->Item(t.width);
  f->Item(t.angle);
  if (loading) {
    t.align = TextAlignFromHost(static_cast<unsigned>(t.align));
    t.worldMatrix = t.localMatrix;
    t.boundsState = 1;
  }
}

void FigureItems(zimShowSerializeFilter* f, zimShowTextFigure& g) {
  f->Item(g.charCount);
  if (!f->IsLoading()) {
    if (g.charCount > 0) {
      f->Transfer(g.wideChars.data(), static_cast<unsigned>(g.charCount) * 2u);
    }
  } else {
    std::vector<char16_t> units;
    ReadUnits(f, g.charCount, units, "figure characters");
    // Kept up to the first terminator and at most the units of a text, and
    // always terminated.
    std::size_t n = 0;
    while (n < units.size() && n < static_cast<std::size_t>(kMaxTextBytes) && units[n] != 0) ++n;
    g.wideChars.assign(units.data(), n);
    g.wideChars.push_back(0);
    g.charCount = static_cast<LONG>(g.wideChars.size());
  }
  f->Item(g.baseVertex);
  f->Item(g.meshVertexCount);
  f->Item(g.startIndex);
  f->Item(g.indexCount);
  f->Item(g.reserved);
}

}  // namespace

void zimShowTextBufferContainer::Serialize(zimShowSerializeFilter* f) {
  if (f == nullptr) return;
  SerializeContainerBase(*this, f);
  const bool loading = f->IsLoading() != 0;

  if (loading) screenVertices.Reset();
  section::ItemList(*f, vertices, "text vertices");
  section::BlockList(*f, meshVertices, "glyph vertices");
  section::BlockList(*f, meshIndices, "glyph indices");
  section::BlockList(*f, lineIndices, "glyph line indices");

  // Text records come from the pool one by one: once one cannot be had,
  // the rest are read into a scratch record.
  const ULONG texts = section::Count(*f, textRecords.count, TextRecordBytes(f->Version()), "texts");
  ULONG room = texts;
  if (loading) {
    FreeRecords();
    room = section::MakeRoom(textRecords, texts);
    textRecords.count = 0;
  }
  for (ULONG i = 0; i < texts; ++i) {
    zimShowTextData* t = !loading ? textRecords.data[i] : i < room ? NewRecord() : nullptr;
    if (t == nullptr) {
      f->NoteDropped("texts", texts, i);
      for (; i < texts; ++i) {
        zimShowTextData scratch{};
        TextItems(f, scratch);
      }
      break;
    }
    if (loading) {
      textRecords.data[i] = t;
      textRecords.count = i + 1;
    }
    TextItems(f, *t);
  }
  f->Item(meshesPending);

  section::RecordList(
      *f, figureRecords, kFigureBytes, "figures",
      [](zimShowSerializeFilter& g, zimShowTextFigure& figure) { FigureItems(&g, figure); });

  if (loading) currentTextColor = -1;
  section::RecordList(*f, textColors,
                      MaterialRecordBytes(loading ? f->Version() : kSceneFileVersion),
                      "text colours", [](zimShowSerializeFilter& g, zimShowTextColor& c) {
                        SerializeMaterialRecord(
                            &g, c, [&] { section::ItemList(g, c.members, "text colour members"); });
                      });

  fontTable.Serialize(f);
  f->Transfer(&highlightColor, sizeof highlightColor);
  if (!loading) return;
  highlightColor = zimShowColor{255, 255, 0};
  CheckLoaded();
  RebuildFigureIndex();
  if (meshesPending != 0 && renderer != nullptr && renderer->device != nullptr &&
      renderer->device->device != nullptr) {
    RebuildTextMeshes();
  }
}

void zimShowTextBufferContainer::CheckLoaded() {
  uploadedVertices = uploadedIndices = 0;
  const ULONG fonts = fontTable.fonts.count;
  const auto figures = static_cast<LONG>(figureRecords.size());
  const float s = Settings().textScale;
  for (ULONG i = 0; i < textRecords.count; ++i) {
    zimShowTextData& t = *textRecords.data[i];
    if (t.font < 0 || static_cast<ULONG>(t.font) >= fonts) t.font = -1;
    if (t.figure < 0 || t.figure >= figures) t.figure = -1;
    if (HasPoints(t, vertices.count)) {
      ApplyTextScale(t, vertices.data[t.positionIndex], vertices.data[t.anchorIndex], s);
    }
  }
  // Each text is listed once in the layout tree and once by a colour, and a
  // font lists a figure once: what a file repeats would only be laid out,
  // drawn and built again and again.
  std::vector<ULONG> listed(textRecords.count, kNoStamp);
  ForEachHeightElement(fontTable.fonts, [&](ULONG, AngleElement&, WidthElement&, HeightElement& h) {
    KeepBelow(h.texts, textRecords.count);
    KeepFirst(h.texts, listed, 0);
  });
  std::vector<ULONG> figureListed(figureRecords.size(), kNoStamp);
  for (ULONG i = 0; i < fonts; ++i) {
    zimShowBuffer<ULONG>& figures = fontTable.fonts.data[i].figures;
    KeepBelow(figures, static_cast<ULONG>(figureRecords.size()));
    KeepFirst(figures, figureListed, i);
  }
  std::vector<ULONG> member(textRecords.count, kNoStamp);
  for (std::size_t i = 0; i < textColors.size(); ++i) {
    std::vector<ULONG>& list = textColors[i].members;
    std::size_t kept = 0;
    for (ULONG m : list) {
      if (m < member.size()) {
        if (member[m] == i) continue;
        member[m] = static_cast<ULONG>(i);
      }
      list[kept++] = m;
    }
    list.resize(kept);
  }
  // A figure's glyphs must lie in the glyph buffers, and its triangles
  // among its own vertices.
  for (zimShowTextFigure& g : figureRecords) {
    bool fits = g.baseVertex >= 0 && g.startIndex >= 0 &&
                std::uint64_t(g.baseVertex) + g.meshVertexCount <= meshVertices.count &&
                std::uint64_t(g.startIndex) + g.indexCount <= meshIndices.count;
    for (unsigned k = 0; fits && k < g.indexCount; ++k) {
      fits = meshIndices.data[g.startIndex + k] < g.meshVertexCount;
    }
    if (!fits) {
      g.baseVertex = g.startIndex = 0;
      g.meshVertexCount = g.indexCount = 0;
    }
  }
}

}  // namespace vorerar
