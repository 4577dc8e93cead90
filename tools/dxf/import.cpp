#include "tools/dxf/import.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string_view>
#include <tuple>

#include "ZimGlobals.h"
#include "platform/gdi/wingdi.h"
#include "platform/text/fontengine.h"
#include "tools/dxf/flatten.h"
#include "tools/dxf/raster.h"
#include "tools/dxf/text.h"

namespace dxf {

namespace {

constexpr int kMeshContainer = 0, kLineContainer = 1, kTextContainer = 2, kPointContainer = 3;
constexpr int kMaxDepth = 16;       // nesting of block references
constexpr int kDefaultWeight = 25;  // hundredths of a millimetre
// Why an entity is left out, as the report says it.
constexpr const char* kNoDrawing = "no drawing for this kind";
constexpr const char* kPaperSpace = "in a paper space layout";
constexpr const char* kHiddenLayer = "on a layer that is off or frozen";
constexpr const char* kMissingBlock = "its block does not exist";
constexpr const char* kTooDeep = "blocks nested more than 16 deep";
constexpr const char* kInsideItself = "its block holds a reference to itself";
constexpr const char* kTooLarge = "too large for one mesh";
constexpr const char* kPastLimit = "past the limit of block expansion";
constexpr const char* kOutsideExtent = "outside the drawing's extent";
constexpr const char* kDrawsNothing = "of no size, or empty";
constexpr const char* kEmptyBlock = "its block draws nothing";
// The visitors over the kinds of geometry end in this: a kind added to the
// geometry and forgotten in one of them does not compile.
template <typename>
constexpr bool kKindForgotten = false;
// The library keeps a mesh's vertex, wire and triangle-index counts in 16
// bits.
constexpr unsigned kMeshLimit = 65535;
// The library has no textures: a picture is drawn as faces, one per run of
// cells of one colour in a row, on a grid of at most this many cells in at
// most this many colours (a material, and a mesh or more, each).
constexpr long kPictureCells = 25600;
constexpr int kPictureColours = 128;

// What a block reference hands down to the entities of its block.
struct Context {
  Affine m;
  double scale = 1;  // largest stretch of m: tolerances shrink by it
  int layer = -1;    // the layer that entities on layer 0 take (-1: none)
  Rgb color{255, 255, 255};
  int linetype = kLinetypeContinuous;
  int lineweight = kWeightDefault;
  double linetypeScale = 1;
  std::vector<int> blocks;            // being expanded, against cycles
  const Entity* reference = nullptr;  // the model space INSERT being expanded
};

double Stretch(const Affine& m) {
  // The columns of m are the images of the unit axes, so the longest one gives the stretch. The
  // tiny floor keeps One from dividing its tolerance by zero when a block is scaled to nothing.
  return std::max({Length(m.x), Length(m.y), Length(m.z), 1e-300});
}

bool Contains(const std::vector<Vec3>& poly, Vec3 p) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec3 &a = poly[i], &b = poly[j];
    // Even-odd test with a ray towards positive x; z is ignored. Comparing with > on both ends
    // counts a shared vertex for one of its two edges only, and it also rules out a.y == b.y, so
    // the division has a nonzero divisor.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
      in = !in;
    }
  }
  return in;
}

double Area2(const std::vector<Vec3>& poly) {
  double s = 0;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    // Sums trapezoids under the edges into twice the signed area, positive for counter-clockwise:
    // the unit square gives 2. HatchMesh uses it only to find loops without area.
    s += (poly[j].x - poly[i].x) * (poly[j].y + poly[i].y);
  }
  return s;
}

// A font of a text as the library gets it: the face, the cell height and the
// width (both world units, as the library cuts them), italic.
struct TextFont {
  std::string face = "Arial";
  double height = 0, width = 0;
  bool bold = false, italic = false;
};

// Text widths as the library measures them: in a font of the text's height
// and width, each cut to whole units; and the shape of each face, from its
// outlines: how high its cell and its descent are for a capital's height.
class TextMeasure {
 public:
  // A memory device context is enough for measuring, since nothing is drawn into it.
  TextMeasure() : dc_(CreateCompatibleDC(nullptr)) {}
  ~TextMeasure() {
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;

  double Width(const std::string& text, const TextFont& f) {
    if (dc_ == nullptr || text.empty()) return 0;
    HFONT font = CreateFontA(static_cast<int>(std::min(f.height, 1e9)),
                             static_cast<int>(std::min(f.width, 1e9)), 0, 0, f.bold ? 700 : 400,
                             f.italic, 0, 0, 0, 0, 0, 0, 0, f.face.c_str());
    if (font == nullptr) return 0;
    HGDIOBJ old = SelectObject(dc_, font);
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc_, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc_, old);
    DeleteObject(font);
    return size.cx;
  }

  struct Shape {
    double cellPerCap = 1.6;     // cell height over the height of "H"
    double descentPerCap = 0.3;  // descent below the baseline over it
  };
  const Shape& FaceShape(const std::string& face) {
    auto it = shapes_.find(face);
    if (it != shapes_.end()) return it->second;
    Shape shape;
    LOGFONTA lf{};
    lf.lfHeight = -1000;  // an em of 1000
    std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    if (platform::text::FontPtr font = platform::text::OpenFont(lf)) {
      platform::text::GlyphOutline h;
      const auto& m = font->GetMetrics();
      if (font->Outline(U'H', 0.01f, &h) && h.blackBoxY > 0.1f && m.height > 0) {
        shape.cellPerCap = m.height / 1000.0 / h.blackBoxY;
        shape.descentPerCap = m.descent / 1000.0 / h.blackBoxY;
      }
    }
    return shapes_[face] = shape;
  }

 private:
  HDC dc_;
  std::map<std::string, Shape> shapes_;
};

// The library's light: the way towards it in world coordinates (z up), the
// part of it a face looking straight up takes, and the ambient part of a
// face's colour.
const Vec3 kTowardsLight = Normalized({1.5, -2.0, 2.5});
constexpr float kLightOnTop = 0.7071f;
constexpr float kAmbient = 0.4f;

// One mesh as the library takes it: vertices, wires as index pairs, and
// polygons with holes as vertex index lists.
struct MeshPiece {
  std::vector<double> xyz;
  std::vector<ULONG> wires;
  struct Polygon {
    std::vector<ULONG> outer;
    std::vector<std::vector<ULONG>> holes;
  };
  std::vector<Polygon> polygons;
  // Running total of the indices that the polygons will need once triangulated. Whoever adds a
  // polygon must add its Indices here, or Fits works from a stale total.
  unsigned triangleIndices = 0;

  unsigned VertexCount() const { return static_cast<unsigned>(xyz.size() / 3); }
  static unsigned Indices(const Polygon& p) {
    unsigned n = 3 * static_cast<unsigned>(p.outer.size()) - 6;
    for (const auto& h : p.holes) n += 3 * static_cast<unsigned>(h.size()) + 6;
    return n;
  }
  bool Fits(unsigned vertices, unsigned wireIndices, unsigned indices) const {
    return VertexCount() + vertices <= kMeshLimit && wires.size() + wireIndices <= kMeshLimit &&
           triangleIndices + indices <= kMeshLimit && polygons.size() < kMeshLimit / 2;
  }
  ULONG Add(Vec3 p) {
    xyz.insert(xyz.end(), {p.x, p.y, p.z});
    return VertexCount() - 1;
  }
  bool Empty() const { return polygons.empty() && wires.empty(); }
  Vec3 At(ULONG i) const { return {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]}; }
  // Drawings do not keep a winding, and the library lights one side of a
  // face: each face is turned to the light, so that whatever side is seen
  // shows the light it faces (both sides of a face shade alike).
  void TurnToLight(Polygon& p) const {
    Vec3 n;  // Newell's normal of the outline
    for (size_t i = 0, j = p.outer.size() - 1; i < p.outer.size(); j = i++) {
      Vec3 a = At(p.outer[j]), b = At(p.outer[i]);
      n = n + Vec3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
    }
    if (Dot(n, kTowardsLight) * kLibraryWinding >= 0) return;
    std::reverse(p.outer.begin(), p.outer.end());
    for (auto& h : p.holes) std::reverse(h.begin(), h.end());
  }
  // The sign that makes a counter-clockwise outline (seen from its
  // normal's side) lit from that side in the library.
  static constexpr double kLibraryWinding = 1;
};

class Emitter {
 public:
  Emitter(const Drawing& d, const ImportOptions& o, ImportReport& r) : d_(d), o_(o), r_(r) {}

