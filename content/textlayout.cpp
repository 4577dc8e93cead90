/*
 * Turns text requests into stored records and works out where each text lies, both as glyph
 * triangles in the scene and as a quad of screen points. AddText is the entry for a new text: it
 * cuts the string to whole characters, reuses or builds the font's glyph figure, then derives the
 * local and the world matrix. The screen side runs separately: LayoutFontTexts walks the font tree
 * and rewrites projected points in place, so it needs freshly projected ones each time. Both sides
 * apply the text scale about the anchor, and angles are in tenths of a degree.
 */
#include "content/textlayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "controller/settings.h"
#include "platform/win/winbase.h"
#include "render/pickcolor.h"
#include "store/mempool.h"

namespace vorerar {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Vertical offsets of the glyph baseline, in text heights.
constexpr float kOffsetTop = -0.86f;
// These fixed offsets serve when the font's descent is unknown. Top and bottom agree with a
// descent of 0.14: 0.14 - 1 = -0.86.
constexpr float kOffsetBottom = 0.14f;
constexpr float kOffsetMiddle = -0.35f;

// Bytes of the GB18030 character at s[i] of n bytes: four for a lead byte,
// digit, lead byte, digit; two for a lead byte and another byte; else one.
int CharBytes(const unsigned char* s, int i, int n) {
  const auto lead = [](unsigned char c) { return c >= 0x81 && c <= 0xFE; };
  const auto digit = [](unsigned char c) { return c >= 0x30 && c <= 0x39; };
  // A lead byte that ends the string counts as one byte, so the walk never steps past n.
  if (!lead(s[i]) || i + 1 >= n) return 1;
  // An incomplete four-byte form advances by one byte only; 0x81 0x30 at the end of the string
  // gives 1.
  if (digit(s[i + 1])) return i + 3 < n && lead(s[i + 2]) && digit(s[i + 3]) ? 4 : 1;
  return 2;
}

LONG Vertical(LONG align) { return align & kAlignVertical; }
LONG Horizontal(LONG align) { return align & kAlignHorizontal; }

// The step is cut to whole pixels before it is added, so equal steps from different corners come
// out equal and opposite sides of a quad stay parallel.
POINT Offset(const POINT& p, double dx, double dy) {
  return POINT{CutToLong(p.x + static_cast<double>(CutToLong(dx))),
               CutToLong(p.y + static_cast<double>(CutToLong(dy)))};
}

// Row-vector 4 x 4 product a x b.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  // Sums are kept in double and rounded to float once per element.
  D3DMATRIX out{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += static_cast<double>(a.m[r][k]) * b.m[k][c];
      out.m[r][c] = static_cast<float>(sum);
    }
  }
  return out;
}

}  // namespace

// Unknown vertical values become top and unknown horizontal ones left, and bits outside the two
// masks are dropped, so the layout code meets only the known alignments.
LONG TextAlignFromHost(unsigned align) {
  LONG vertical = static_cast<LONG>(align & kAlignVertical);
  if (vertical != kAlignBottom && vertical != kAlignBaseline && vertical != kAlignMiddle) {
    vertical = kAlignTop;
  }
  LONG horizontal = static_cast<LONG>(align & kAlignHorizontal);
  if (horizontal != kAlignRight && horizontal != kAlignCentre) horizontal = kAlignLeft;
  return vertical | horizontal;
}

// Length of the longest run of whole characters that fits in kMaxTextBytes. A two-byte character
// starting at the last allowed byte is left out entirely rather than split, so the result may be
// one byte short of the limit.
int KeptTextBytes(const char* text, int length) {
  if (text == nullptr || length <= 0) return 0;
  // Up to the terminator: a character is never taken to run past it.
  int end = 0;
  while (end < length && text[end] != 0) ++end;
  int i = 0;
  while (i < end) {
    const int n = CharBytes(reinterpret_cast<const unsigned char*>(text), i, end);
    if (i + n > kMaxTextBytes) break;
    i += n;
  }
  return i;
}

