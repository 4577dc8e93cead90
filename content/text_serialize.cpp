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
#include "persist/serialize.h"
#include "store/material_serialize.h"

namespace vorerar {

namespace {

// The fewest bytes one record takes in a file of a version.
constexpr unsigned TextRecordBytes(LONG version) { return 140 + (version > 4 ? 4 : 0); }
constexpr unsigned kFigureBytes = 4 + 4 + 2 + 4 + 2 + 2;

constexpr ULONG kNoStamp = 0xFFFFFFFFu;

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

ULONG CountItem(zimShowSerializeFilter* f, ULONG count, unsigned recordBytes) {
  ULONG n = f->IsLoading() ? 0 : count;
  if (f->Item(n) != 1) return 0;
  return f->IsLoading() ? f->BoundCount(n, recordBytes) : n;
}

// A count, then the elements as one item.
template <typename T>
void Block(zimShowSerializeFilter* f, zimShowBuffer<T>& b) {
  ULONG n = CountItem(f, b.count, sizeof(T));
  if (!f->IsLoading()) {
    if (n != 0) f->Transfer(b.data, n * static_cast<unsigned>(sizeof(T)));
    return;
  }
  b.Reset();
  if (n == 0) return;
  b.Reserve(n);
  if (b.capacity < n) return;
  if (f->Transfer(b.data, n * static_cast<unsigned>(sizeof(T))) == 1) b.count = n;
}

// An item of `length` units of `unit` bytes read into `out` (resized to
// the units read). A length the file cannot hold is not read.
template <typename Unit>
bool ReadUnits(zimShowSerializeFilter* f, LONG length, std::vector<Unit>& out) {
  out.clear();
  if (length <= 0) return true;
  const std::uint64_t bytes = std::uint64_t(length) * sizeof(Unit);
  if (bytes > f->BytesLeft()) return false;
  out.resize(static_cast<std::size_t>(length));
  if (f->Read(out.data(), static_cast<unsigned>(bytes)) != 1) {
    out.clear();
    return false;
  }
  return true;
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
    ReadUnits(f, t.length, bytes);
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
  if (!loading || f->Version() > 4) f->Item(t.screenCoord);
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
    ReadUnits(f, g.charCount, units);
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

  ULONG n = CountItem(f, vertices.count, sizeof(zimShowVertex3d));
  if (loading) {
    vertices.Reset();
    screenVertices.Reset();
    vertices.Reserve(n);
    if (vertices.capacity < n) n = 0;
    vertices.count =
        static_cast<ULONG>(f->TransferItems(vertices.data, n, sizeof(zimShowVertex3d)));
  } else {
    f->TransferItems(vertices.data, n, sizeof(zimShowVertex3d));
  }
  Block(f, meshVertices);
  Block(f, meshIndices);
  Block(f, lineIndices);

  ULONG texts = CountItem(f, textRecords.count, TextRecordBytes(f->Version()));
  if (loading) {
    FreeRecords();
    textRecords.Reserve(texts);
    if (textRecords.capacity < texts) texts = 0;
  }
  for (ULONG i = 0; i < texts; ++i) {
    if (loading) {
      zimShowTextData* t = NewRecord();
      if (t == nullptr) break;
      textRecords.data[i] = t;
      textRecords.count = i + 1;
    }
    TextItems(f, *textRecords.data[i]);
  }
  f->Item(meshesPending);

  ULONG figures = CountItem(f, static_cast<ULONG>(figureRecords.size()), kFigureBytes);
  if (loading) {
    figureRecords.clear();
    figureRecords.shrink_to_fit();
    figureRecords.resize(figures);
  }
  for (ULONG i = 0; i < figures; ++i) FigureItems(f, figureRecords[i]);

  ULONG colors = CountItem(f, static_cast<ULONG>(textColors.size()),
                           MaterialRecordBytes(loading ? f->Version() : 5));
  if (loading) {
    textColors.clear();
    textColors.shrink_to_fit();
    textColors.resize(colors);
    currentTextColor = -1;
  }
  for (zimShowTextColor& c : textColors) {
    SerializeMaterialRecord(f, c, [&] {
      ULONG m = CountItem(f, static_cast<ULONG>(c.members.size()), 4);
      if (loading) {
        c.members.assign(m, 0);
        c.members.resize(f->TransferItems(c.members.data(), m, 4));
      } else {
        f->TransferItems(c.members.data(), m, 4);
      }
    });
  }

  fontTable.Serialize(f, textRecords.count, static_cast<ULONG>(figureRecords.size()));
  f->Transfer(&highlightColor, sizeof highlightColor);
  if (!loading) return;
  highlightColor = zimShowColor{255, 255, 0};
  SanitizeLoaded();
  RebuildFigureIndex();
  if (meshesPending != 0 && renderer != nullptr && renderer->device != nullptr &&
      renderer->device->device != nullptr) {
    RebuildTextMeshes();
  }
}

void zimShowTextBufferContainer::SanitizeLoaded() {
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
    KeepFirst(h.texts, listed, 0);
  });
  std::vector<ULONG> figureListed(figureRecords.size(), kNoStamp);
  for (ULONG i = 0; i < fonts; ++i) KeepFirst(fontTable.fonts.data[i].figures, figureListed, i);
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