  void Run() {
    r_.read = d_.read;
    r_.unknown = d_.unknown;
    r_.paperSpace = d_.paperSpace;
    long entities = 0;
    for (const auto& [kind, n] : d_.read) entities += n;
    r_.expansionLimit =
        std::clamp(100 * entities, ImportReport::kLeastExpansion, ImportReport::kMostExpansion);
    for (const auto& [kind, n] : d_.unknown) {
      auto& s = r_.skipped[{kind, kNoDrawing}];
      s.count = n;
      auto it = d_.unknownHandles.find(kind);
      if (it != d_.unknownHandles.end()) s.handles = it->second;
    }
    for (const auto& [kind, n] : d_.paperSpaceKinds) r_.skipped[{kind, kPaperSpace}].count = n;
    for (const auto& [key, left] : d_.dropped) r_.skipped[key] = left;
    Context top;
    Box drawing = Bounds(d_.entities, top.m, 0);
    if (o_.normalizeUnits) Normalize(drawing);
    top.m = Affine::Scaling({r_.scale, r_.scale, r_.scale}) * Affine::Translation(r_.origin * -1);
    top.scale = r_.scale;
    top.linetypeScale = r_.scale;  // dash lengths are world units
    if (!drawing.Empty()) {
      r_.extent.Add(r_.ToWorld(drawing.lo));
      r_.extent.Add(r_.ToWorld(drawing.hi));
    }
    double diagonal = r_.extent.Diagonal();
    tolerance_ = diagonal > 0 ? diagonal * o_.relativeTolerance : 1e-3;
    r_.tolerance = tolerance_;
    double luminance = 0.3 * o_.background.r + 0.59 * o_.background.g + 0.11 * o_.background.b;
    white_ = luminance < 128 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    top.color = white_;
    HighlightDirs();
    Entities(d_.entities, top);
    zimShowTrianglize();
  }

 private:
  // ---- units ----
  // The scale by a power of ten that gives the drawing 10,000 units across
  // and its smallest text 10 units, within 10,000,000 across; the origin
  // moves to the drawing's middle when that lies further off than a
  // thousand times its size.
  void Normalize(const Box& drawing) {
    double diagonal = drawing.Diagonal();
    // Written as a negated comparison so that NaN is turned away too. An empty drawing keeps the
    // scale and origin already in the report.
    if (!(diagonal > 0) || !std::isfinite(diagonal)) return;
    double smallest = SmallestText(d_.entities, 1, 0);
    double scale = 1;
    // With a diagonal of 2000 and a smallest text of 0.5, scale 10 gives 20,000 across but text of
    // 5, so the loop goes on to 100. Without text, smallest is infinite and only the size counts.
    // The scale starts at 1, so a drawing is never made smaller.
    while (scale < 1e12 && (diagonal * scale < 1e4 || smallest * scale < 10) &&
           diagonal * scale * 10 <= 1e7) {
      scale *= 10;
    }
    r_.scale = scale;
    Vec3 c = drawing.Center();
    if (Length(c) > diagonal * 1000) {
      // Round numbers stay round: the origin on a grid of the drawing's size.
      double grid = std::pow(10.0, std::floor(std::log10(diagonal)));
      // A diagonal of 250 gives a grid of 100, and a centre at 1234567 moves the origin to
      // 1234600.
      r_.origin = {std::round(c.x / grid) * grid, std::round(c.y / grid) * grid,
                   std::round(c.z / grid) * grid};
    }
  }
  // Returns the smallest positive text height in the list, or INFINITY when there is none. Block
  // results are cached in the block's own units and multiplied by the scale of each reference, so
  // a block used many times is searched once.
  double SmallestText(const std::vector<Entity>& list, double scale, int depth) {
    double smallest = INFINITY;
    for (const Entity& e : list) {
      if (const auto* t = std::get_if<Text>(&e.geometry)) {
        if (t->height > 0) smallest = std::min(smallest, t->height * scale);
      } else if (const auto* ins = std::get_if<Insert>(&e.geometry)) {
        auto it = d_.blockIndex.find(ins->block);
        if (it == d_.blockIndex.end() || depth >= kMaxDepth) continue;
        // Text height follows the y scale. The floor also avoids INFINITY times zero, which would
        // be NaN for a block without text.
        double s = std::max(std::fabs(ins->scale.y), 1e-9);
        auto cached = smallestText_.find(it->second);
        double inner = 0;
        if (cached != smallestText_.end()) {
          inner = cached->second;
        } else {
          smallestText_[it->second] = INFINITY;  // a block inside itself adds nothing
          inner = SmallestText(d_.blocks[it->second].entities, 1, depth + 1);
          smallestText_[it->second] = inner;
        }
        smallest = std::min(smallest, inner * s * scale);
      }
    }
    return smallest;
  }

  // ---- extent ----
  Box Bounds(const std::vector<Entity>& list, const Affine& m, int depth) {
    Box box;
    for (const Entity& e : list) box.Merge(Bounds(e, m, depth));
    return box;
  }
  Box Bounds(const Entity& e, const Affine& m, int depth) {
    Box box;
    auto add = [&](Vec3 p) { box.Add(m.Apply(p)); };
    auto addLocal = [&](const Plane& plane, Vec3 p) {
      box.Add(m.Apply(OcsToWorld(plane).Apply(p)));
    };
    std::visit(
        [&](const auto& g) {
          using T = std::decay_t<decltype(g)>;
          if constexpr (std::is_same_v<T, Path>) {
            for (const Vec3& p : g.points) g.planar ? addLocal(g.plane, p) : add(p);
          } else if constexpr (std::is_same_v<T, Arc>) {
            for (double dx : {-1.0, 1.0}) {
              for (double dy : {-1.0, 1.0}) {
                addLocal(g.plane, g.center + Vec3{dx * g.radius, dy * g.radius, 0});
              }
            }
          } else if constexpr (std::is_same_v<T, Ellipse>) {
            double r = Length(g.major);
            for (double dx : {-r, r}) {
              for (double dy : {-r, r}) {
                for (double dz : {-r, r}) add(g.center + Vec3{dx, dy, dz});
              }
            }
          } else if constexpr (std::is_same_v<T, Spline>) {
            for (const Vec3& p : g.control) add(p);
            for (const Vec3& p : g.fit) add(p);
          } else if constexpr (std::is_same_v<T, Point>) {
            add(g.at);
          } else if constexpr (std::is_same_v<T, Text>) {
            add(g.at);
          } else if constexpr (std::is_same_v<T, Face>) {
            for (const Vec3& p : g.corners) add(p);
          } else if constexpr (std::is_same_v<T, Wipeout>) {
            for (const Vec3& p : g.outline) add(p);
          } else if constexpr (std::is_same_v<T, Image>) {
            for (auto [s, t] : g.clip) add(g.at + g.u * s + g.v * t);
            if (g.clip.empty()) {
              add(g.at);
              add(g.at + g.u + g.v);
            }
          } else if constexpr (std::is_same_v<T, Mesh>) {
            for (const Vec3& p : g.vertices) add(p);
          } else if constexpr (std::is_same_v<T, Hatch>) {
            for (const auto& loop : g.loops) {
              for (const HatchEdge& edge : loop) {
                for (const Vec3& p : edge.points) addLocal(g.plane, p);
                for (const Vec3& p : edge.spline.control) addLocal(g.plane, p);
                if (edge.kind == HatchEdge::kLine) {
                  addLocal(g.plane, edge.a);
                  addLocal(g.plane, edge.b);
                } else if (edge.kind != HatchEdge::kPolyline && edge.kind != HatchEdge::kSpline) {
                  double r = edge.kind == HatchEdge::kArc ? edge.radius : Length(edge.b);
                  addLocal(g.plane, edge.a + Vec3{-r, -r, 0});
                  addLocal(g.plane, edge.a + Vec3{r, r, 0});
                }
              }
            }
          } else if constexpr (std::is_same_v<T, Ray>) {
            // Lines without end do not widen the extent; they are clipped
            // to it.
          } else if constexpr (std::is_same_v<T, Insert>) {
            auto it = d_.blockIndex.find(g.block);
            if (it == d_.blockIndex.end() || depth >= kMaxDepth) return;
            Box local = BlockBounds(it->second, depth + 1);
            if (local.Empty()) return;
            // The copies of an array differ by a translation: the box
            // of the corner copies holds them all.
            for (int c : {0, g.columns - 1}) {
              for (int r : {0, g.rows - 1}) {
                Affine im = m * InsertMatrix(g, it->second, c, r);
                for (int k = 0; k < 8; ++k) {
                  box.Add(im.Apply({(k & 1) ? local.hi.x : local.lo.x,
                                    (k & 2) ? local.hi.y : local.lo.y,
                                    (k & 4) ? local.hi.z : local.lo.z}));
                }
              }
            }
          } else {
            static_assert(kKindForgotten<T>, "a kind of geometry without bounds");
          }
        },
        e.geometry);
    return box;
  }
  Box BlockBounds(int block, int depth) {
    auto it = blockBounds_.find(block);
    if (it != blockBounds_.end()) return it->second;
    blockBounds_[block] = Box{};  // a block that contains itself adds nothing
    Box box = Bounds(d_.blocks[block].entities, Affine{}, depth);
    blockBounds_[block] = box;
    return box;
  }
  Affine InsertMatrix(const Insert& ins, int block, int column, int row) const {
    Affine m = OcsToWorld(ins.plane) * Affine::Translation(ins.at) *
               Affine::RotationZ(ins.rotation) *
               Affine::Translation({column * ins.columnSpacing, row * ins.rowSpacing, 0}) *
               Affine::Scaling(ins.scale) * Affine::Translation(d_.blocks[block].base * -1);
    return m;
  }