// The whole array is cleared first, so no bytes of a longer earlier string remain behind the new
// one. A null text becomes an empty one.
void SetTextChars(zimShowTextData& t, const char* text) {
  const int n = text != nullptr ? KeptTextBytes(text, lstrlenA(text)) : 0;
  std::memset(t.chars, 0, sizeof t.chars);
  if (n > 0) std::memcpy(t.chars, text, static_cast<std::size_t>(n));
  t.length = n;
}

// `out` needs room for kMaxTextBytes + 1 units. The returned count includes the terminator, as
// charCount of a figure does: two plain letters give 3, and an empty or failed conversion gives 1.
int WideText(const char* chars, int length, WCHAR* out) {
  int n = 0;
  if (chars != nullptr && length > 0) {
    n = MultiByteToWideChar(TextCodePage(), 0, chars, length, out, kMaxTextBytes);
    if (n < 0) n = 0;
  }
  out[n] = 0;
  return n + 1;
}

// Scales the glyphs to the text height, shifts them for the alignment and then applies the host
// placement. The shift comes before the host matrix, so it follows the text's own direction
// however the host turns it.
D3DMATRIX TextMatrix(LONG align, float h, LONG extent, const double* host, float stretch,
                     float descent) {
  double offset = 0.0;
  if (Horizontal(align) == kAlignRight) {
    offset = -static_cast<double>(extent);
  } else if (Horizontal(align) == kAlignCentre) {
    // Integer division: an extent of 5 shifts by 2.
    offset = -static_cast<double>(extent / 2);
  }
  // A descent outside 0 to 1, such as the -1 AddText passes on failure, selects the fixed offsets.
  // With a descent of 0.2 and a height of 10, top alignment gives v = -0.8 and a shift of -8;
  // baseline alignment keeps 0.
  const bool known = descent >= 0.0f && descent < 1.0f;
  float v = 0.0f;
  switch (Vertical(align)) {
    case kAlignTop:
      v = known ? descent - 1.0f : kOffsetTop;
      break;
    case kAlignBottom:
      v = known ? descent : kOffsetBottom;
      break;
    case kAlignMiddle:
      v = known ? descent - 0.5f : kOffsetMiddle;
      break;
    default:
      break;
  }
  double m[4][4] = {};
  m[0][0] = static_cast<double>(h) * stretch;
  m[1][1] = 1.0;
  m[2][2] = h;
  m[3][3] = 1.0;
  m[3][0] = offset;
  m[3][2] = static_cast<double>(v) * h;
  // The host matrix in stored axis order: second and third rows and
  // columns exchanged.
  static const int kAxis[4] = {0, 2, 1, 3};
  double a[4][4];
  for (int r = 0; r < 4; ++r) {
    // A host position (1, 2, 3) in elements 12 to 14 thus becomes (1, 3, 2) in the last row.
    for (int c = 0; c < 4; ++c) a[r][c] = host[kAxis[r] * 4 + kAxis[c]];
  }
  D3DMATRIX out{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += m[r][k] * a[k][c];
      out.m[r][c] = static_cast<float>(sum);
    }
  }
  return out;
}

// Rotation in the plane of the host's first two axes, then a move to `position`. An angle of 900
// is 90 degrees, so the text runs along the second axis.
void DefaultHostMatrix(const double* position, float angle, double* out) {
  const double theta = angle * kPi / 1800.0;
  const double c = std::cos(theta), s = std::sin(theta);
  const double m[16] = {c,   s,   0.0, 0.0, -s,          c,           0.0,         0.0,
                        0.0, 0.0, 1.0, 0.0, position[0], position[1], position[2], 1.0};
  std::memcpy(out, m, sizeof m);
}

// Accepts a host matrix only when all 16 values are finite and its upper 3 x 3 part can be
// inverted. On false `out` is untouched and the caller must fill it.
bool HostPlacement(const double* host, double* out) {
  if (host == nullptr) return false;
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite(host[i])) return false;
  const double* r0 = host;
  const double* r1 = host + 4;
  const double* r2 = host + 8;
  const double det = r0[0] * (r1[1] * r2[2] - r1[2] * r2[1]) -
                     r0[1] * (r1[0] * r2[2] - r1[2] * r2[0]) +
                     r0[2] * (r1[0] * r2[1] - r1[1] * r2[0]);
  if (!std::isfinite(det) || det == 0.0) return false;
  std::memcpy(out, host, 16 * sizeof(double));
  return true;
}