  // ---- styles ----
  void HighlightDirs() {
    USHORT rgb[3] = {o_.highlight.r, o_.highlight.g, o_.highlight.b};
    zimShowCreatePen(nullptr, 0, 1.0f, kDefaultWeight, rgb, 0);
    ++r_.pens;
    float ambient[4], diffuse[4], black[4] = {0, 0, 0, 1};
    MaterialColors(o_.highlight, ambient, diffuse);
    zimShowCreateMaterial(0, rgb, ambient, diffuse, black, black, 0.0f, 0);
    ++r_.materials;
    zimShowCreatePointShape(rgb, 0, 900, 0);
    ++r_.pointShapes;
    zimShowCreateTextColor(rgb, 0);
    ++r_.textColors;
  }
  static void MaterialColors(Rgb c, float* ambient, float* diffuse) {
    // The library's light falls at about 45 degrees from above (a face
    // looking up takes 0.71 of it): a face seen from above shows its full
    // colour, faces turned from the light fall to 0.4 of it, so that the
    // sides of a solid differ.
    // The library takes a component of 0 for one not given and lifts it to
    // 0.1: a drawing's 0 is given as a thousandth, which draws as 0.
    float v[3] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
    for (int i = 0; i < 3; ++i) {
      ambient[i] = std::max(v[i] * kAmbient, 1e-3f);
      diffuse[i] = std::max(v[i] * (1 - kAmbient) / kLightOnTop, 1e-3f);
    }
    ambient[3] = diffuse[3] = 1.0f;
  }
  int EffectiveLayer(const Entity& e, const Context& ctx) const {
    return e.style.layer == 0 && ctx.layer >= 0 ? ctx.layer : e.style.layer;
  }
  Rgb Aci(int index) const { return index == 7 ? white_ : AciColor(index); }
  Rgb LayerColor(int layer) const {
    const Layer& l = d_.layers[layer];
    return l.trueColor >= 0 ? TrueColor(l.trueColor) : Aci(l.color);
  }
  Rgb ColorOf(const Style& s, int layer, const Context& ctx) const {
    if (s.trueColor >= 0) return TrueColor(s.trueColor);
    if (s.color == kByLayer) return LayerColor(layer);
    if (s.color == kByBlock) return ctx.color;
    return Aci(s.color);
  }
  int LinetypeOf(const Style& s, int layer, const Context& ctx) const {
    if (s.linetype == kLinetypeByLayer) return d_.layers[layer].linetype;
    if (s.linetype == kLinetypeByBlock) return ctx.linetype;
    return s.linetype;
  }
  int WeightOf(const Style& s, int layer, const Context& ctx) const {
    int w = s.lineweight;
    if (w == kWeightByLayer) w = d_.layers[layer].lineweight;
    if (w == kWeightByBlock) w = ctx.lineweight;
    return w < 0 ? kDefaultWeight : std::min(w, 211);
  }

  ULONG Pen(Rgb c, int linetype, double scale, int weight) {
    std::vector<float> dashes;
    if (linetype >= 0 && linetype < static_cast<int>(d_.linetypes.size())) {
      const auto& pattern = d_.linetypes[linetype].dashes;
      double length = 0;
      bool gaps = false;
      for (double v : pattern) {
        length += std::fabs(v) * scale;
        gaps = gaps || v < 0;
      }
      // A pattern finer than the drawing can show, or without gaps, is
      // drawn solid.
      if (gaps && pattern.size() >= 2 && length > r_.extent.Diagonal() * 2e-4) {
        for (double v : pattern) {
          double dash = v * scale;
          // A dot becomes a short dash, so that it shows.
          if (v == 0) dash = length * 0.02;
          dashes.push_back(static_cast<float>(dash));
        }
      }
    }
    return Styled(pens_, std::make_tuple(c, dashes, weight), r_.pens, [&] {
      USHORT rgb[3] = {c.r, c.g, c.b};
      return zimShowCreatePen(dashes.empty() ? nullptr : dashes.data(),
                              static_cast<int>(dashes.size()), 1.0f, static_cast<SHORT>(weight),
                              rgb, 0);
    });
  }
  LONG Material(Rgb c) {
    return Styled(materials_, c, r_.materials, [&] {
      USHORT rgb[3] = {c.r, c.g, c.b};
      float ambient[4], diffuse[4], black[4] = {0, 0, 0, 1};
      MaterialColors(c, ambient, diffuse);
      return zimShowCreateMaterial(0, rgb, ambient, diffuse, black, black, 0.0f, 0);
    });
  }
  // The material of wipeouts: lit, it gives the background's colour. The
  // library shows a material whose ambient or diffuse part names the
  // background in contrast (white on black), so neither does: the ambient
  // part is one step off the background in blue, the diffuse part nearly
  // nothing.
  LONG WipeoutMaterial() {
    if (wipeout_ != 0) return wipeout_;
    Rgb c = o_.background;
    USHORT rgb[3] = {c.r, c.g, c.b};
    // (A component of 0 would be lifted to 0.1: a thousandth draws as 0.)
    float ambient[4] = {std::max(c.r / 255.0f, 1e-3f), std::max(c.g / 255.0f, 1e-3f),
                        (c.b < 255 ? c.b + 1 : c.b - 1) / 255.0f, 1.0f};
    bool black = c.r == 0 && c.g == 0 && c.b == 0;
    float diffuse[4] = {1e-3f, 1e-3f, black ? 2 / 255.0f : 1e-3f, 1.0f}, none[4] = {0, 0, 0, 1};
    wipeout_ = zimShowCreateMaterial(0, rgb, ambient, diffuse, none, none, 0.0f, 0);
    ++r_.materials;
    return wipeout_;
  }
  ULONG TextColor(Rgb c) {
    return Styled(textColors_, c, r_.textColors, [&] {
      USHORT rgb[3] = {c.r, c.g, c.b};
      return zimShowCreateTextColor(rgb, 0);
    });
  }
  ULONG PointShape(Rgb c) {
    return Styled(shapes_, c, r_.pointShapes, [&] {
      USHORT rgb[3] = {c.r, c.g, c.b};
      return zimShowCreatePointShape(rgb, 0, 500, 0);
    });
  }
  // The style made for `key` before, or a new one made by `make` (counted).
  template <typename Map, typename Make>
  static typename Map::mapped_type Styled(Map& made, const typename Map::key_type& key, long& count,
                                          Make make) {
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    const typename Map::mapped_type style = make();
    ++count;
    made[key] = style;
    return style;
  }

  // ---- output ----
  void EmitPolyline(const std::vector<Vec3>& local, const Context& ctx, ULONG pen) {
    if (local.empty()) return;
    std::vector<double> xyz;
    xyz.reserve(local.size() * 3);
    for (const Vec3& p : local) {
      Vec3 w = ctx.m.Apply(p);
      xyz.insert(xyz.end(), {w.x, w.y, w.z});
    }
    ULONG handle = static_cast<ULONG>(r_.polylines);
    LONG id = EntityId(kLineContainer, handle);
    if (depth_ > 0) expandedVertices_ += static_cast<long>(local.size());
    ULONG made = zimShowCreatePolylines(id, xyz.data(), static_cast<int>(local.size()), 0);
    if (made == 0xFFFFFFFFu) return;
    if (made != handle) zimShowCreatePolylines(EntityId(kLineContainer, made), nullptr, made, 0);
    if (pen != currentPen_) {
      zimShowAppendPen(pen);
      currentPen_ = pen;
    }
    zimShowAppendPolylines(made);
    ++r_.polylines;
  }
  void EmitMesh(const MeshPiece& piece, LONG material) {
    if (piece.Empty()) return;
    if (depth_ > 0) expandedVertices_ += static_cast<long>(piece.VertexCount());
    ULONG handle = static_cast<ULONG>(r_.meshes);
    ULONG mesh = zimShowCreateMesh(EntityId(kMeshContainer, handle));
    if (mesh == 0xFFFFFFFFu) return;
    if (mesh != handle) zimShowCopyMesh(mesh, EntityId(kMeshContainer, mesh), nullptr);
    zimShowAppendVertexs(const_cast<double*>(piece.xyz.data()),
                         static_cast<int>(piece.VertexCount()));
    if (!piece.wires.empty()) {
      zimShowAppendWires(const_cast<ULONG*>(piece.wires.data()),
                         static_cast<int>(piece.wires.size()));
    }
    for (auto poly : piece.polygons) {
      piece.TurnToLight(poly);
      ULONG p = zimShowAppendPolygon(const_cast<ULONG*>(poly.outer.data()), nullptr,
                                     static_cast<int>(poly.outer.size()), 0);
      for (const auto& hole : poly.holes) {
        zimShowAppendHole(p, const_cast<ULONG*>(hole.data()), static_cast<UINT>(hole.size()));
      }
    }
    zimShowAppendMaterial(material);
    zimShowAppendMesh(mesh);
    ++r_.meshes;
  }
  void EmitPoint(Vec3 at, const Context& ctx, Rgb c) {
    ULONG shape = PointShape(c);
    Vec3 w = ctx.m.Apply(at);
    double xyz[3] = {w.x, w.y, w.z};
    ULONG p = zimShowCreatePoint(xyz, EntityId(kPointContainer, static_cast<ULONG>(r_.points)));
    if (p == 0xFFFFFFFFu) return;
    zimShowAppendPointShape(shape);
    zimShowAppendPoint(p, 1);
    ++r_.points;
  }

  // ---- texts ----
  // Where a text lies: the world point its alignment refers to, the unit
  // vectors along its baseline and up from it, its angle on the ground
  // plane (degrees), the mirrors of backwards and upside-down texts, the
  // lean of an oblique one, and world units per drawing unit along it.
  struct Frame {
    Vec3 at, along, up, normal;
    double angle = 0;
    bool backwards = false, upsideDown = false;
    double oblique = 0;  // radians
    double scaleAlong = 1, scaleUp = 1;
  };