void ApplyTextScale(zimShowTextData& t, const zimShowVertex3d& P, const zimShowVertex3d& Q,
                    float s) {
  // Moving by (Q - P)(1 - s) puts the position at Q + s(P - Q): with P.x = 10, Q.x = 20 and s =
  // 0.5 the move is 5, giving 15.
  const double k = 1.0 - static_cast<double>(s);
  const double tx = (static_cast<double>(Q.x) - P.x) * k;
  const double ty = (static_cast<double>(Q.y) - P.y) * k;
  const double tz = (static_cast<double>(Q.z) - P.z) * k;
  double g = 0.0;
  // The local matrix already holds the full alignment shift, so the surplus is given back along
  // the baseline. A right-aligned extent of 40 at s = 0.5 gets 20 back, turning -40 into -20.
  if (Horizontal(t.align) == kAlignRight) {
    g = t.extent * k;
  } else if (Horizontal(t.align) == kAlignCentre) {
    g = t.extent * k * 0.5;
  }
  const double theta = t.angle * kPi / 1800.0;
  D3DMATRIX move = IdentityMatrix();
  move._41 = static_cast<float>(tx + g * std::cos(theta));
  move._42 = static_cast<float>(ty);
  move._43 = static_cast<float>(tz + g * std::sin(theta));
  // Always starts from localMatrix, so repeated scale changes do not add up.
  t.worldMatrix = Multiply(t.localMatrix, move);
}

// `baseline` has length 1 and `up` length e. Angle 0 with e = 12 gives (1, 0) and about (0, -12),
// since screen y grows downwards. When e is not positive both vectors keep their old values.
bool LayoutVectors(float angle, float e, float up[2], float baseline[2]) {
  if (!(e > 0.0f)) return false;
  const double theta = angle * kPi / 1800.0;
  baseline[0] = static_cast<float>(std::cos(theta));
  baseline[1] = static_cast<float>(-std::sin(theta));
  up[0] = static_cast<float>(std::cos(theta + kPi / 2) * e);
  up[1] = static_cast<float>(-std::sin(theta + kPi / 2) * e);
  return true;
}

// P is changed in place by the text scale and by middle alignment, so a second run on the same
// point would move it again.
void LayoutScreenText(zimShowTextData& t, POINT& P, const POINT& Q, const float up[2],
                      const float baseline[2], float viewScale, float textScale, bool full) {
  const double s = textScale;
  if (s != 1.0 && (P.x != Q.x || P.y != Q.y)) {
    P = POINT{CutToLong(Q.x + s * (static_cast<double>(P.x) - Q.x)),
              CutToLong(Q.y + s * (static_cast<double>(P.y) - Q.y))};
  }
  // Lowers the point by half the text height: with up = (0, -12) a y of 100 becomes 106, and the
  // quad from 106 to 94 is centred on 100.
  if (Vertical(t.align) == kAlignMiddle) {
    P = POINT{CutToLong(P.x - 0.5 * up[0]), CutToLong(P.y - 0.5 * up[1])};
  }
  POINT p0 = P;
  // A text without width collapses to its point.
  if (t.extent <= 0) {
    for (POINT& q : t.quad) q = P;
    t.bounds = RECT{P.x, P.y, P.x, P.y};
    return;
  }
  const float L = textScale * static_cast<float>(t.extent) * viewScale;
  const double bx = static_cast<double>(baseline[0]) * L;
  const double by = static_cast<double>(baseline[1]) * L;
  if (Horizontal(t.align) == kAlignRight) {
    p0 = Offset(P, -bx, -by);
  } else if (Horizontal(t.align) == kAlignCentre) {
    p0 = Offset(P, -0.5 * bx, -0.5 * by);
  }
  // The quad is built upwards from p0, so top alignment first steps down one full height. Bottom
  // and baseline both leave the point on the lower edge.
  if (Vertical(t.align) == kAlignTop) p0 = Offset(p0, -up[0], -up[1]);
  const POINT p1 = Offset(p0, bx, by);
  const POINT p2 = Offset(p1, up[0], up[1]);
  const POINT p3 = Offset(p0, up[0], up[1]);
  t.quad[0] = p0;
  t.quad[1] = p1;
  t.quad[2] = p2;
  t.quad[3] = p3;
  // A partial pass refreshes the quad but leaves the bounds as they were.
  if (!full) return;
  t.boundsState = -1;
  RECT b{p0.x, p0.y, p0.x, p0.y};
  for (const POINT& q : t.quad) {
    if (q.x < b.left) b.left = q.x;
    if (q.y < b.top) b.top = q.y;
    if (q.x > b.right) b.right = q.x;
    if (q.y > b.bottom) b.bottom = q.y;
  }
  t.bounds = b;
}