  // The face a style's font maps to; Arial when nothing fits.
  std::string FaceOf(const std::string& file, const std::string& family) {
    const std::string key = file + '|' + family;
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    std::string face = platform::text::CadFontFamily(file, family);
    face = face.empty() ? std::string("Arial") : Utf8ToGb18030(face);
    if (face.size() >= LF_FACESIZE) face = "Arial";
    return faces_[key] = face;
  }
  std::string StyleFace(const std::string& style) {
    auto s = d_.textStyles.find(style);
    if (s == d_.textStyles.end()) return "Arial";
    return FaceOf(s->second.font, s->second.family);
  }

  // The font's width that makes `bytes` `factor` times as wide as in the
  // natural font (0: natural).
  double WidthFor(const std::string& bytes, TextFont f, double factor) {
    if (std::fabs(factor - 1) < 1e-3 || !(factor > 0) || bytes.empty()) return 0;
    double natural = measure_.Width(bytes, f);
    f.width = f.height / 2;
    double got = measure_.Width(bytes, f);
    return got > 0 && natural > 0 ? f.width * natural * factor / got : 0;
  }

  // One library text: `bytes` in font `f`, its baseline through `base`,
  // aligned there left (0), centred (1) or right (2); `extent` its measured
  // width and `cap` its capital height, world units. GDI draws the screen
  // text at the position, Direct3D the glyphs through the matrix, which
  // also mirrors and leans them; a mirrored text keeps its box on both.
  void EmitPiece(const std::string& bytes, const TextFont& f, const Frame& fr, Vec3 base,
                 int horizontal, double extent, double cap, Rgb color, bool underline = false,
                 bool overline = false) {
    if (bytes.empty()) return;
    LOGFONTA lf{};
    lf.lfHeight = static_cast<LONG>(std::min(f.height * 10, 2.0e9));
    lf.lfWidth = static_cast<LONG>(std::min(f.width * 10, 2.0e9));
    lf.lfEscapement = static_cast<LONG>(std::lround(std::fmod(fr.angle + 360, 360) * 10)) % 3600;
    lf.lfWeight = f.bold ? 700 : 400;
    lf.lfItalic = f.italic ? 1 : 0;
    std::strncpy(lf.lfFaceName, f.face.c_str(), LF_FACESIZE - 1);
    ULONG font = zimShowAppendFont(&lf, f.height);
    if (font == 0xFFFFFFFFu) return;
    static const USHORT kHorizontal[3] = {0, 6, 2};
    horizontal = std::clamp(horizontal, 0, 2);
    const double share = horizontal * 0.5;  // of the extent before the alignment point
    Vec3 position = base, origin = base;
    Vec3 ax = fr.along, ay = fr.up;
    USHORT align = 24 | kHorizontal[horizontal];
    if (fr.backwards) {
      // Mirrored about the alignment point: the box runs the other way.
      Vec3 start = base - fr.along * ((1 - share) * extent);
      position = start;
      align = 24;
      ax = fr.along * -1;
      origin = start + fr.along * extent;
    }
    if (fr.upsideDown) {
      // Hanging below the baseline; the screen text stands in that band.
      ay = fr.up * -1;
      position = position - fr.up * cap;
    }
    // Italic faces lean about 12 degrees already.
    double lean = std::tan(fr.oblique) - (f.italic ? 0.2126 : 0);
    Vec3 row1 = ay + ax * lean;
    double matrix[16] = {ax.x,        ax.y,        ax.z,        0, row1.x,   row1.y,   row1.z,   0,
                         fr.normal.x, fr.normal.y, fr.normal.z, 0, origin.x, origin.y, origin.z, 1};
    double xyz[3] = {position.x, position.y, position.z};
    LONG id = EntityId(kTextContainer, static_cast<ULONG>(r_.texts));
    ULONG text = zimShowCreateText(id, bytes.c_str(), xyz, align, font, xyz, matrix, 0);
    if (text == 0xFFFFFFFFu) return;
    if (text != static_cast<ULONG>(r_.texts)) {
      zimShowCopyText(EntityId(kTextContainer, text), text, 0, 0, 0, nullptr, nullptr);
    }
    zimShowAppendTextColor(TextColor(color));
    zimShowAppendText(text);
    ++r_.texts;
    if (underline || overline) {
      Vec3 start = fr.backwards ? position : base - fr.along * (share * extent);
      Context flat;
      ULONG pen = Pen(color, kLinetypeContinuous, 1, kDefaultWeight);
      for (double level : {underline ? -0.2 : NAN, overline ? 1.25 : NAN}) {
        if (std::isnan(level)) continue;
        Vec3 a = start + fr.up * (level * cap), b = a + fr.along * extent;
        EmitPolyline({a, b}, flat, pen);
      }
    }
  }

  // A TEXT or ATTRIB (one line), or an MTEXT laid out in lines.
  void EmitText(const Text& t, const Context& ctx, Rgb color) {
    Affine ocs = IsWorldPlane(t.plane) ? Affine{} : OcsToWorld(t.plane);
    Frame fr;
    double rotation = t.rotation;
    fr.backwards = (t.generation & 2) != 0;
    fr.upsideDown = (t.generation & 4) != 0;
    if (fr.backwards && fr.upsideDown) {
      // Both mirrors are half a turn.
      rotation += M_PI;
      fr.backwards = fr.upsideDown = false;
    }
    Vec3 along = ocs.ApplyLinear({std::cos(rotation), std::sin(rotation), 0});
    Vec3 up = ocs.ApplyLinear({-std::sin(rotation), std::cos(rotation), 0});
    Vec3 worldAlong = ctx.m.ApplyLinear(along), worldUp = ctx.m.ApplyLinear(up);
    if (Cross(worldAlong, worldUp).z < 0) {
      // Seen from above the text reads mirrored (a mirrored block, a plane
      // facing down): a backwards text along the other way, so that the
      // screen text, always upright, keeps its box.
      worldAlong = worldAlong * -1;
      fr.backwards = !fr.backwards;
    }
    fr.scaleAlong = Length(worldAlong);
    fr.scaleUp = Length(worldUp);
    double cap = t.height * fr.scaleUp;
    if (!(cap > 0) || !std::isfinite(cap) || !(fr.scaleAlong > 0) || t.lines.empty()) return;
    fr.along = Normalized(worldAlong);
    fr.up = Normalized(worldUp);
    fr.normal = Normalized(Cross(fr.along, fr.up));
    fr.angle = std::atan2(worldAlong.y, worldAlong.x) * 180 / M_PI;
    fr.oblique = t.oblique;
    fr.at = ctx.m.Apply(t.at);
    const std::string face = StyleFace(t.style);
    // A block scaled unevenly stretches its texts.
    const double stretch = fr.scaleAlong / fr.scaleUp;
    if (t.mtext) {
      EmitMText(t, fr, cap, stretch, face, color);
      return;
    }
    TextFont f;
    f.face = face;
    f.italic = t.oblique > 5 * M_PI / 180;
    const TextMeasure::Shape shape = measure_.FaceShape(face);
    // The height of a DXF text is its capital's height.
    f.height = cap * shape.cellPerCap;
    std::string bytes = Utf8ToGb18030(t.lines[0]);
    double length = t.length * fr.scaleAlong;
    double factor = t.widthFactor * stretch;
    if (t.fit == 1 && length > 0) {
      // Aligned: the height follows the length at the width factor.
      double natural = measure_.Width(bytes, f) * factor;
      if (natural > 0) {
        f.height *= length / natural;
        cap *= length / natural;
      }
    } else if (t.fit == 2 && length > 0) {
      double natural = measure_.Width(bytes, f);
      if (natural > 0) factor = length / natural;
    }
    f.width = WidthFor(bytes, f, factor);
    double extent = measure_.Width(bytes, f);
    // The baseline, from the vertical alignment: the capital's top, its
    // middle, the lowest descender or the baseline itself.
    double shift = t.vertical == 3   ? cap
                   : t.vertical == 2 ? cap / 2
                   : t.vertical == 1 ? -cap * shape.descentPerCap
                                     : 0;
    Vec3 base = fr.at - fr.up * (fr.upsideDown ? -shift : shift);
    EmitPiece(bytes, f, fr, base, t.horizontal, extent, cap, color);
  }

  // MTEXT: paragraphs of runs wrapped to the column width by measured
  // widths, each run a library text in its own font and colour; lines run
  // down from the attachment point, in columns where the drawing has them.
  void EmitMText(const Text& t, const Frame& fr, double cap, double stretch,
                 const std::string& styleFace, Rgb color) {
    struct Piece {
      std::string bytes;
      TextFont font;
      double cap = 0, x = 0, width = 0;
      Rgb color;
      bool underline = false, overline = false;
    };
    struct Line {
      std::vector<Piece> pieces;
      double width = 0, cap = 0;
      bool column = false;  // begins a new column
    };
    const double wrap = t.columnWidth * fr.scaleAlong;
    std::vector<Line> lines;
    for (const TextParagraph& p : ParseMText(t.value)) {
      lines.emplace_back();
      lines.back().column = p.column;
      for (const TextRun& r : p.runs) {
        Piece piece;
        piece.cap = r.height < 0 ? -r.height * fr.scaleUp : r.height * cap;
        piece.font.face = r.font.empty()                          ? styleFace
                          : r.font.find(".") != std::string::npos ? FaceOf(r.font, "")
                                                                  : FaceOf("", r.font);
        piece.font.bold = r.bold;
        piece.font.italic = r.italic || t.oblique > 5 * M_PI / 180;
        piece.font.height = piece.cap * measure_.FaceShape(piece.font.face).cellPerCap;
        if (r.stacked) {
          // A fraction on the line, a little smaller.
          piece.cap *= 0.7;
          piece.font.height *= 0.7;
        }
        piece.color = r.trueColor >= 0 ? TrueColor(r.trueColor)
                      : r.color > 0    ? Aci(r.color)
                                       : color;
        piece.underline = r.underline;
        piece.overline = r.overline;
        const double factor = t.widthFactor * r.width * stretch;
        // Words with the spaces after them; a word that would pass the
        // column's edge begins the next line.
        size_t i = 0;
        const std::string& s = r.text;
        while (i < s.size()) {
          size_t end = s.find_first_not_of(' ', s.find(' ', i));
          if (end == std::string::npos) end = s.size();
          std::string word = s.substr(i, end - i);
          i = end;
          std::string bare = word.substr(0, word.find_last_not_of(' ') + 1);
          TextFont f = piece.font;
          const std::string bareBytes = Utf8ToGb18030(bare);
          f.width = WidthFor(bareBytes, f, factor);
          const double w = measure_.Width(bareBytes, f);
          Line* line = &lines.back();
          if (wrap > 0 && !line->pieces.empty() && line->width + w > wrap * 1.0001) {
            lines.emplace_back();
            line = &lines.back();
          }
          if (line->pieces.empty() || line->pieces.back().bytes.empty() ||
              line->pieces.back().font.face != piece.font.face ||
              line->pieces.back().cap != piece.cap || !(line->pieces.back().color == piece.color) ||
              line->pieces.back().underline != piece.underline ||
              line->pieces.back().overline != piece.overline || r.stacked) {
            line->pieces.push_back(piece);
            line->pieces.back().bytes.clear();
            line->pieces.back().x = line->width;
          }
          Piece& last = line->pieces.back();
          std::string text = last.bytes.empty() ? std::string() : last.bytes;
          last.bytes = text + Utf8ToGb18030(word);
          last.font.width = WidthFor(last.bytes, last.font, factor);
          last.width = measure_.Width(last.bytes, last.font);
          line->width = last.x + last.width;
        }
      }
    }
    // Heights of the lines, and where each column's lines begin.
    const double spacing = t.lineSpacing > 0 ? t.lineSpacing : 5.0 / 3.0;
    std::vector<double> depth(lines.size());  // baseline below the top
    std::vector<int> column(lines.size());
    int col = 0;
    double d = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
      Line& line = lines[k];
      line.cap = cap;
      for (const Piece& p : line.pieces) line.cap = std::max(line.cap, p.cap);
      const bool columns = t.columns > 1 && col + 1 < t.columns;
      const double next = k == 0 || depth[k - 1] == 0 ? line.cap : d + line.cap * spacing;
      const double height =
          (col < static_cast<int>(t.columnHeights.size()) && t.columnHeights[col] > 0
               ? t.columnHeights[col]
               : t.columnHeight) *
          fr.scaleUp;
      if (k > 0 && columns && (line.column || (height > 0 && next > height))) {
        ++col;
        d = line.cap;
      } else {
        d = k == 0 ? line.cap : d + line.cap * spacing;
      }
      depth[k] = d;
      column[k] = col;
    }
    double total = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
      if (column[k] == 0) total = depth[k];
    }
    const double offset = t.vertical == 2 ? total / 2 : t.vertical == 1 ? total : 0;
    const double share = std::clamp(t.horizontal, 0, 2) * 0.5;
    const double columnStep = (t.columnWidth + t.columnGutter) * fr.scaleAlong;
    // Lines read along the text's direction; a mirrored text's run the
    // other way, each piece mirrored in its own box.
    const Vec3 reading = fr.backwards ? fr.along * -1 : fr.along;
    for (size_t k = 0; k < lines.size(); ++k) {
      const Line& line = lines[k];
      Vec3 start = fr.at - fr.up * (depth[k] - offset) +
                   reading * (column[k] * columnStep - share * line.width);
      for (const Piece& p : line.pieces) {
        std::string bytes = p.bytes;
        while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
        EmitPiece(bytes, p.font, fr, start + reading * p.x, 0, measure_.Width(bytes, p.font), p.cap,
                  p.color, p.underline, p.overline);
      }
    }
  }

  // Closed outlines (world coordinates) and their holes as one mesh, with
  // the outlines as wires.
  void Polygons(
      const std::vector<std::pair<std::vector<Vec3>, std::vector<std::vector<Vec3>>>>& polys,
      LONG material) {
    MeshPiece piece;
    for (const auto& [outer, holes] : polys) {
      MeshPiece::Polygon poly;
      unsigned vertices = static_cast<unsigned>(outer.size());
      for (const auto& h : holes) vertices += static_cast<unsigned>(h.size());
      MeshPiece::Polygon probe;
      probe.outer.resize(outer.size());
      for (const auto& h : holes) probe.holes.emplace_back(h.size());
      unsigned indices = MeshPiece::Indices(probe);
      if (!piece.Fits(vertices, 2 * vertices, indices)) {
        EmitMesh(piece, material);
        piece = MeshPiece{};
        if (!piece.Fits(vertices, 2 * vertices, indices)) {
          ++r_.tooLarge;
          if (current_ != nullptr) Skip(*current_, kTooLarge);
          continue;
        }
      }
      auto ring = [&](const std::vector<Vec3>& pts, std::vector<ULONG>& out) {
        ULONG first = piece.VertexCount();
        for (const Vec3& p : pts) out.push_back(piece.Add(p));
        for (size_t i = 0; i < pts.size(); ++i) {
          piece.wires.push_back(first + static_cast<ULONG>(i));
          piece.wires.push_back(first + static_cast<ULONG>((i + 1) % pts.size()));
        }
      };
      ring(outer, poly.outer);
      for (const auto& h : holes) {
        poly.holes.emplace_back();
        ring(h, poly.holes.back());
      }
      piece.triangleIndices += indices;
      piece.polygons.push_back(std::move(poly));
    }
    EmitMesh(piece, material);
  }

  // ---- entities ----
  void Entities(const std::vector<Entity>& list, const Context& ctx) {
    for (const Entity& e : list) One(e, ctx);
  }
  void One(const Entity& e, const Context& ctx) {
    if (ctx.reference != nullptr && !Spend(ctx)) return;
    current_ = &e;
    int layer = EffectiveLayer(e, ctx);
    if (d_.layers[layer].hidden) {
      ++r_.hiddenLayers;
      Skip(e, kHiddenLayer);
      return;
    }
    Rgb color = ColorOf(e.style, layer, ctx);
    double tol = tolerance_ / ctx.scale;
    const long made = r_.Made(), skipped = skips_;
    auto pen = [&]() {
      double scale = d_.linetypeScale * e.style.linetypeScale * ctx.linetypeScale;
      return Pen(color, LinetypeOf(e.style, layer, ctx), scale, WeightOf(e.style, layer, ctx));
    };
    std::visit(
        [&](const auto& g) {
          using T = std::decay_t<decltype(g)>;
          if constexpr (std::is_same_v<T, Path>) {
            if (!g.startWidths.empty()) {
              WidePath(g, ctx, tol, color);
            } else {
              EmitPolyline(FlattenPath(g, tol), ctx, pen());
            }
          } else if constexpr (std::is_same_v<T, Arc>) {
            EmitPolyline(FlattenArc(g, tol), ctx, pen());
          } else if constexpr (std::is_same_v<T, Ellipse>) {
            EmitPolyline(FlattenEllipse(g, tol), ctx, pen());
          } else if constexpr (std::is_same_v<T, Spline>) {
            std::vector<Vec3> pts = FlattenSpline(g, tol);
            if (g.closed && !pts.empty()) pts.push_back(pts.front());
            EmitPolyline(pts, ctx, pen());
          } else if constexpr (std::is_same_v<T, Point>) {
            EmitPoint(g.at, ctx, color);
          } else if constexpr (std::is_same_v<T, Text>) {
            EmitText(g, ctx, color);
          } else if constexpr (std::is_same_v<T, Face>) {
            FaceMesh(g, ctx, Material(color));
          } else if constexpr (std::is_same_v<T, Mesh>) {
            PolyfaceMesh(g, ctx, color);
          } else if constexpr (std::is_same_v<T, Hatch>) {
            HatchMesh(g, ctx, color, pen);
          } else if constexpr (std::is_same_v<T, Insert>) {
            Expand(g, e, layer, color, ctx);
          } else if constexpr (std::is_same_v<T, Ray>) {
            ClippedRay(g, e, ctx, pen);
          } else if constexpr (std::is_same_v<T, Wipeout>) {
            // A face of the background's colour over what was drawn before.
            Face face{g.outline, -1};  // no edge shows
            FaceMesh(face, ctx, WipeoutMaterial());
          } else if constexpr (std::is_same_v<T, Image>) {
            ImageFrame(g, ctx, color, pen());
          } else {
            static_assert(kKindForgotten<T>, "a kind of geometry without a drawing");
          }
        },
        e.geometry);
    // What made nothing and was not left out for a reason of its own is
    // degenerate (no length, no area, an empty text) or a reference to a
    // block that draws nothing.
    if (r_.Made() == made && skips_ == skipped) {
      Skip(e, std::holds_alternative<Insert>(e.geometry) ? kEmptyBlock : kDrawsNothing);
    }
  }

  // IMAGE: its frame (or clip outline) with the name of its file along the
  // bottom inside, and the picture within it when the file lies beside the
  // drawing and is a PNG or JPEG picture.
  void ImageFrame(const Image& image, const Context& ctx, Rgb color, ULONG pen) {
    const Vec3 &at = image.at, &u = image.u, &v = image.v;
    if (!(Length(u) > 0) || !(Length(v) > 0)) return;
    // A clipped image's frame is its clip outline; the name keeps within its
    // box (s0, t0)-(s1, t1), in parts of the whole frame.
    std::vector<Vec3> frame;
    double s0 = 1, t0 = 1, s1 = 0, t1 = 0;
    for (auto [s, t] : image.clip) {
      frame.push_back(at + u * s + v * t);
      s0 = std::min(s0, s), s1 = std::max(s1, s), t0 = std::min(t0, t), t1 = std::max(t1, t);
    }
    if (frame.empty() || !(s1 > s0) || !(t1 > t0)) {
      frame = {at, at + u, at + u + v, at + v};
      s0 = t0 = 0, s1 = t1 = 1;
    }
    frame.push_back(frame.front());
    EmitPolyline(frame, ctx, pen);
    auto file = d_.imageFiles.find(image.definition);
    if (file == d_.imageFiles.end() || file->second.empty()) return;
    // Where meshes are drawn as wires (GDI) the picture does not show: the
    // name stays, along its bottom edge.
    if (const PictureCells* picture = Picture(file->second)) PictureFaces(image, *picture, ctx);
    std::string name = file->second;
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (name.empty()) return;
    Text text;
    text.lines = {name};
    // A tenth of the frame's height, and no wider than the frame.
    double w = Length(u) * (s1 - s0), h = Length(v) * (t1 - t0);
    text.height = h / 10;
    TextFont font;
    font.face = StyleFace(text.style);
    font.height = text.height * ctx.scale * measure_.FaceShape(font.face).cellPerCap;
    const double width = measure_.Width(Utf8ToGb18030(name), font) / ctx.scale;
    if (width > w * 0.9) text.height *= w * 0.9 / width;
    Vec3 along = Normalized(u), up = Normalized(v);
    text.at = at + u * s0 + v * t0 + along * (text.height * 0.5) + up * (text.height * 0.5);
    text.rotation = std::atan2(along.y, along.x);
    EmitText(text, ctx, color);
  }

  // The picture a file name gives, read once for every image that shows it;
  // null when it is not beside the drawing or not a picture.
  const PictureCells* Picture(const std::string& name) {
    auto it = pictures_.find(name);
    if (it == pictures_.end()) {
      const std::string path = PictureBeside(d_.folder, name);
      Raster raster;
      PictureCells cells;
      // (A JPEG decodes smaller while it keeps two pixels a cell.)
      const int leastSide = 2 * static_cast<int>(std::sqrt(static_cast<double>(kPictureCells)));
      if (!path.empty() && ReadPicture(path, raster, leastSide)) {
        cells = Resample(raster, kPictureCells, kPictureColours);
      }
      it = pictures_.emplace(name, std::move(cells)).first;
    }
    return it->second.palette.empty() ? nullptr : &it->second;
  }
  // The picture's cells as faces in their colours, within the frame and
  // its clip outline (a cell shows when its middle lies inside), without
  // wires (their outlines would stripe the picture where faces are filled).
  void PictureFaces(const Image& image, const PictureCells& picture, const Context& ctx) {
    std::vector<Vec3> clip;
    for (auto [s, t] : image.clip) clip.push_back({s, t, 0});
    const int columns = picture.columns, rows = picture.rows;
    auto inside = [&](int column, double t) {
      return clip.empty() || Contains(clip, {(column + 0.5) / columns, t, 0});
    };
    auto corner = [&](int column, int row) {
      return ctx.m.Apply(image.at + image.u * (static_cast<double>(column) / columns) +
                         image.v * (1 - static_cast<double>(row) / rows));
    };
    std::vector<MeshPiece> pieces(picture.palette.size());
    auto flush = [&](size_t colour) {
      EmitMesh(pieces[colour], Material(picture.palette[colour]));
      pieces[colour] = MeshPiece{};
    };
    for (int row = 0; row < rows; ++row) {
      const double t = 1 - (row + 0.5) / rows;
      for (int c = 0; c < columns;) {
        const int colour = picture.At(c, row);
        if (colour < 0 || !inside(c, t)) {
          ++c;
          continue;
        }
        int end = c + 1;
        while (end < columns && picture.At(end, row) == colour && inside(end, t)) ++end;
        if (!pieces[colour].Fits(4, 0, 6)) flush(colour);
        MeshPiece& piece = pieces[colour];
        MeshPiece::Polygon quad;
        quad.outer = {piece.Add(corner(c, row + 1)), piece.Add(corner(end, row + 1)),
                      piece.Add(corner(end, row)), piece.Add(corner(c, row))};
        piece.triangleIndices += MeshPiece::Indices(quad);
        piece.polygons.push_back(std::move(quad));
        c = end;
      }
    }
    for (size_t colour = 0; colour < pieces.size(); ++colour) flush(colour);
  }

  // XLINE and RAY: the part inside the drawing's extent (which they do not
  // widen).
  template <typename PenFn>
  void ClippedRay(const Ray& ray, const Entity& e, const Context& ctx, PenFn pen) {
    Vec3 base = ctx.m.Apply(ray.base), dir = ctx.m.ApplyLinear(ray.direction);
    const Box& box = r_.extent;
    double pad = std::max(box.Diagonal() * 1e-9, 1e-9);
    double t0 = ray.both ? -INFINITY : 0, t1 = INFINITY;
    const double b[3] = {base.x, base.y, base.z}, d[3] = {dir.x, dir.y, dir.z};
    const double lo[3] = {box.lo.x - pad, box.lo.y - pad, box.lo.z - pad};
    const double hi[3] = {box.hi.x + pad, box.hi.y + pad, box.hi.z + pad};
    bool inside = !box.Empty() && Length(dir) > 0 && Finite(base) && Finite(dir);
    for (int k = 0; k < 3 && inside; ++k) {
      if (d[k] == 0) {
        inside = b[k] >= lo[k] && b[k] <= hi[k];
        continue;
      }
      double ta = (lo[k] - b[k]) / d[k], tb = (hi[k] - b[k]) / d[k];
      t0 = std::max(t0, std::min(ta, tb));
      t1 = std::min(t1, std::max(ta, tb));
      inside = t0 < t1;
    }
    if (!inside) {
      Skip(e, kOutsideExtent);
      return;
    }
    Context flat = ctx;
    flat.m = Affine{};
    EmitPolyline({base + dir * t0, base + dir * t1}, flat, pen());
  }

  // A polyline with widths as a strip of quadrilaterals, mitred at its
  // corners, with its outline as wires: filled where meshes are filled, an
  // outline where they are drawn as wires.
  void WidePath(const Path& path, const Context& ctx, double tol, Rgb color) {
    struct Station {
      Vec3 at;
      double width;
    };
    std::vector<Station> st;
    size_t n = path.points.size();
    if (n < 2) return;
    size_t segments = path.closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
      Vec3 a = path.points[i], b = path.points[(i + 1) % n];
      double w0 = path.startWidths[i], w1 = path.endWidths[i];
      std::vector<Vec3> sub;
      double bulge = path.bulges.empty() ? 0 : path.bulges[i];
      AppendBulge(sub, a, b, bulge, tol);
      st.push_back({a, w0});
      for (size_t k = 0; k < sub.size(); ++k) {
        st.push_back({sub[k], w0 + (w1 - w0) * double(k + 1) / double(sub.size())});
      }
    }
    if (st.size() < 2) return;
    // The direction of the strip at each station: from the last station
    // elsewhere to the next one elsewhere.
    size_t m = st.size();
    auto direction = [&](size_t j, int step) {
      for (size_t k = 1; k < m; ++k) {
        long q = static_cast<long>(j) + step * static_cast<long>(k);
        if (!path.closed && (q < 0 || q >= static_cast<long>(m))) break;
        const Vec3& p = st[(q % static_cast<long>(m) + m) % m].at;
        Vec3 d = step > 0 ? p - st[j].at : st[j].at - p;
        if (Length(d) > 0) return Normalized(Vec3{d.x, d.y, 0});
      }
      return Vec3{0, 0, 0};
    };
    Affine toWorld = ctx.m * OcsToWorld(path.plane);
    std::vector<Vec3> left(m), right(m);
    for (size_t j = 0; j < m; ++j) {
      Vec3 in = direction(j, -1), out = direction(j, 1);
      if (Length(in) == 0) in = out;
      if (Length(out) == 0) out = in;
      Vec3 nIn{-in.y, in.x, 0}, nOut{-out.y, out.x, 0};
      Vec3 miter = nIn + nOut;
      miter = Length(miter) > 1e-9 ? Normalized(miter) : nOut;
      double c = Dot(miter, nOut);
      double reach = st[j].width / 2 / std::max(c, 0.25);
      left[j] = toWorld.Apply(st[j].at + miter * reach);
      right[j] = toWorld.Apply(st[j].at - miter * reach);
    }
    LONG material = Material(color);
    MeshPiece piece;
    size_t quads = path.closed ? m : m - 1;
    for (size_t j = 0; j < quads; ++j) {
      size_t k = (j + 1) % m;
      if (Length(st[k].at - st[j].at) == 0) continue;
      if (!piece.Fits(4, 8, 6)) {
        EmitMesh(piece, material);
        piece = MeshPiece{};
      }
      ULONG a = piece.Add(left[j]), b = piece.Add(left[k]), c = piece.Add(right[k]),
            d = piece.Add(right[j]);
      piece.wires.insert(piece.wires.end(), {a, b, d, c});
      if (!path.closed && j == 0) piece.wires.insert(piece.wires.end(), {a, d});
      if (!path.closed && j + 1 == quads) piece.wires.insert(piece.wires.end(), {b, c});
      MeshPiece::Polygon poly;
      poly.outer = {a, b, c, d};
      piece.triangleIndices += MeshPiece::Indices(poly);
      piece.polygons.push_back(std::move(poly));
    }
    EmitMesh(piece, material);
  }

  void FaceMesh(const Face& f, const Context& ctx, LONG material) {
    if (f.corners.size() < 3) return;
    MeshPiece piece;
    MeshPiece::Polygon poly;
    size_t n = f.corners.size();
    for (const Vec3& c : f.corners) poly.outer.push_back(piece.Add(ctx.m.Apply(c)));
    for (size_t i = 0; i < n; ++i) {
      if (i < 31 && (f.hiddenEdges & (1 << i))) continue;
      piece.wires.push_back(static_cast<ULONG>(i));
      piece.wires.push_back(static_cast<ULONG>((i + 1) % n));
    }
    piece.triangleIndices = MeshPiece::Indices(poly);
    piece.polygons.push_back(std::move(poly));
    EmitMesh(piece, material);
  }

  void PolyfaceMesh(const Mesh& m, const Context& ctx, Rgb color) {
    LONG material = Material(color);
    MeshPiece piece;
    std::vector<long> local;  // file vertex -> piece vertex, -1 when not in this piece
    local.assign(m.vertices.size(), -1);
    for (const auto& face : m.faces) {
      unsigned n = static_cast<unsigned>(face.corners.size());
      unsigned indices = 3 * n - 6;
      if (!piece.Fits(n, 2 * n, indices)) {
        EmitMesh(piece, material);
        piece = MeshPiece{};
        std::fill(local.begin(), local.end(), -1);
      }
      MeshPiece::Polygon poly;
      for (int c : face.corners) {
        if (local[c] < 0) local[c] = piece.Add(ctx.m.Apply(m.vertices[c]));
        poly.outer.push_back(static_cast<ULONG>(local[c]));
      }
      for (unsigned i = 0; i < n; ++i) {
        if (i < 31 && (face.hiddenEdges & (1 << i))) continue;
        piece.wires.push_back(poly.outer[i]);
        piece.wires.push_back(poly.outer[(i + 1) % n]);
      }
      piece.triangleIndices += indices;
      piece.polygons.push_back(std::move(poly));
    }
    EmitMesh(piece, material);
  }

  template <typename PenFn>
  void HatchMesh(const Hatch& h, const Context& ctx, Rgb color, PenFn pen) {
    double tol = tolerance_ / ctx.scale;
    std::vector<std::vector<Vec3>> loops;
    for (const auto& loop : h.loops) {
      std::vector<Vec3> pts = FlattenLoop(loop, tol);
      if (pts.size() >= 3 && std::fabs(Area2(pts)) > 0) loops.push_back(std::move(pts));
    }
    Affine toWorld = ctx.m * OcsToWorld(h.plane);
    auto world = [&](std::vector<Vec3> pts) {
      for (Vec3& p : pts) p = toWorld.Apply({p.x, p.y, h.plane.elevation});
      return pts;
    };
    // Islands: a loop inside an odd number of others is a hole of the loop
    // just around it; one inside an even number is filled again (style 0),
    // left out (style 1 beyond the first islands) or every loop but the
    // outermost is left out (style 2).
    size_t n = loops.size();
    std::vector<int> depth(n, 0), parent(n, -1);
    for (size_t i = 0; i < n; ++i) {
      for (size_t j = 0; j < n; ++j) {
        if (i != j && Contains(loops[j], loops[i][0])) ++depth[i];
      }
    }
    for (size_t i = 0; i < n; ++i) {
      for (size_t j = 0; j < n; ++j) {
        if (i != j && depth[j] == depth[i] - 1 && Contains(loops[j], loops[i][0])) parent[i] = j;
      }
    }
    int maxDepth = h.style == 2 ? 0 : h.style == 1 ? 1 : 1 << 30;
    if (!h.solid) {
      Context flat = ctx;
      flat.m = Affine{};
      ULONG p = pen();
      std::vector<std::vector<Vec3>> kept;
      for (size_t i = 0; i < n; ++i) {
        if (depth[i] <= maxDepth) kept.push_back(loops[i]);
      }
      std::vector<std::pair<Vec3, Vec3>> segments;
      if (!PatternSegments(h.pattern, kept, segments)) {
        // No pattern, or one too fine to draw: the boundaries.
        for (const auto& loop : loops) {
          std::vector<Vec3> w = world(loop);
          w.push_back(w.front());
          EmitPolyline(w, flat, p);
        }
        return;
      }
      for (const auto& [a, b] : segments) {
        EmitPolyline(world({a, b}), flat, p);
      }
      return;
    }
    std::vector<std::pair<std::vector<Vec3>, std::vector<std::vector<Vec3>>>> polys;
    std::vector<int> slot(n, -1);
    for (size_t i = 0; i < n; ++i) {
      if (depth[i] % 2 == 0 && depth[i] <= maxDepth) {
        slot[i] = static_cast<int>(polys.size());
        polys.push_back({world(loops[i]), {}});
      }
    }
    for (size_t i = 0; i < n; ++i) {
      if (depth[i] % 2 == 1 && depth[i] <= maxDepth && parent[i] >= 0 && slot[parent[i]] >= 0) {
        polys[slot[parent[i]]].second.push_back(world(loops[i]));
      }
    }
    Polygons(polys, Material(color));
  }

  // The pieces of the pattern's lines inside the loops (by the even-odd
  // rule, so islands stay empty), dashed, in the hatch plane's coordinates.
  // False when there is no pattern or it would take more lines than a
  // hatch may have (a pattern too fine for its area).
  static bool PatternSegments(const std::vector<PatternLine>& pattern,
                              const std::vector<std::vector<Vec3>>& loops,
                              std::vector<std::pair<Vec3, Vec3>>& out) {
    constexpr long kMostLines = 20000, kMostSegments = 200000, kMostCuts = 20000000;
    if (pattern.empty() || loops.empty()) return false;
    long lines = 0, edges = 0;
    for (const auto& loop : loops) edges += static_cast<long>(loop.size());
    std::vector<double> cuts;
    for (const PatternLine& pl : pattern) {
      Vec3 d{std::cos(pl.angle), std::sin(pl.angle), 0}, nrm{-d.y, d.x, 0};
      double spacing = Dot(pl.offset, nrm);
      if (!(std::fabs(spacing) > 0) || !std::isfinite(spacing)) continue;
      double lo = INFINITY, hi = -INFINITY;
      for (const auto& loop : loops) {
        for (const Vec3& p : loop) {
          double v = Dot(p - pl.base, nrm) / spacing;
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      }
      double first = std::ceil(lo), last = std::floor(hi);
      // Each line is cut by every edge: the work is lines x edges.
      if (!(last - first < kMostLines) ||
          (lines += static_cast<long>(last - first) + 1) > kMostLines ||
          lines * edges > kMostCuts) {
        out.clear();
        return false;
      }
      double period = 0;
      for (double dash : pl.dashes) period += std::fabs(dash);
      // A line of gaps alone draws nothing (and would take forever to).
      if (!pl.dashes.empty() &&
          std::none_of(pl.dashes.begin(), pl.dashes.end(), [](double v) { return v >= 0; })) {
        continue;
      }
      const long count = static_cast<long>(last - first);
      for (long line = 0; line <= count; ++line) {
        Vec3 origin = pl.base + pl.offset * (first + static_cast<double>(line));
        cuts.clear();
        for (const auto& loop : loops) {
          for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
            double da = Dot(loop[j] - origin, nrm), db = Dot(loop[i] - origin, nrm);
            if ((da > 0) == (db > 0)) continue;
            Vec3 at = loop[j] + (loop[i] - loop[j]) * (da / (da - db));
            cuts.push_back(Dot(at - origin, d));
          }
        }
        std::sort(cuts.begin(), cuts.end());
        for (size_t c = 0; c + 1 < cuts.size(); c += 2) {
          double t0 = cuts[c], t1 = cuts[c + 1];
          auto piece = [&](double a, double b) { out.push_back({origin + d * a, origin + d * b}); };
          if (!(period > 0)) {
            piece(t0, t1);
          } else if (!((t1 - t0) / period < kMostSegments)) {
            out.clear();  // dashes too fine for the hatch's size
            return false;
          } else {
            // The dashes repeat from the line's origin; `pos` runs from the
            // start of the period that holds t0, measured from t0.
            // (Far from the origin, where a period is below the precision,
            // the phase is lost.)
            double length = t1 - t0;
            double pos = std::fabs(t0 / period) < 1e12 ? std::floor(t0 / period) * period - t0 : 0;
            for (size_t q = 0; pos < length; q = (q + 1) % pl.dashes.size()) {
              double dash = pl.dashes[q];
              // A dot becomes a short dash, so that it shows.
              double len = dash == 0 ? period * 0.02 : std::fabs(dash);
              double a = std::max(pos, 0.0), b = std::min(pos + len, length);
              if (dash >= 0 && b > a) piece(t0 + a, t0 + b);
              pos += std::fabs(dash);
              if (static_cast<long>(out.size()) > kMostSegments) break;
            }
          }
          if (static_cast<long>(out.size()) > kMostSegments) {
            out.clear();
            return false;
          }
        }
      }
    }
    return !out.empty();
  }

  void Expand(const Insert& ins, const Entity& e, int layer, Rgb color, const Context& ctx) {
    auto it = d_.blockIndex.find(ins.block);
    const char* refused =
        it == d_.blockIndex.end()        ? kMissingBlock
        : ctx.blocks.size() >= kMaxDepth ? kTooDeep
        : std::find(ctx.blocks.begin(), ctx.blocks.end(), it->second) != ctx.blocks.end()
            ? kInsideItself
            : nullptr;
    if (refused != nullptr) {
      ++r_.missingBlocks;
      Skip(e, refused);
      return;
    }
    if (stopped_) {
      Skip(e, kPastLimit);
      return;
    }
    ++r_.insertsExpanded;
    Context inner = ctx;
    if (inner.reference == nullptr) inner.reference = &e;
    inner.blocks.push_back(it->second);
    inner.layer = layer;
    inner.color = color;
    inner.linetype = LinetypeOf(e.style, layer, ctx);
    inner.lineweight = WeightOf(e.style, layer, ctx);
    double s = (std::fabs(ins.scale.x) + std::fabs(ins.scale.y)) / 2;
    inner.linetypeScale = ctx.linetypeScale * (s > 0 ? s : 1) * e.style.linetypeScale;
    ++depth_;
    for (int c = 0; c < ins.columns && !stopped_; ++c) {
      for (int r = 0; r < ins.rows && !stopped_; ++r) {
        // Each copy costs one, so that arrays of empty blocks end too.
        if (!Spend(inner)) break;
        inner.m = ctx.m * InsertMatrix(ins, it->second, c, r);
        inner.scale = Stretch(inner.m);
        Entities(d_.blocks[it->second].entities, inner);
      }
    }
    --depth_;
  }

  // One more entity (or copy of a block) made by a block reference: false,
  // with the reference named in the report, once the expansion is past its
  // limit.
  bool Spend(const Context& ctx) {
    if (stopped_) return false;
    const long vertexLimit = 10 * r_.expansionLimit;
    if (++expandedEntities_ <= r_.expansionLimit && expandedVertices_ <= vertexLimit) {
      return true;
    }
    stopped_ = true;
    const Entity& ref = *ctx.reference;
    const auto& ins = std::get<Insert>(ref.geometry);
    std::ostringstream line;
    line << "stopped expanding " << ref.type << (ref.handle.empty() ? "" : " ") << ref.handle
         << " (block " << ins.block;
    if (ins.columns > 1 || ins.rows > 1) line << ", " << ins.columns << " x " << ins.rows;
    line << "): its block references would make more than "
         << (expandedVertices_ > vertexLimit ? std::to_string(vertexLimit) + " vertices"
                                             : std::to_string(r_.expansionLimit) + " entities")
         << "; what was made before is kept";
    r_.stopped = line.str();
    Skip(ref, kPastLimit);
    return false;
  }

  void Skip(const Entity& e, const char* reason) {
    r_.skipped[{e.type, reason}].Note(e.handle);
    ++skips_;
  }

  const Drawing& d_;
  const ImportOptions& o_;
  ImportReport& r_;
  double tolerance_ = 1e-3;
  Rgb white_{255, 255, 255};
  std::map<std::tuple<Rgb, std::vector<float>, int>, ULONG> pens_;
  std::map<Rgb, LONG> materials_;
  std::map<Rgb, ULONG> shapes_;
  std::map<Rgb, ULONG> textColors_;
  TextMeasure measure_;
  std::map<std::string, std::string> faces_;
  std::map<int, double> smallestText_;
  std::map<int, Box> blockBounds_;
  std::map<std::string, PictureCells> pictures_;  // by the name the drawing gives
  ULONG currentPen_ = 0;
  LONG wipeout_ = 0;  // the material of wipeouts, once made
  // The expansion of block references: how deep it is under way, what it
  // made, and whether it stopped at its limit.
  int depth_ = 0;
  const Entity* current_ = nullptr;  // the entity being drawn
  long expandedEntities_ = 0, expandedVertices_ = 0;
  bool stopped_ = false;
  long skips_ = 0;  // entities left out while drawing
};