// Lays out the texts listed under each height element, which share one pair of vectors. Entries
// with an index out of range or without a record are skipped, and a partial pass also skips texts
// whose boundsState is 0.
void LayoutFontTexts(zimShowBuffer<zimShowFont>& fonts, zimShowTextData* const* texts,
                     ULONG textCount, POINT* points, ULONG pointCount, float viewScale,
                     float textScale, bool full) {
  ForEachHeightElement(fonts, [&](ULONG, AngleElement& angle, WidthElement&, HeightElement& h) {
    const float e = h.height * viewScale * textScale;
    LayoutVectors(angle.angle, e, h.up, h.baseline);
    for (unsigned k = 0; k < h.texts.count; ++k) {
      const ULONG index = h.texts.data[k];
      if (index >= textCount || texts[index] == nullptr) continue;
      zimShowTextData& t = *texts[index];
      if (!full && t.boundsState == 0) continue;
      if (t.positionIndex < 0 || t.anchorIndex < 0 ||
          static_cast<ULONG>(t.positionIndex) >= pointCount ||
          static_cast<ULONG>(t.anchorIndex) >= pointCount) {
        continue;
      }
      POINT& P = points[t.positionIndex];
      // The anchor is copied, while P stays a reference because the layout writes the moved point
      // back.
      const POINT Q = points[t.anchorIndex];
      if (t.screenCoord != 0) {
        // Screen-coordinate texts get their own vectors without the view scale, so zooming does
        // not change their size.
        float up[2] = {0.0f, 0.0f}, baseline[2] = {0.0f, 0.0f};
        LayoutVectors(angle.angle, h.height * textScale, up, baseline);
        LayoutScreenText(t, P, Q, up, baseline, 1.0f, textScale, full);
      } else if (e != 0.0f) {
        LayoutScreenText(t, P, Q, h.up, h.baseline, viewScale, textScale, full);
      }
    }
  });
}

// Flattening tolerance in em units, aiming at 0.35 pixel. With a textPrecision of 10 the ceiling
// is 0.01: an em of 100 pixels gives 0.0035, one of 20 pixels would give 0.0175 and is held at
// 0.01. The ceiling wins even over the floor of 0.002. A result of 0 makes CreateTextMesh refuse.
float GlyphDeviation(const zimShowDeviceRecord* record, double emPixels) {
  if (record == nullptr || record->textPrecision <= 0) return 0.0f;
  const double coarsest = record->textPrecision * 0.001;
  double d = emPixels > 0.0 ? 0.35 / emPixels : 0.01;
  d = std::min(std::max(d, 0.002), coarsest);
  return static_cast<float>(d);
}

// Returns the vertex count, or 0 with a null mesh when it refuses or D3DX fails. The glyph font
// must already be selected into `dc`, and the caller releases the mesh.
int CreateTextMesh(zimShowDeviceRecord* record, HDC dc, LPCWSTR text, float deviation, DWORD* faces,
                   ID3DXMesh** mesh) {
  if (mesh != nullptr) *mesh = nullptr;
  if (record == nullptr || record->device == nullptr || mesh == nullptr || text == nullptr ||
      record->textPrecision == 0 || !(deviation > 0.0f)) {
    return 0;
  }
  // The glyphs are extruded, so the mesh also has back and side faces, which BuildTextFigure
  // drops.
  if (FAILED(D3DXCreateTextW(record->device, dc, text, deviation, 10.0f, mesh, nullptr, nullptr)) ||
      *mesh == nullptr) {
    *mesh = nullptr;
    return 0;
  }
  if (faces != nullptr) *faces = (*mesh)->GetNumFaces();
  return static_cast<int>((*mesh)->GetNumVertices());
}