void AppendCounts(std::ostringstream& s, const std::map<std::string, long>& counts) {
  bool first = true;
  for (const auto& [name, n] : counts) {
    // The separator comes before each item, so the list continues a heading directly, as in "read
    // 3 entities: 1 ARC, 2 LINE".
    s << (first ? " " : ", ") << n << ' ' << name;
    first = false;
  }
}

}  // namespace

std::string ImportReport::Summary() const {
  std::ostringstream s;
  long total = 0;
  for (const auto& [name, n] : read) total += n;
  s << "read " << total << (total == 1 ? " entity" : " entities") << (total > 0 ? ":" : "");
  AppendCounts(s, read);
  s << "\nmade " << polylines << " polylines, " << meshes << " meshes, " << texts << " texts, "
    << points << " points with " << pens << " pens, " << materials << " materials, " << textColors
    << " text colours, " << pointShapes << " point shapes";
  if (insertsExpanded > 0) s << "; " << insertsExpanded << " block references expanded";
  if (scale != 1 || Length(origin) != 0) {
    s << "\nworld units: (drawing - (" << origin.x << ", " << origin.y << ", " << origin.z
      << ")) x " << scale;
  }
  if (!unknown.empty()) {
    s << "\nnot drawn (no drawing for these kinds):";
    AppendCounts(s, unknown);
  }
  if (paperSpace > 0) s << "\nleft out: " << paperSpace << " entities of paper space layouts";
  if (hiddenLayers > 0) s << "\nleft out: " << hiddenLayers << " entities on layers off or frozen";
  if (missingBlocks > 0) {
    s << "\nleft out: " << missingBlocks
      << " block references to missing blocks, nested too deep or to themselves";
  }
  if (tooLarge > 0) s << "\nleft out: " << tooLarge << " outlines too large for one mesh";
  if (!stopped.empty()) s << "\n" << stopped;
  return s.str();
}