void BuildTextFigure(zimShowTextFigure& f, zimShowDeviceRecord* record, HDC dc, float deviation,
                     float emPerCell, zimShowBuffer<zimShowVertex3d>& vertices,
                     zimShowBuffer<USHORT>& indices) {
  // The start offsets are set and the counts cleared before anything can fail, so each early exit
  // leaves a valid, empty figure.
  f.baseVertex = static_cast<LONG>(vertices.count);
  f.startIndex = static_cast<LONG>(indices.count);
  f.meshVertexCount = 0;
  f.indexCount = 0;
  if (f.wideChars.empty() || f.wideChars.back() != 0) return;  // always terminated
  ID3DXMesh* mesh = nullptr;
  DWORD faces = 0;
  const int v = CreateTextMesh(record, dc, reinterpret_cast<LPCWSTR>(f.wideChars.c_str()),
                               deviation, &faces, &mesh);
  if (mesh == nullptr) return;
  const DWORD stride = mesh->GetNumBytesPerVertex();
  void* vertexData = nullptr;
  void* indexData = nullptr;
  // Vertex numbers must fit 16 bits, and a stride of at least 24 bytes ensures the six floats of
  // position and normal can be read.
  if (v > 0 && v <= 0xFFFF && stride >= 24 && SUCCEEDED(mesh->LockVertexBuffer(0, &vertexData))) {
    if (SUCCEEDED(mesh->LockIndexBuffer(0, &indexData))) {
      const auto* bytes = static_cast<const unsigned char*>(vertexData);
      // Each front vertex's number among the front vertices, -1 for the rest.
      std::vector<int> front(static_cast<std::size_t>(v), -1);
      int frontCount = 0;
      for (int i = 0; i < v; ++i) {
        float p[6];
        std::memcpy(p, bytes + static_cast<std::size_t>(i) * stride, sizeof p);
        // Front vertices lie at depth 0 with a normal along +z; side vertices at the same depth
        // have another normal. If only vertices 1 and 2 of three qualify, `front` becomes -1, 0,
        // 1.
        if (p[2] == 0.0f && p[5] == 1.0f) front[static_cast<std::size_t>(i)] = frontCount++;
      }
      if (frontCount > 0 && vertices.EnsureRoom(static_cast<unsigned>(frontCount))) {
        for (int i = 0; i < v; ++i) {
          if (front[static_cast<std::size_t>(i)] < 0) continue;
          float p[3];
          std::memcpy(p, bytes + static_cast<std::size_t>(i) * stride, sizeof p);
          // The mesh is in em units; this makes it relative to the cell height, which TextMatrix
          // later multiplies by the text height.
          vertices.data[vertices.count++] =
              zimShowVertex3d{p[0] * emPerCell, p[1] * emPerCell, p[2] * emPerCell};
        }
        f.meshVertexCount = static_cast<USHORT>(frontCount);
        const auto* idx = static_cast<const USHORT*>(indexData);
        // 0x5555 faces need exactly 0xFFFF indices, the most indexCount can hold, so larger meshes
        // are cut off there.
        const unsigned most = faces > 0x5555u ? 0xFFFFu : static_cast<unsigned>(faces) * 3u;
        if (indices.EnsureRoom(most)) {
          unsigned written = 0;
          for (DWORD face = 0; face < faces && written + 3 <= 0xFFFFu; ++face) {
            int c[3];
            bool all = true;
            for (int k = 0; k < 3; ++k) {
              const USHORT i = idx[face * 3 + k];
              c[k] = i < v ? front[i] : -1;
              all = all && c[k] >= 0;
            }
            // A triangle is kept only if its three corners are front vertices. Indices are written
            // relative to baseVertex, so they stay below meshVertexCount, as CheckLoaded requires.
            if (!all) continue;
            for (int k = 0; k < 3; ++k) indices.data[indices.count++] = static_cast<USHORT>(c[k]);
            written += 3;
          }
          f.indexCount = static_cast<USHORT>(written);
        }
      }
      mesh->UnlockIndexBuffer();
    }
    mesh->UnlockVertexBuffer();
  }
  mesh->Release();
}

// Selects the font's glyph font into the measuring DC, builds the figure and restores the DC. The
// figure is emptied here too, because BuildTextFigure may not be reached.
void BuildFigureInFont(zimShowTextFigure& f, zimShowDeviceRecord* record, zimShowFontTable& fonts,
                       ULONG font, float height, zimShowBuffer<zimShowVertex3d>& vertices,
                       zimShowBuffer<USHORT>& indices) {
  f.baseVertex = static_cast<LONG>(vertices.count);
  f.startIndex = static_cast<LONG>(indices.count);
  f.meshVertexCount = f.indexCount = 0;
  float emPerCell = 0.0f, avg = 0.0f;
  HDC dc = fonts.MeasureDC();
  if (record == nullptr || dc == nullptr || !fonts.Proportions(font, &emPerCell, &avg)) return;
  HFONT object = CreateGlyphFont(fonts.fonts.data[font].logFont);
  if (object == nullptr) return;
  HGDIOBJ kept = SelectObject(dc, object);
  if (kept != nullptr) {
    // Em size on screen: height 10, emPerCell 0.8, view scale 5 and text scale 1 give 40 pixels.
    const double emPixels =
        static_cast<double>(height) * emPerCell * record->camera.scale * Settings().textScale;
    BuildTextFigure(f, record, dc, GlyphDeviation(record, emPixels), emPerCell, vertices, indices);
    // The earlier font goes back first: GDI does not delete a font that is still selected, and
    // later measuring uses this DC.
    SelectObject(dc, kept);
  }
  DeleteObject(object);
}

// Searches from the newest entry backwards; a lookback of 0 reads the whole list. `count` includes
// the terminator. Entries outside `figures` are skipped but still use up the lookback.
LONG FindFigure(const zimShowBuffer<ULONG>& fontFigures,
                const std::vector<zimShowTextFigure>& figures, const WCHAR* wide, int count,
                unsigned lookback) {
  unsigned looked = 0;
  for (unsigned k = fontFigures.count; k-- > 0;) {
    if (lookback != 0 && looked++ == lookback) break;
    const ULONG index = fontFigures.data[k];
    if (index >= figures.size()) continue;
    const zimShowTextFigure& f = figures[index];
    if (f.charCount == count && f.wideChars.size() == static_cast<std::size_t>(count) &&
        std::memcmp(f.wideChars.data(), wide, static_cast<std::size_t>(count) * sizeof(WCHAR)) ==
            0) {
      return static_cast<LONG>(index);
    }
  }
  return -1;
}