std::string ImportReport::NothingToDraw() const {
  std::ostringstream s;
  s << "nothing to draw:";
  // The kinds without a drawing first, the largest count first; then what
  // was left out for other reasons.
  std::vector<std::pair<long, std::string>> kinds;
  for (const auto& [name, n] : unknown) kinds.push_back({-n, name});
  std::sort(kinds.begin(), kinds.end());
  const char* sep = " ";
  for (const auto& [n, name] : kinds) {
    s << sep << -n << ' ' << name;
    sep = ", ";
  }
  if (paperSpace > 0) s << sep << paperSpace << " in paper space", sep = ", ";
  if (hiddenLayers > 0) s << sep << hiddenLayers << " on layers off or frozen", sep = ", ";
  if (missingBlocks > 0) {
    s << sep << missingBlocks
      << " block references to missing blocks, nested too deep or to themselves";
    sep = ", ";
  }
  if (tooLarge > 0) s << sep << tooLarge << " too large for one mesh", sep = ", ";
  long total = 0;
  for (const auto& [name, n] : read) total += n;
  if (std::string_view(sep) == " ")
    s << (total == 0 ? " the drawing has no entities" : " every entity is empty");
  return s.str();
}

std::string ImportReport::SkippedLines() const {
  std::ostringstream s;
  for (const auto& [key, skip] : skipped) {
    s << skip.count << ' ' << key.first << ": " << key.second;
    if (!skip.handles.empty()) {
      s << (skip.handles.size() == 1 ? " (handle" : " (handles");
      for (size_t i = 0; i < skip.handles.size(); ++i)
        s << (i == 0 ? " " : ", ") << skip.handles[i];
      if (static_cast<long>(skip.handles.size()) < skip.count) s << ", ...";
      s << ')';
    }
    s << '\n';
  }
  return s.str();
}

ImportOptions WindowOptions() {
  ImportOptions options;
  if (const USHORT* rgb = zimShowcolorofBackground()) {
    options.background = {static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                          static_cast<std::uint8_t>(rgb[2])};
  }
  return options;
}

ImportReport DrawInto(const Drawing& drawing, const ImportOptions& options) {
  ImportReport report;
  // The emitter writes into the local report by reference and is gone before the report is
  // returned.
  Emitter(drawing, options, report).Run();
  return report;
}

bool ImportFile(const std::string& path, ImportReport& report, std::string& error,
                const ImportOptions& options, const Progress& progress) {
  Drawing drawing;
  // A failed read returns before anything is drawn and leaves the caller's report as it was.
  if (!ReadDxfFile(path, drawing, error, progress)) return false;
  report = DrawInto(drawing, options);
  return true;
}

}  // namespace dxf