// Returns the new text's index, or kNone on failure. Room is obtained in every list before any
// count is raised, so a failed call leaves no half-added text.
ULONG AddText(const zimShowTextStore& store, const zimShowTextRequest& request,
              const std::function<LONG(const WCHAR*, int)>& findFigure, unsigned glyphVertexLimit,
              zimShowDeviceRecord* glyphRecord, bool* addedFigure) {
  constexpr ULONG kNone = 0xFFFFFFFFu;
  *addedFigure = false;
  zimShowFontTable& fonts = store.fontTable;
  fonts.MeasureDC();
  HeightElement* leaf = fonts.CurrentHeight();
  if (leaf == nullptr || request.position == nullptr || request.font >= fonts.fonts.count) {
    return kNone;
  }
  zimShowFont& f = fonts.fonts.data[request.font];
  // With no anchor the text scales about its own position and stays in place.
  const double* anchor = request.anchor != nullptr ? request.anchor : request.position;

  zimShowTextData draft;
  SetTextChars(draft, request.text);
  WCHAR wide[kMaxTextBytes + 1];
  int wideCount = 0;
  LONG figure = -1;
  // Texts of type 1 get no figure and no glyph matrix.
  const bool glyphs = request.textType != 1;
  if (glyphs) {
    wideCount = WideText(draft.chars, draft.length, wide);
    figure = findFigure(wide, wideCount);
    // The limit stops only texts that need new glyphs; one whose figure already exists is still
    // added. A limit of 0 turns the check off.
    if (figure < 0 && glyphVertexLimit != 0 && store.meshVertices.count > glyphVertexLimit) {
      return kNone;
    }
  }
  const bool newFigure = glyphs && figure < 0;
  zimShowBuffer<zimShowTextData*>& records = store.records;
  if (!store.vertices.EnsureRoom(2) || !leaf->texts.EnsureRoom(1)) return kNone;
  if (records.count == records.capacity) {
    records.Resize(records.capacity < 64 ? 128 : 2 * records.capacity);
    // Count still equal to capacity means the growth failed.
    if (records.count == records.capacity) return kNone;
  }
  if (newFigure) {
    if (!f.figures.EnsureRoom(1)) return kNone;
    ReserveMore(store.figures, 1);
  }
  // The last step that can return kNone; from here on the text is filled in and listed.
  void* block = PoolAlloc(sizeof(zimShowTextData));
  if (block == nullptr) return kNone;
  zimShowTextData* t = ::new (block) zimShowTextData();

  zimShowCustomVertex3dBuffer& points = store.vertices;
  const ULONG n = points.count;
  points.data[n] = FromHostPoint(request.position);
  points.data[n + 1] = FromHostPoint(anchor);
  points.count = n + 2;
  std::memcpy(t->chars, draft.chars, sizeof t->chars);
  t->length = draft.length;
  t->showState = kTextShown;
  t->align = TextAlignFromHost(request.align);
  t->id = request.id;
  t->pickColor = PickColorOf(request.id);
  t->positionIndex = static_cast<LONG>(n);
  t->anchorIndex = static_cast<LONG>(n + 1);
  t->font = static_cast<LONG>(request.font);
  t->textType = request.textType;
  t->height = leaf->height;
  t->width = fonts.CurrentWidth()->width;
  t->angle = fonts.CurrentAngle()->angle;
  if (newFigure) {
    zimShowTextFigure fig;
    fig.wideChars.assign(reinterpret_cast<const char16_t*>(wide),
                         static_cast<std::size_t>(wideCount));
    fig.charCount = wideCount;
    store.figures.push_back(std::move(fig));
    figure = static_cast<LONG>(store.figures.size() - 1);
    // Without a device record the figure is listed with its string but no glyphs, and addedFigure
    // tells the caller that it is new.
    if (glyphRecord != nullptr) {
      BuildFigureInFont(store.figures.back(), glyphRecord, fonts, request.font, leaf->height,
                        store.meshVertices, store.meshIndices);
    }
    const auto index = static_cast<ULONG>(figure);
    f.figures.Append(&index, 1);
    *addedFigure = true;
  }
  t->figure = figure;
  // The extent has to be measured before the matrix is made, since right and centre alignment
  // shift by it.
  t->extent = fonts.Measure(t->chars, t->length);
  const double* matrix = request.matrix;
  if (glyphs) {
    double placed[16];
    if (!HostPlacement(matrix, placed)) {
      // Without a placement the glyphs lie at the text's position, along
      // the font's angle in the host's ground plane.
      DefaultHostMatrix(request.position, t->angle, placed);
    }
    float em = 0.0f, avg = 0.0f, descent = -1.0f;
    if (!fonts.Proportions(request.font, &em, &avg, &descent)) descent = -1.0f;
    t->localMatrix = TextMatrix(
        t->align, t->height, t->extent, placed,
        fonts.WidthStretch(request.font, t->height, t->width, t->chars, t->length, t->extent),
        descent);
  }
  ApplyTextScale(*t, points.data[n], points.data[n + 1], Settings().textScale);

  // The record's position becomes the text's index, and the current height element lists it so
  // that LayoutFontTexts reaches it.
  const ULONG index = records.count;
  records.data[records.count++] = t;
  leaf->texts.data[leaf->texts.count++] = index;
  return index;
}

}  // namespace vorerar
