/*
 * Turns the text of an ASCII DXF into a Drawing in three stages. Sanitizer walks the code and
 * value lines and writes a checked copy, LibraryRead puts that copy in a temporary file for dxflib
 * to parse, and Builder receives dxflib's callbacks and fills the Drawing. Builder also sees the
 * raw groups before the callbacks run, and takes from them what the library's structures lack.
 * Entities spread over several callbacks wait in pending members until Flush, so Finish must
 * follow the parse. ReadDxfFile adds the file reading and the drawing's folder.
 */
#include "tools/dxf/reader.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <sstream>

#include "tools/dxf/geometry.h"
#include "tools/dxf/text.h"

namespace dxf {

namespace {

constexpr double kDegree = M_PI / 180;
// Why the reader leaves an entity out, as the import report says it.
constexpr const char* kNoVertices = "it has no vertices";
constexpr const char* kTooFewVertices = "it has fewer than two vertices";
constexpr const char* kNoFaces = "it has no faces on its vertices";
constexpr const char* kNoBoundary = "it has no boundary";
constexpr const char* kNoBlock = "it names no block";
constexpr const char* kInvisible = "an invisible attribute";

// A carriage return is dropped at the end only, which lets values from files with CRLF line ends
// compare equal to plain names.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The whole trimmed text must be a number, so "12a" and an empty value fail. from_chars takes no
// plus sign, hence its removal. On failure v may already be changed ("12a" leaves 12), so a caller
// must restore its own fallback.
bool ParseInt(std::string_view s, long& v) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// More lenient than ParseInt: text after the number is ignored, so "2.5x" gives 2.5. Infinities
// and NaN give the fallback, which keeps them out of the geometry.
double ParseReal(std::string_view s, double fallback) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = fallback;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && std::isfinite(v) ? v : fallback;
}

// Names of code-0 records that structure the entity sections instead of
// being entities of their own.
bool Structural(std::string_view name) {
  return name == "BLOCK" || name == "ENDBLK" || name == "ENDSEC" || name == "SEQEND" ||
         name == "VERTEX" || name == "SECTION" || name == "EOF";
}

enum class Section { kNone, kHeader, kTables, kBlocks, kEntities, kOther };

// What the groups of the entity under way build, when it takes several
// callbacks.
enum class Pending { kNone, kPath, kPolyface, kGrid, kSpline, kHatch, kLeader };

// The library reports a record only when the code 0 of the next one arrives. The order is
// processCodeValuePair for that code 0, then the add callbacks, then endSection; name_ and raw_
// therefore describe the finished record until endSection replaces them.
class Builder : public DL_CreationAdapter {
 public:
  explicit Builder(Drawing& d) : d_(d) {
    // Layer "0" exists before anything is read and has index 0, so entities without a layer find
    // it. A table entry of that name fills in this same layer.
    d_.layers.push_back(Layer{"0"});
    layerIndex_["0"] = 0;
  }

  // Every group the library reads comes here first; the groups of the
  // record under way are kept until the next record begins.
  void processCodeValuePair(unsigned int code, const std::string& value) override {
    // The 4 allows for the code's own line and the line ends; the sum is approximate, which is why
    // Advance limits it to the total.
    if (progress_ != nullptr) progress_->Advance(value.size() + 4);
    if (code == 0 || code == 9) {
      // Must run while name_ and raw_ still hold the vertex that ends here. The new name waits in
      // nextName_, because the callbacks to come still need the old one. A header variable gets
      // the name "$", which matches no entity.
      EndVertex();
      nextName_.assign(code == 0 ? Trim(value) : std::string_view("$"));
      return;
    }
    if (code == 2 && name_ == "SECTION") SectionName(Trim(value));
    // Offsets rather than views are stored, because appending to rawText_ may move its buffer.
    raw_.push_back({static_cast<int>(code), rawText_.size(), value.size()});
    rawText_.append(value);
  }
  // Called once the library has handed on the record that the last code 0
  // (or 9) ended.
  void endSection() override {
    if ((section_ == Section::kEntities || section_ == Section::kBlocks) && !name_.empty() &&
        !Structural(name_)) {
      // consumed_ is set by the callbacks that took the record. If none did, RawEntity gets its
      // chance, and a record still not consumed after that is counted as unknown as well as read.
      if (!consumed_) RawEntity();
      ++d_.read[name_];
      if (!consumed_) {
        ++d_.unknown[name_];
        auto& handles = d_.unknownHandles[name_];
        if (handles.size() < kHandlesKept && Has(5)) handles.push_back(Str(5, ""));
      }
    }
    if (name_ == "ENDSEC") section_ = Section::kNone;
    // Only now does the next record take over. Clearing the groups keeps the buffers' capacity,
    // and clearing consumed_ makes the next record prove itself anew.
    name_.assign(nextName_);
    raw_.clear();
    rawText_.clear();
    consumed_ = false;
  }
  // Progress of the library's reading, in bytes of the text it reads.
  struct ProgressCounter {
    const Progress* report = nullptr;
    std::uint64_t done = 0, total = 0, next = 0;
    void Advance(std::uint64_t bytes) {
      done += bytes;
      // next starts at 0, so the first group reports at once; after that a report follows about
      // each further mebibyte.
      if (done >= next && report != nullptr && *report) {
        (*report)(std::min(done, total), total);
        next = done + (1u << 20);
      }
    }
  };
  void SetProgress(ProgressCounter* p) { progress_ = p; }

  // The section a SECTION record names with its code 2.
  void SectionName(std::string_view name) {
    if (name == "HEADER") {
      section_ = Section::kHeader;
    } else if (name == "TABLES") {
      section_ = Section::kTables;
    } else if (name == "BLOCKS") {
      section_ = Section::kBlocks;
    } else if (name == "ENTITIES") {
      section_ = Section::kEntities;
    } else {
      section_ = Section::kOther;
    }
  }
  // A VERTEX that ends here and is a face record of a polyface mesh: the
  // library skips those, so its indices are taken from the groups.
  void EndVertex() {
    if (name_ != "VERTEX" || pending_ != Pending::kPolyface) return;
    // A face record has flag 128 without 64; a vertex of the mesh has both and comes through
    // addVertex.
    long flags = Int(70, 0);
    if (!(flags & 128) || (flags & 64)) return;
    Mesh::MeshFace face;
    for (int code = 71; code <= 74; ++code) {
      long index = Int(code, 0);
      // Indices count from 1, a negative one hides the edge starting at its corner, and 0 ends the
      // list. With 71 = 1, 72 = -2 and 73 = 3 the corners are 0, 1, 2 and hiddenEdges is 2.
      // Indices beyond the vertices are sorted out in Flush.
      if (index == 0) break;
      if (index < 0) face.hiddenEdges |= 1 << (code - 71);
      face.corners.push_back(static_cast<int>(std::labs(index) - 1));
    }
    if (face.corners.size() >= 3) mesh_.faces.push_back(std::move(face));
  }
  // Stores an entity still pending at the end of the parse; without one it does nothing.
  void Finish() { Flush(); }

  // Header variables.
  void setVariableDouble(const std::string& key, double value, int) override {
    if (key == "$LTSCALE" && value > 0) d_.linetypeScale = value;
  }
  void setVariableString(const std::string& key, const std::string& value, int) override {
    // Decode depends on both of these, so strings are converted properly only once the header has
    // been read, which comes first in a DXF.
    if (key == "$ACADVER") d_.version = value;
    if (key == "$DWGCODEPAGE") codepage_ = value;
  }

  // Tables.
  void addLayer(const DL_LayerData& data) override {
    Layer& layer = d_.layers[LayerIndex(data.name)];
    long color = Int(62, 7);
    layer.hidden = color < 0 || (data.flags & 1) || data.off;
    // The sign of 62 only says whether the layer is off: -3 is a hidden layer of colour 3. 0 and
    // values beyond 255 are no colour a layer can have and become 7.
    layer.color = color == 0 || std::labs(color) > 255 ? 7 : static_cast<int>(std::labs(color));
    layer.trueColor = static_cast<int>(Int(420, -1));
    layer.linetype = LinetypeRef(Str(6, "CONTINUOUS"));
    // A layer has nothing to inherit from, so a negative reference, which is no index into the
    // linetypes, becomes continuous.
    if (layer.linetype < 0) layer.linetype = kLinetypeContinuous;
    long weight = Int(370, kWeightDefault);
    layer.lineweight = weight < 0 ? kWeightDefault : static_cast<int>(weight);
  }
  void addLinetype(const DL_LinetypeData& data) override {
    std::string key = Upper(data.name);
    // Not stored, so LinetypeRef finds no entry for it and answers kLinetypeContinuous by its
    // fallback.
    if (key == "CONTINUOUS") return;
    Linetype lt{data.name, {}};
    for (const auto& g : raw_) {
      if (g.code == 49) lt.dashes.push_back(ParseReal(Value(g), 0));
    }
    // A repeated name points to the later definition. The earlier one stays in the list, so
    // indices already handed out remain valid.
    linetypeIndex_[key] = static_cast<int>(d_.linetypes.size());
    d_.linetypes.push_back(std::move(lt));
  }
  void addTextStyle(const DL_StyleData& data) override {
    TextStyle style;
    style.font = Decode(Str(3, ""));
    // The family of a TrueType style is its extended data's first string.
    bool acad = false;
    for (const auto& g : raw_) {
      // Each 1001 opens the data of another application, so the flag is set anew there; strings of
      // other applications are passed over.
      if (g.code == 1001) acad = Trim(Value(g)) == "ACAD";
      if (g.code == 1000 && acad && style.family.empty()) {
        style.family = Decode(std::string(Trim(Value(g))));
      }
    }
    if (data.widthFactor > 0 && std::isfinite(data.widthFactor)) {
      style.widthFactor = data.widthFactor;
    }
    style.oblique = ObliqueAngle(Real(50, 0));
    style.generation = static_cast<int>(Int(71, 0));
    d_.textStyles[Upper(data.name)] = std::move(style);
  }
  void addBlock(const DL_BlockData& data) override {
    // Before block_ changes: Store picks its list by block_, and a pending entity belongs to what
    // came before this block.
    Flush();
    block_ = static_cast<int>(d_.blocks.size());
    d_.blockIndex[data.name] = block_;
    d_.blocks.push_back(Block{data.name, {data.bpx, data.bpy, data.bpz}, {}});
  }
  void endBlock() override {
    // Again before the change, so that the block's last polyline or hatch lands in the block and
    // not in the drawing.
    Flush();
    block_ = -1;
  }

  // Entities.
  void addPoint(const DL_PointData& p) override { Add(Point{{p.x, p.y, p.z}}); }
  void addLine(const DL_LineData& l) override {
    Path path;
    path.points = {{l.x1, l.y1, l.z1}, {l.x2, l.y2, l.z2}};
    Add(std::move(path));
  }
  void addXLine(const DL_XLineData& l) override {
    Add(Ray{{l.bx, l.by, l.bz}, {l.dx, l.dy, l.dz}, true});
  }
  void addRay(const DL_RayData& l) override {
    Add(Ray{{l.bx, l.by, l.bz}, {l.dx, l.dy, l.dz}, false});
  }
  void addArc(const DL_ArcData& a) override {
    Add(Arc{{a.cx, a.cy, a.cz},
            a.radius,
            a.angle1 * kDegree,
            a.angle2 * kDegree,
            false,
            EntityPlane(30)});
  }
  void addCircle(const DL_CircleData& c) override {
    Add(Arc{{c.cx, c.cy, c.cz}, c.radius, 0, 0, true, EntityPlane(30)});
  }
  void addEllipse(const DL_EllipseData& e) override {
    // The angles go on without the degree factor of addArc, since DXF gives an ellipse's start and
    // end as parameters in radians.
    Add(Ellipse{{e.cx, e.cy, e.cz}, {e.mx, e.my, e.mz}, Normal(), e.ratio, e.angle1, e.angle2});
  }
  void addPolyline(const DL_PolylineData& data) override {
    // The pending members hold one entity at a time, so the previous one is stored before Begin
    // overwrites its type, handle and style.
    Flush();
    Begin();
    int flags = data.flags;
    if (name_ == "LWPOLYLINE") {
      pending_ = Pending::kPath;
      path_ = Path{};
      path_.planar = true;
      path_.plane = EntityPlane(38);
      // Widths: 43 for every segment, or 40 and 41 after a vertex's 10.
      double constant = Real(43, 0);
      // Each 10 opens a pair of widths, and a 40 or 41 then replaces one of them. With 43 = 2 and
      // the groups 10, 10, 40 = 1 the starts are 2, 1 and the ends 2, 2. A 40 or 41 before the
      // first 10 is ignored.
      for (const auto& g : raw_) {
        if (g.code == 10) {
          path_.startWidths.push_back(constant);
          path_.endWidths.push_back(constant);
        } else if ((g.code == 40 || g.code == 41) && !path_.startWidths.empty()) {
          (g.code == 40 ? path_.startWidths : path_.endWidths).back() = ParseReal(Value(g), 0);
        }
      }
    } else if (flags & 64) {
      pending_ = Pending::kPolyface;
      mesh_ = Mesh{};
    } else if (flags & 16) {
      pending_ = Pending::kGrid;
      mesh_ = Mesh{};
      // Kept until Flush, because the faces can be built only when the vertices have arrived.
      gridM_ = static_cast<int>(Int(71, 0));
      gridN_ = static_cast<int>(Int(72, 0));
      gridFlags_ = flags;
    } else {
      pending_ = Pending::kPath;
      path_ = Path{};
      // Flag 8 marks a 3-D polyline, whose vertices keep their own z; a planar one takes its z
      // from the plane's elevation in addVertex.
      path_.planar = !(flags & 8);
      // The elevation of a 2-D polyline is the z of its dummy point.
      path_.plane = EntityPlane(30);
      // Default widths of its vertices.
      polylineWidths_[0] = Real(40, 0);
      polylineWidths_[1] = Real(41, 0);
    }
    // Set after the branches because they replace path_. A grid takes its closing from gridFlags_
    // instead.
    path_.closed = flags & 1;
  }
  void addVertex(const DL_VertexData& v) override {
    // The points of an LWPOLYLINE arrive while the polyline itself is the record under way, and
    // its 70 must not be read as a vertex's flags.
    long flags = name_ == "VERTEX" ? Int(70, 0) : 0;
    switch (pending_) {
      case Pending::kPath:
        if (flags & 16) return;  // a control point of a spline-fit polyline's frame
        path_.points.push_back({v.x, v.y, path_.planar ? path_.plane.elevation : v.z});
        // Pushed for each point kept, zero included, so that bulges and points stay parallel.
        path_.bulges.push_back(std::isfinite(v.bulge) ? v.bulge : 0);
        // An LWPOLYLINE had its widths collected in addPolyline; adding them here too would double
        // the lists and make Flush discard them.
        if (name_ == "VERTEX") {
          path_.startWidths.push_back(Real(40, polylineWidths_[0]));
          path_.endWidths.push_back(Real(41, polylineWidths_[1]));
        }
        break;
      case Pending::kPolyface:
      case Pending::kGrid:
        mesh_.vertices.push_back({v.x, v.y, v.z});
        break;
      default:
        break;
    }
  }
  // Only degree and closing are known here. Control points, knots and fit points follow in
  // callbacks of their own, which do nothing unless a spline is pending.
  void addSpline(const DL_SplineData& data) override {
    Flush();
    Begin();
    pending_ = Pending::kSpline;
    spline_ = Spline{};
    spline_.degree = static_cast<int>(data.degree);
    spline_.closed = data.flags & 1;
  }
  void addControlPoint(const DL_ControlPointData& c) override {
    if (pending_ != Pending::kSpline) return;
    spline_.control.push_back({c.x, c.y, c.z});
    spline_.weights.push_back(c.w);
  }
  void addFitPoint(const DL_FitPointData& f) override {
    if (pending_ == Pending::kSpline) spline_.fit.push_back({f.x, f.y, f.z});
  }
  void addKnot(const DL_KnotData& k) override {
    if (pending_ == Pending::kSpline) spline_.knots.push_back(k.k);
  }
  void addInsert(const DL_InsertData& data) override {
    Insert ins;
    ins.block = data.name;
    ins.at = {data.ipx, data.ipy, data.ipz};
    ins.scale = {data.sx, data.sy, data.sz};
    ins.rotation = data.angle * kDegree;
    // An insert without an array, or with a count of zero or less, still places one copy.
    ins.columns = std::max(1, data.cols);
    ins.rows = std::max(1, data.rows);
    ins.columnSpacing = data.colSp;
    ins.rowSpacing = data.rowSp;
    ins.plane = Plane{Normal(), 0};
    Add(std::move(ins));
  }
  void addText(const DL_TextData& t) override { AddText(t, t.vJustification); }
  void addAttribute(const DL_AttributeData& a) override {
    if (Int(70, 0) & 1) {
      DropRecord(kInvisible);
      return;
    }
    // An attribute has its vertical justification in group 74, while a TEXT has it in 73, so the
    // value is read here and not taken from the library's structure.
    AddText(a, static_cast<int>(Int(74, 0)));
  }
  void addMText(const DL_MTextData&) override {
    std::string value;
    // Long text comes in pieces: the 3s in file order, then the 1 that closes it. They are joined
    // before decoding, so a multi-byte character split between two pieces comes out whole.
    for (const auto& g : raw_) {
      if (g.code == 3) value.append(Value(g));
    }
    value.append(Str(1, ""));
    Text text;
    text.mtext = true;
    text.value = Decode(value);
    text.lines = PlainMText(text.value);
    text.style = Upper(Str(7, "STANDARD"));
    text.at = {Real(10, 0), Real(20, 0), Real(30, 0)};
    text.height = Real(40, 1);
    // Group 44 is a factor on the standard spacing of five thirds of the text height, so 1.5 gives
    // 2.5.
    text.lineSpacing = 5.0 / 3.0 * Real(44, 1);
    // The Main readers stop at group 101, because the embedded object after it uses the same codes
    // with other meanings.
    text.columnWidth = std::max(0.0, MainReal(41, 0));
    if (MainInt(75, 0) != 0) {
      // Clamping bounds the number of columns a damaged file can ask for. Without a 48 the columns
      // keep the width from 41.
      text.columns = static_cast<int>(std::clamp(MainInt(76, 1), 1L, 100L));
      text.columnWidth = std::max(0.0, MainReal(48, text.columnWidth));
      text.columnGutter = std::max(0.0, MainReal(49, 0));
      text.columnHeight = std::max(0.0, MainReal(46, 0));
      text.columnHeights = ColumnHeights(text.columns);
    }
    text.plane = Plane{Normal(), 0};
    if (auto s = d_.textStyles.find(text.style); s != d_.textStyles.end()) {
      text.widthFactor = s->second.widthFactor;
      text.oblique = s->second.oblique;
    }
    // Attachment 1..9: top, middle, bottom rows of left, centre, right.
    int attach = std::clamp(static_cast<int>(Int(71, 1)), 1, 9);
    // Attachment 6, for example, gives horizontal 5 % 3 = 2, right, and vertical 3 - 5 / 3 = 2,
    // middle.
    text.horizontal = (attach - 1) % 3;
    text.vertical = 3 - (attach - 1) / 3;
    // The direction is in the entity's own groups; those after group 101
    // belong to its embedded object and are positions.
    if (FindMain(11) != nullptr || FindMain(21) != nullptr) {
      // The direction is a world vector while the rotation is measured in the entity's plane, so
      // it is projected on that plane's axes: (0, 2, 0) in the world plane is a quarter turn.
      Vec3 dir{MainReal(11, 1), MainReal(21, 0), MainReal(31, 0)};
      Affine ocs = OcsToWorld(text.plane);
      text.rotation = std::atan2(Dot(dir, ocs.y), Dot(dir, ocs.x));
    } else {
      // Group 50 is the rotation before the column data (75) and the
      // columns' heights after it.
      double rotation = 0;
      for (const auto& g : raw_) {
        if (g.code == 75 || g.code == 101) break;
        if (g.code == 50) {
          rotation = ParseReal(Value(g), 0);
          break;
        }
      }
      text.rotation = rotation * kDegree;
    }
    Add(std::move(text));
  }
  void add3dFace(const DL_3dFaceData& f) override {
    Face face;
    for (int k = 0; k < 4; ++k) face.corners.push_back({f.x[k], f.y[k], f.z[k]});
    // A triangle repeats its third corner as the fourth. The corners are world points already, so
    // no plane is applied here, unlike in AddQuad.
    if (Length(face.corners[3] - face.corners[2]) == 0) face.corners.pop_back();
    face.hiddenEdges = static_cast<int>(Int(70, 0) & 15);
    Add(std::move(face));
  }
  void addSolid(const DL_SolidData& s) override { AddQuad(s); }
  void addTrace(const DL_TraceData& t) override { AddQuad(t); }
  void addHatch(const DL_HatchData& data) override {
    Flush();
    Begin();
    pending_ = Pending::kHatch;
    // Boundaries arrive later through addHatchLoop and addHatchEdge. The pattern is read at once,
    // while the hatch's groups are still in raw_.
    hatch_ = Hatch{};
    hatch_.solid = data.solid;
    hatch_.style = static_cast<int>(Int(75, 0));
    hatch_.plane = EntityPlane(30);
    if (!hatch_.solid) HatchPattern();
  }
  // The pattern's line families follow group 78 (their number): each
  // begins with its angle (53), then base (43, 44), offset (45, 46) and
  // dashes (79 of them, 49 each).
  void HatchPattern() {
    bool in = false;
    for (const auto& g : raw_) {
      if (g.code == 78) in = true;
      if (!in) continue;
      if (g.code == 53) {
        hatch_.pattern.emplace_back();
        hatch_.pattern.back().angle = ParseReal(Value(g), 0) * kDegree;
      }
      // Values before the first 53 have no family to go to and are passed over.
      if (hatch_.pattern.empty()) continue;
      PatternLine& line = hatch_.pattern.back();
      switch (g.code) {
        case 43:
          line.base.x = ParseReal(Value(g), 0);
          break;
        case 44:
          line.base.y = ParseReal(Value(g), 0);
          break;
        case 45:
          line.offset.x = ParseReal(Value(g), 0);
          break;
        case 46:
          line.offset.y = ParseReal(Value(g), 0);
          break;
        case 49:
          line.dashes.push_back(ParseReal(Value(g), 0));
          break;
        default:
          break;
      }
    }
  }
  void addHatchLoop(const DL_HatchLoopData&) override {
    // Opens an empty loop that the following edges fill; one that gets no usable edge is removed
    // in Flush.
    if (pending_ == Pending::kHatch) hatch_.loops.emplace_back();
  }
  void addHatchEdge(const DL_HatchEdgeData& e) override {
    // An edge the library could not complete, or one before the first loop, is ignored.
    if (pending_ != Pending::kHatch || hatch_.loops.empty() || !e.defined) return;
    HatchEdge edge;
    switch (e.type) {
      case 0:
        edge.kind = HatchEdge::kPolyline;
        for (const auto& v : e.vertices) {
          if (v.size() < 2) continue;
          edge.points.push_back({v[0], v[1], 0});
          // A boundary without bulges gives two numbers a vertex; the 0 keeps bulges and points
          // parallel.
          edge.bulges.push_back(v.size() > 2 ? v[2] : 0);
        }
        break;
      case 1:
        edge.kind = HatchEdge::kLine;
        edge.a = {e.x1, e.y1, 0};
        edge.b = {e.x2, e.y2, 0};
        break;
      case 2:
        edge.kind = HatchEdge::kArc;
        edge.a = {e.cx, e.cy, 0};
        edge.radius = e.radius;
        // Passed on as the library gives them, without the degree factor that addArc applies.
        edge.start = e.angle1;
        edge.end = e.angle2;
        edge.ccw = e.ccw;
        break;
      case 3:
        edge.kind = HatchEdge::kEllipse;
        edge.a = {e.cx, e.cy, 0};
        edge.b = {e.mx, e.my, 0};
        edge.ratio = e.ratio;
        edge.start = e.angle1;
        edge.end = e.angle2;
        edge.ccw = e.ccw;
        break;
      case 4:
        edge.kind = HatchEdge::kSpline;
        edge.spline.degree = static_cast<int>(e.degree);
        edge.spline.knots = e.knots;
        for (const auto& c : e.controlPoints) {
          if (c.size() >= 2) edge.spline.control.push_back({c[0], c[1], 0});
        }
        edge.spline.weights = e.weights;
        for (const auto& f : e.fitPoints) {
          if (f.size() >= 2) edge.spline.fit.push_back({f[0], f[1], 0});
        }
        break;
      default:
        return;
    }
    hatch_.loops.back().push_back(std::move(edge));
  }
  void addImage(const DL_ImageData& data) override {
    Vec3 u{data.ux, data.uy, data.uz}, v{data.vx, data.vy, data.vz};
    // The file's u and v span one pixel, so multiplying by the pixel counts gives the edges of the
    // whole frame: 0.01 by 800 pixels makes 8 units. A negative count is taken as 0.
    Image image{{data.ipx, data.ipy, data.ipz},
                u * std::max(data.width, 0),
                v * std::max(data.height, 0),
                Upper(data.ref),
                {}};
    // The clip boundary (14/24, in pixels from the picture's top left
    // corner at -0.5, -0.5, y down) when clipping is on (280): a rectangle
    // by two corners (71 = 1) or a polygon, as parts of the frame.
    if (Int(280, 0) == 1 && data.width > 0 && data.height > 0) {
      for (size_t i = 0; i < raw_.size(); ++i) {
        if (raw_[i].code != 14) continue;
        Vec3 p = RawPoint(i);
        // Turns pixels with y down into parts of the frame with y up. In a picture 100 wide x runs
        // from -0.5, giving 0, to 99.5, giving 1; y = -0.5, the top, gives 1.
        image.clip.push_back({(p.x + 0.5) / data.width, 1 - (p.y + 0.5) / data.height});
      }
      if (Int(71, 1) == 1 && image.clip.size() == 2) {
        auto [s0, t0] = image.clip[0];
        auto [s1, t1] = image.clip[1];
        image.clip = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
      }
      if (image.clip.size() > 3 && image.clip.front() == image.clip.back()) image.clip.pop_back();
      // Fewer than three points enclose nothing, so the clip is dropped and not the image.
      if (image.clip.size() < 3) image.clip.clear();
    }
    Add(std::move(image));
  }
  void linkImage(const DL_ImageDefData& data) override {
    // Uses the same upper-case key as addImage. The two are joined by name later, since image
    // definitions stand in the OBJECTS section, after the entities.
    d_.imageFiles[Upper(data.ref)] = Decode(data.file);
  }

  // The height of each column of an MTEXT: the 50s after its column data
  // begins (75), one a column, or the count of columns first; at most one a
  // column is kept, and a height that is not positive is none.
  std::vector<double> ColumnHeights(int columns) const {
    std::vector<double> heights;
    bool in = false;
    for (const auto& g : raw_) {
      if (g.code == 101) break;
      if (g.code == 75) in = true;
      if (in && g.code == 50) heights.push_back(std::max(0.0, ParseReal(Value(g), 0)));
    }
    // With 3 columns and the 50s 3, 40, 40, 25 the first is the count and is removed, leaving 40,
    // 40, 25. One value more than columns is required, so that a real height equal to the count is
    // kept.
    if (heights.size() == static_cast<size_t>(columns) + 1 && heights.front() == columns) {
      heights.erase(heights.begin());
    }
    if (heights.size() > static_cast<size_t>(columns)) heights.resize(columns);
    return heights;
  }

  // Kinds the library does not read, from the groups of their record.
  void RawEntity() {
    if (name_ == "MESH") {
      MeshEntity();
    } else if (name_ == "ACAD_TABLE") {
      // A table shows the anonymous block its code 2 names, placed at its
      // insertion point along its direction.
      std::string block = Str(2, "");
      if (block.empty()) {
        DropRecord(kNoBlock);
        return;
      }
      Insert ins;
      ins.block = block;
      ins.at = {Real(10, 0), Real(20, 0), Real(30, 0)};
      ins.rotation = std::atan2(Real(21, 0), Real(11, 1));
      ins.plane = Plane{Normal(), 0};
      Add(std::move(ins));
    } else if (name_ == "MLINE") {
      MlineEntity();
    } else if (name_ == "WIPEOUT") {
      WipeoutEntity();
    } else if (name_ == "MULTILEADER" || name_ == "MLEADER") {
      MultileaderEntity();
    }
  }
  // Whether the record under way lies in a layout.
  bool InPaperSpace() const { return section_ == Section::kEntities && Int(67, 0) == 1; }
  // A point from a group of x and the y (code + 10) and z (code + 20) right
  // after it; moves `i` past what it took.
  Vec3 RawPoint(size_t& i) const {
    // On return i stands on the last group taken, so that the caller's ++i goes on with the next:
    // groups 10, 20, 30 at 4, 5, 6 leave i at 6. A missing y or z stays 0.
    int code = raw_[i].code;
    Vec3 p{ParseReal(Value(raw_[i]), 0), 0, 0};
    if (i + 1 < raw_.size() && raw_[i + 1].code == code + 10) p.y = ParseReal(Value(raw_[++i]), 0);
    if (i + 1 < raw_.size() && raw_[i + 1].code == code + 20) p.z = ParseReal(Value(raw_[++i]), 0);
    return p;
  }
  long RawInt(size_t i) const {
    // An unreadable number becomes -1, which as a count runs no loop and as an index is out of
    // range.
    long v = -1;
    return ParseInt(Value(raw_[i]), v) ? v : -1;
  }
  // MESH: its base cage, vertices (92 of them, 10/20/30) and faces (93
  // numbers of 90: a count, then that many vertex indices).
  void MeshEntity() {
    Mesh mesh;
    size_t i = 0, n = raw_.size();
    while (i < n && raw_[i].code != 92) ++i;
    if (i == n) return DropRecord(kNoVertices);
    long vertices = RawInt(i++);
    // Stops at the announced count, because a 10 after it does not belong to the cage.
    for (; i < n && raw_[i].code == 10 && static_cast<long>(mesh.vertices.size()) < vertices; ++i) {
      mesh.vertices.push_back(RawPoint(i));
    }
    while (i < n && raw_[i].code != 93) ++i;
    if (i == n) return DropRecord(kNoFaces);
    long left = RawInt(i++);
    const int count = static_cast<int>(mesh.vertices.size());
    // left counts numbers, not faces: 93 = 5 with 4, 0, 1, 2, 3 is one quadrilateral, the count
    // taking one and its corners four.
    while (left > 0 && i < n && raw_[i].code == 90) {
      long corners = RawInt(i++);
      --left;
      Mesh::MeshFace face;
      bool valid = corners >= 3;
      for (; corners > 0 && left > 0 && i < n && raw_[i].code == 90; --corners, --left, ++i) {
        long index = RawInt(i);
        // A bad index only marks the face; its remaining numbers are still read, so that the next
        // face's count is found in the right place.
        valid = valid && index >= 0 && index < count;
        face.corners.push_back(static_cast<int>(index));
      }
      if (valid) mesh.faces.push_back(std::move(face));
    }
    if (mesh.faces.empty()) return DropRecord(kNoFaces);
    Add(std::move(mesh));
  }
  // MLINE: each element a path through the vertices (11), moved along each
  // vertex's miter direction (13) by the element's first parameter (41,
  // after the element's 74).
  void MlineEntity() {
    struct Vertex {
      Vec3 at, miter{0, 1, 0};
      std::vector<double> offsets;  // per element
    };
    std::vector<Vertex> vs;
    bool first = false;
    for (size_t i = 0; i < raw_.size(); ++i) {
      const RawGroup& g = raw_[i];
      if (g.code == 11) {
        vs.push_back({RawPoint(i), {0, 1, 0}, {}});
      } else if (g.code == 13 && !vs.empty()) {
        vs.back().miter = RawPoint(i);
      } else if (g.code == 74 && !vs.empty()) {
        // A 74 opens the next element at this vertex, and only the first 41 after it is the
        // offset. With 74 = 2 and the 41s 0.5 and 0, the offset is 0.5 and the second value is
        // passed over.
        vs.back().offsets.push_back(0);
        first = RawInt(i) > 0;
      } else if (g.code == 41 && first && !vs.empty() && !vs.back().offsets.empty()) {
        vs.back().offsets.back() = ParseReal(Value(g), 0);
        first = false;
      }
    }
    if (vs.size() < 2) return DropRecord(kTooFewVertices);
    // Set by hand, since Store does not do it as Add does; otherwise endSection would also count
    // the record as unknown.
    consumed_ = true;
    bool closed = Int(71, 0) & 2;
    for (size_t e = 0; e < vs.front().offsets.size(); ++e) {
      Path path;
      path.closed = closed;
      for (const Vertex& v : vs) {
        // A vertex with fewer elements than the first one uses offset 0, so the path passes
        // through the vertex itself.
        path.points.push_back(v.at + v.miter * (e < v.offsets.size() ? v.offsets[e] : 0));
      }
      Store(name_, Str(5, ""), CurrentStyle(), InPaperSpace(), std::move(path));
    }
  }
  // WIPEOUT: its clip outline (14/24, in the picture's own units from -0.5
  // to 0.5, y down), placed by the insertion point (10) and the two edges
  // of its one pixel (11, 12); two points give a rectangle.
  void WipeoutEntity() {
    Vec3 at{Real(10, 0), Real(20, 0), Real(30, 0)};
    Vec3 u{Real(11, 1), Real(21, 0), Real(31, 0)}, v{Real(12, 0), Real(22, 1), Real(32, 0)};
    std::vector<std::pair<double, double>> clip;
    for (size_t i = 0; i < raw_.size(); ++i) {
      if (raw_[i].code != 14) continue;
      Vec3 p = RawPoint(i);
      clip.push_back({p.x, p.y});
    }
    if (clip.size() == 2) {
      auto [x0, y0] = clip[0];
      auto [x1, y1] = clip[1];
      clip = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    }
    // Without a clip the whole frame of the one pixel is covered.
    if (clip.empty()) clip = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
    // A closed outline may repeat its first point.
    if (clip.size() > 3 && clip.front() == clip.back()) clip.pop_back();
    if (clip.size() < 3) return DropRecord(kNoBoundary);
    Wipeout w;
    // Moves the centred coordinates to the insertion corner and turns y up: (-0.5, -0.5) becomes
    // at + v and (-0.5, 0.5) becomes at.
    for (auto [x, y] : clip) w.outline.push_back(at + u * (x + 0.5) + v * (0.5 - y));
    Add(std::move(w));
  }
  // MULTILEADER: its leader lines (10 of each LEADER_LINE section, ending at
  // the leader's last point, 10 of its LEADER section, and on along the
  // dogleg, 11 times 40) and its MTEXT (304 at 12, 41 high), from the
  // groups of its context data.
  void MultileaderEntity() {
    consumed_ = true;
    int level = 0;  // 1 in the context, 2 in a leader, 3 in a leader line
    std::vector<Path> lines;
    size_t leaderFirst = 0;  // the first line of the leader under way
    Vec3 last, dogleg;
    double doglegLength = 0;
    bool hasLast = false;
    std::string content;
    Vec3 textAt;
    double height = 0;
    // Completes the leader under way: its lines, from leaderFirst on, all end at the last point.
    // The dogleg is added after that loop as a path of its own, so it does not get the point
    // twice. Resetting keeps one leader's values out of the next.
    auto endLeader = [&] {
      for (size_t k = leaderFirst; hasLast && k < lines.size(); ++k)
        lines[k].points.push_back(last);
      if (hasLast && doglegLength > 0 && Length(dogleg) > 0) {
        Path d;
        d.points = {last, last + Normalized(dogleg) * doglegLength};
        lines.push_back(std::move(d));
      }
      hasLast = false;
      doglegLength = 0;
      dogleg = {};
    };
    // Codes change their meaning with the level: 10 is a vertex in a leader line but the end point
    // in a leader. RawPoint moves i over the y and z, so these are not examined by themselves.
    for (size_t i = 0; i < raw_.size(); ++i) {
      const RawGroup& g = raw_[i];
      std::string_view value = Trim(Value(g));
      if (g.code == 300 && value == "CONTEXT_DATA{") {
        level = 1;
      } else if (g.code == 302 && value == "LEADER{") {
        level = 2;
        leaderFirst = lines.size();
      } else if (g.code == 304 && value == "LEADER_LINE{") {
        level = 3;
        lines.emplace_back();
      } else if (g.code == 305 && level == 3) {
        level = 2;
      } else if (g.code == 303 && level == 2) {
        // Only when the leader closes are its end point and dogleg known, whatever their order in
        // the section.
        endLeader();
        level = 1;
      } else if (g.code == 301) {
        level = 0;
      } else if (level == 3 && g.code == 10) {
        lines.back().points.push_back(RawPoint(i));
      } else if (level == 2 && g.code == 10) {
        last = RawPoint(i);
        hasLast = true;
      } else if (level == 2 && g.code == 11) {
        dogleg = RawPoint(i);
      } else if (level == 2 && g.code == 40) {
        doglegLength = ParseReal(value, 0);
      } else if (level == 1 && g.code == 304) {
        // At this level 304 is the text; the section opener of the same code was recognised above
        // by its value.
        content = Value(g);
      } else if (level == 1 && g.code == 12) {
        textAt = RawPoint(i);
      } else if (level == 1 && g.code == 41) {
        height = ParseReal(value, 0);
      }
    }
    // A leader whose closing group never came is still completed.
    if (level >= 2) endLeader();
    Style style = CurrentStyle();
    std::string handle = Str(5, "");
    bool paper = InPaperSpace();
    for (Path& line : lines) {
      // A line left with a single point draws nothing and is not stored. The parts share one
      // handle and style, taken once from the record.
      if (line.points.size() >= 2) Store(name_, handle, style, paper, std::move(line));
    }
    if (!content.empty() && height > 0) {
      Text text;
      text.mtext = true;
      text.value = Decode(content);
      text.lines = PlainMText(text.value);
      text.at = textAt;
      text.height = height;
      text.lineSpacing = 5.0 / 3.0;
      // Vertical 3 is the top row, as in addMText.
      text.vertical = 3;
      Store(name_, handle, style, paper, std::move(text));
    }
  }

  // Uses path_ like a polyline and is stored by the same branch of Flush, which finds no bulges
  // and no widths.
  void addLeader(const DL_LeaderData&) override {
    Flush();
    Begin();
    pending_ = Pending::kLeader;
    path_ = Path{};
  }
  void addLeaderVertex(const DL_LeaderVertexData& v) override {
    if (pending_ == Pending::kLeader) path_.points.push_back({v.x, v.y, v.z});
  }
  // May come for entities already stored; Flush then has nothing pending and returns.
  void endEntity() override { Flush(); }

  // A dimension's picture is the anonymous block its code 2 names, placed as
  // it stands.
  void addDimAlign(const DL_DimensionData&, const DL_DimAlignedData&) override { AddDimension(); }
  void addDimLinear(const DL_DimensionData&, const DL_DimLinearData&) override { AddDimension(); }
  void addDimRadial(const DL_DimensionData&, const DL_DimRadialData&) override { AddDimension(); }
  void addDimDiametric(const DL_DimensionData&, const DL_DimDiametricData&) override {
    AddDimension();
  }
  void addDimAngular(const DL_DimensionData&, const DL_DimAngular2LData&) override {
    AddDimension();
  }
  void addDimAngular3P(const DL_DimensionData&, const DL_DimAngular3PData&) override {
    AddDimension();
  }
  void addDimOrdinate(const DL_DimensionData&, const DL_DimOrdinateData&) override {
    AddDimension();
  }

 private:
  struct RawGroup {
    int code;
    size_t offset, length;
  };
  // The view points into rawText_ and lasts only until the next group is appended or the record
  // ends, so what is kept longer must be copied.
  std::string_view Value(const RawGroup& g) const {
    return std::string_view(rawText_).substr(g.offset, g.length);
  }

  // Gives the first group of that code. Where a code repeats, as with vertices or dashes, callers
  // walk raw_ themselves.
  const RawGroup* Find(int code) const {
    for (const auto& g : raw_) {
      if (g.code == code) return &g;
    }
    return nullptr;
  }
  bool Has(int code) const { return Find(code) != nullptr; }
  // The entity's own groups: those before an embedded object (group 101).
  const RawGroup* FindMain(int code) const {
    for (const auto& g : raw_) {
      if (g.code == 101) break;
      if (g.code == code) return &g;
    }
    return nullptr;
  }
  long MainInt(int code, long fallback) const { return IntOf(FindMain(code), fallback); }
  double MainReal(int code, double fallback) const { return RealOf(FindMain(code), fallback); }
  // An oblique angle of the file (degrees, 0..360 or signed) in radians,
  // within a right angle either way.
  static double ObliqueAngle(double degrees) {
    // The remainder brings 345 degrees to -15. Stopping at 85 keeps the slant's tangent finite.
    double a = std::remainder(degrees, 360.0);
    return std::clamp(a, -85.0, 85.0) * kDegree;
  }
  // A group's value read as a number; the fallback without the group or
  // when its value is none.
  long IntOf(const RawGroup* g, long fallback) const {
    long v = fallback;
    // Restored because a failed ParseInt may have left part of a number in v.
    if (g != nullptr && !ParseInt(Value(*g), v)) v = fallback;
    return v;
  }
  double RealOf(const RawGroup* g, double fallback) const {
    return g != nullptr ? ParseReal(Value(*g), fallback) : fallback;
  }
  long Int(int code, long fallback) const { return IntOf(Find(code), fallback); }
  double Real(int code, double fallback) const { return RealOf(Find(code), fallback); }
  std::string Str(int code, const char* fallback) const {
    const RawGroup* g = Find(code);
    return g != nullptr ? std::string(Value(*g)) : std::string(fallback);
  }
  Vec3 Normal() const {
    Vec3 n{Real(210, 0), Real(220, 0), Real(230, 1)};
    // A zero vector has no direction, so the world's z axis stands in for it.
    return Length(n) > 0 ? Normalized(n) : Vec3{0, 0, 1};
  }
  Plane EntityPlane(int elevationCode) const { return Plane{Normal(), Real(elevationCode, 0)}; }

  int LayerIndex(const std::string& name) {
    // Names match without regard to case, and an empty one means "0". A layer the tables did not
    // define is added with default properties, so an entity always gets a valid index.
    std::string key = Upper(name.empty() ? "0" : name);
    auto it = layerIndex_.find(key);
    if (it != layerIndex_.end()) return it->second;
    int index = static_cast<int>(d_.layers.size());
    d_.layers.push_back(Layer{name});
    layerIndex_[key] = index;
    return index;
  }
  int LinetypeRef(const std::string& name) const {
    std::string key = Upper(name);
    if (key == "BYLAYER" || key.empty()) return kLinetypeByLayer;
    if (key == "BYBLOCK") return kLinetypeByBlock;
    // Looked up at once, so a linetype defined later in the file is not found and counts as
    // continuous.
    auto it = linetypeIndex_.find(key);
    return it != linetypeIndex_.end() ? it->second : kLinetypeContinuous;
  }
  // Strings of files before R2007 are in the drawing's code page.
  std::string Decode(const std::string& s) const {
    // Compared as text: AC1015 sorts before the limit and AC1032 after it. A file without a
    // version counts as old and goes through its code page.
    bool unicode = d_.version >= "AC1021";
    return unicode ? s : ToUtf8(s, codepage_);
  }

  // The style of the entity under way, from its groups.
  Style CurrentStyle() {
    Style s;
    s.layer = LayerIndex(Str(8, "0"));
    long color = Int(62, kByLayer);
    // Values outside 0 to 256 are no colour number and fall back to the layer's colour.
    s.color = color < 0 || color > 256 ? kByLayer : static_cast<int>(color);
    s.trueColor = static_cast<int>(Int(420, -1));
    s.linetype = LinetypeRef(Str(6, "BYLAYER"));
    s.lineweight = static_cast<int>(Int(370, kWeightByLayer));
    s.linetypeScale = Real(48, 1.0);
    if (!(s.linetypeScale > 0)) s.linetypeScale = 1.0;
    return s;
  }
  // Captures what the entity under way will be stored with when it takes
  // several callbacks.
  void Begin() {
    consumed_ = true;
    // Copied because name_ and raw_ will hold VERTEX or other records by the time Flush stores the
    // entity.
    pendingType_ = name_;
    pendingHandle_ = Str(5, "");
    pendingStyle_ = CurrentStyle();
    pendingPaper_ = section_ == Section::kEntities && Int(67, 0) == 1;
  }
  void Store(std::string type, std::string handle, const Style& style, bool paper, Geometry g) {
    // Entities of a layout are only counted. The others go to the block open at the moment of
    // storing, which is why Flush must run before block_ changes.
    if (paper) {
      ++d_.paperSpace;
      ++d_.paperSpaceKinds[type];
      return;
    }
    auto& list = block_ >= 0 ? d_.blocks[block_].entities : d_.entities;
    list.push_back(Entity{std::move(type), std::move(handle), style, std::move(g)});
  }
  void Add(Geometry g) {
    consumed_ = true;
    bool paper = section_ == Section::kEntities && Int(67, 0) == 1;
    Store(name_, Str(5, ""), CurrentStyle(), paper, std::move(g));
  }
  // An entity that draws nothing as it stands (empty, or invisible), left
  // out with the reason; one of a layout counts as that.
  void Drop(const std::string& type, const std::string& handle, bool paper, const char* reason) {
    if (paper) {
      ++d_.paperSpace;
      ++d_.paperSpaceKinds[type];
      return;
    }
    d_.dropped[{type, reason}].Note(handle);
  }
  // The record under way, read whole but drawing nothing.
  void DropRecord(const char* reason) {
    consumed_ = true;
    Drop(name_, Str(5, ""), InPaperSpace(), reason);
  }
  void DropPending(const char* reason) {
    Drop(pendingType_, pendingHandle_, pendingPaper_, reason);
  }
  void Flush() {
    Pending p = pending_;
    // Cleared first, so that a repeated Flush finds nothing and an entity is stored or dropped
    // once.
    pending_ = Pending::kNone;
    switch (p) {
      case Pending::kNone:
        return;
      case Pending::kPath:
      case Pending::kLeader:
        // Bulges are useful only with one for each point; a leader has none.
        if (path_.bulges.size() != path_.points.size()) path_.bulges.clear();
        {
          auto wide = [](double w) { return w > 0 && std::isfinite(w); };
          // Widths are kept only if some width is positive, the path is planar and both lists
          // match the points; otherwise the path is a plain line.
          bool any = std::any_of(path_.startWidths.begin(), path_.startWidths.end(), wide) ||
                     std::any_of(path_.endWidths.begin(), path_.endWidths.end(), wide);
          if (!any || !path_.planar || path_.startWidths.size() != path_.points.size() ||
              path_.endWidths.size() != path_.points.size()) {
            path_.startWidths.clear();
            path_.endWidths.clear();
          }
        }
        if (!path_.points.empty()) {
          Store(pendingType_, pendingHandle_, pendingStyle_, pendingPaper_, std::move(path_));
        } else {
          DropPending(kNoVertices);
        }
        return;
      case Pending::kGrid:
        // Once its faces are built, a grid is an ordinary mesh and shares the checks below.
        BuildGrid();
        [[fallthrough]];
      case Pending::kPolyface: {
        // Faces naming vertices that do not exist are dropped.
        int n = static_cast<int>(mesh_.vertices.size());
        std::erase_if(mesh_.faces, [n](const Mesh::MeshFace& f) {
          return std::any_of(f.corners.begin(), f.corners.end(),
                             [n](int c) { return c < 0 || c >= n; });
        });
        if (!mesh_.faces.empty()) {
          Store(pendingType_, pendingHandle_, pendingStyle_, pendingPaper_, std::move(mesh_));
        } else {
          DropPending(kNoFaces);
        }
        return;
      }
      case Pending::kSpline:
        if (!spline_.control.empty() || !spline_.fit.empty()) {
          Store(pendingType_, pendingHandle_, pendingStyle_, pendingPaper_, std::move(spline_));
        } else {
          DropPending(kNoVertices);
        }
        return;
      case Pending::kHatch:
        // An empty loop comes from a boundary none of whose edges could be used.
        std::erase_if(hatch_.loops, [](const auto& loop) { return loop.empty(); });
        if (!hatch_.loops.empty()) {
          Store(pendingType_, pendingHandle_, pendingStyle_, pendingPaper_, std::move(hatch_));
        } else {
          DropPending(kNoBoundary);
        }
        return;
    }
  }
  // A polygon mesh of M by N vertices as quadrilaterals, closed in M (flag
  // 1) and N (flag 32) when asked.
  void BuildGrid() {
    int m = gridM_, n = gridN_;
    // Multiplied as long so that large counts do not overflow. A grid with too few vertices gets
    // no faces and is then dropped by Flush for that reason.
    if (m < 2 || n < 2 || static_cast<long>(m) * n > static_cast<long>(mesh_.vertices.size())) {
      return;
    }
    bool closeM = gridFlags_ & 1, closeN = gridFlags_ & 32;
    int rows = closeM ? m : m - 1, cols = closeN ? n : n - 1;
    for (int i = 0; i < rows; ++i) {
      for (int j = 0; j < cols; ++j) {
        // The remainder joins the last row or column to the first when closed. With M = 3 and N =
        // 2, i = 0 and j = 0 give the corners 0, 1, 3, 2, in order around the cell.
        int i1 = (i + 1) % m, j1 = (j + 1) % n;
        mesh_.faces.push_back({{i * n + j, i * n + j1, i1 * n + j1, i1 * n + j}, 0});
      }
    }
  }
  void AddText(const DL_TextData& t, int vertical) {
    Text text;
    text.lines = {PlainText(Decode(t.text))};
    text.height = t.height;
    text.style = Upper(Str(7, "STANDARD"));
    TextStyle style;
    if (auto s = d_.textStyles.find(text.style); s != d_.textStyles.end()) style = s->second;
    // A value in the entity overrides the style's. A factor of zero or less would collapse the
    // text and becomes 1.
    text.widthFactor = Has(41) ? (t.xScaleFactor > 0 ? t.xScaleFactor : 1) : style.widthFactor;
    text.oblique = Has(51) ? ObliqueAngle(Real(51, 0)) : style.oblique;
    // Keeps only the bits 2, backwards, and 4, upside down.
    text.generation = static_cast<int>(Has(71) ? Int(71, 0) : style.generation) & 6;
    text.rotation = t.angle;
    text.plane = Plane{Normal(), 0};
    Vec3 ip{t.ipx, t.ipy, t.ipz};
    Vec3 ap{t.apx, t.apy, std::isfinite(t.apz) ? t.apz : t.ipz};
    // The second point counts only if the file gave it; a missing z was filled from the first
    // point just above.
    bool hasAp = Finite(ap) && (Has(11) || Has(21));
    int h = t.hJustification;
    Vec3 at = ip;
    if (h == 3 || h == 5) {
      // Aligned and fit: along the baseline from the first point to the
      // second, centred between them.
      if (hasAp && Length(ap - ip) > 0) {
        // From (0, 0) to (10, 0) the text is centred at (5, 0) with length 10. Without a usable
        // second point it stays at the first with its own rotation.
        at = (ip + ap) * 0.5;
        text.rotation = std::atan2(ap.y - ip.y, ap.x - ip.x);
        text.fit = h == 3 ? 1 : 2;
        text.length = Length(ap - ip);
      }
      text.horizontal = 1;
      text.vertical = 0;
    } else {
      // Only the default justification uses the first point; any other is measured from the second
      // when there is one.
      if ((h != 0 || vertical != 0) && hasAp) at = ap;
      // Justification 4 is the middle in both directions: centred, and vertical 2.
      text.horizontal = h == 4 ? 1 : std::clamp(h, 0, 2);
      text.vertical = h == 4 ? 2 : std::clamp(vertical, 0, 3);
    }
    // A TEXT gives its points in the entity's plane and an MTEXT in world coordinates, so only
    // here is the position converted.
    text.at = IsWorldPlane(text.plane) ? at : OcsToWorld(text.plane).Apply(at);
    Add(std::move(text));
  }
  // SOLID and TRACE: corners in the order 1, 2, 4, 3 of the file, in the
  // entity's plane.
  void AddQuad(const DL_TraceData& q) {
    Face face;
    Plane plane = EntityPlane(38);
    Affine ocs = OcsToWorld(plane);
    int order[4] = {0, 1, 3, 2};
    for (int k : order) face.corners.push_back(ocs.Apply({q.x[k], q.y[k], q.z[k]}));
    // In this order the file's fourth corner is at 2 and its third at 3. A triangle repeats the
    // third as the fourth, so one of the equal pair is removed.
    if (Length(face.corners[2] - face.corners[3]) == 0)
      face.corners.erase(face.corners.begin() + 2);
    Add(std::move(face));
  }
  void AddDimension() {
    std::string block = Str(2, "");
    if (block.empty()) {
      DropRecord(kNoBlock);
      return;
    }
    Insert ins;
    ins.block = block;
    Add(std::move(ins));
  }

  Drawing& d_;
  // The groups of the record under way, with their text in rawText_; the two are filled and
  // cleared together.
  std::vector<RawGroup> raw_;
  std::string rawText_;
  std::string name_;
  std::string nextName_;
  ProgressCounter* progress_ = nullptr;
  bool consumed_ = false;
  Section section_ = Section::kNone;
  // The index of the block being read, or -1 outside blocks, where entities go to the drawing
  // itself.
  int block_ = -1;
  std::map<std::string, int> layerIndex_, linetypeIndex_;
  std::string codepage_;

  Pending pending_ = Pending::kNone;
  std::string pendingType_, pendingHandle_;
  Style pendingStyle_;
  bool pendingPaper_ = false;
  // Serves polylines and leaders, as mesh_ serves polyface meshes and grids; pending_ tells which
  // one is under way.
  Path path_;
  Mesh mesh_;
  int gridM_ = 0, gridN_ = 0, gridFlags_ = 0;
  double polylineWidths_[2] = {0, 0};  // a POLYLINE's default start and end widths
  Spline spline_;
  Hatch hatch_;
};

// Checks the text group by group and writes the groups the library is to
// read, corrected where it would index outside its arrays.
class Sanitizer {
 public:
  // Only a view is kept, so the text must outlive the run.
  explicit Sanitizer(std::string_view text) : text_(text) {}

  bool Run(std::string& clean, std::string& error) {
    if (text_.substr(0, 18) == "AutoCAD Binary DXF") {
      error = "binary DXF is not supported; save the drawing as ASCII DXF";
      return false;
    }
    clean.reserve(text_.size());
    bool first = true;
    while (pos_ < text_.size()) {
      std::string_view codeLine, valueLine;
      // Taken before the line is read, so an error names the code's line counted from 1.
      size_t codeLineNo = line_ + 1;
      if (!NextLine(codeLine)) break;
      long code = 0;
      // Group codes run from 0 to 1071. Anything else means the pairs of lines have slipped, and
      // what follows could not be trusted to line up.
      if (!ParseInt(codeLine, code) || code < 0 || code > 1071) {
        if (first) {
          error = "not a DXF file (it does not begin with a group code)";
        } else if (Trim(codeLine).empty() && pos_ >= text_.size()) {
          break;  // a last empty line
        } else {
          error = "damaged at line " + std::to_string(codeLineNo) + " (\"" +
                  std::string(Trim(codeLine).substr(0, 20)) + "\" is not a group code)";
        }
        return false;
      }
      if (!NextLine(valueLine)) {
        error = "truncated (the file ends inside a group)";
        return false;
      }
      std::string_view v = valueLine;
      if (!v.empty() && v.back() == '\r') v.remove_suffix(1);
      // Comments, code 999, may stand before the first section; any other beginning is refused.
      if (first && code != 999) {
        if (code != 0 || Trim(v) != "SECTION") {
          error = "not a DXF file (it does not begin with a section)";
          return false;
        }
        first = false;
      }
      if (code == 0) {
        entity_ = Trim(v);
        seenVertex_ = false;
        seenSeeds_ = false;
      }
      // Skips both lines of the pair, so the copy stays in step.
      if (!Keep(static_cast<int>(code), v)) continue;
      // The library reads lines of up to 1024 bytes.
      if (v.size() > kLongestValue) v = v.substr(0, kLongestValue);
      clean.append(std::to_string(code));
      clean += '\n';
      clean.append(v);
      clean += '\n';
      // Success needs an EOF record, and whatever follows it is ignored.
      if (code == 0 && entity_ == "EOF") return true;
    }
    error = first ? "not a DXF file (it holds no group)"
                  : "truncated (the file ends before its EOF record)";
    return false;
  }

 private:
  static constexpr size_t kLongestValue = 1000;

  bool NextLine(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    // After a last line without a line end this is one past the size, which is why Bounded limits
    // it before subtracting.
    pos_ = end + 1;
    ++line_;
    return true;
  }
  // A count the rest of the file could not hold: each element needs at
  // least two groups of two short lines.
  std::string_view Bounded(std::string_view v) {
    long n = 0;
    if (!ParseInt(v, n)) return v;
    // Four lines of at least two bytes make eight. With 800 bytes left, a count of 1000000 becomes
    // 100, which keeps the library from making room for elements that cannot follow.
    long most = static_cast<long>((text_.size() - std::min(pos_, text_.size())) / 8);
    if (n <= most) return v;
    // The returned view points to this member and holds until the next call, long enough for Run
    // to append it.
    bounded_ = std::to_string(most);
    return bounded_;
  }
  // False drops the group.
  bool Keep(int code, std::string_view& v) {
    if (entity_ == "LWPOLYLINE") {
      if (code == 10) seenVertex_ = true;
      // A bulge before the first vertex has no vertex to belong to.
      if (code == 42 && !seenVertex_) return false;
      if (code == 90) v = Bounded(v);
    } else if (entity_ == "SPLINE") {
      // The numbers of knots, control points and fit points.
      if (code == 72 || code == 73 || code == 74) v = Bounded(v);
    } else if (entity_ == "LEADER") {
      if (code == 76) v = Bounded(v);
    } else if (entity_ == "HATCH") {
      // Seed points follow code 98; the library would take them for
      // vertices of the last boundary.
      if (code == 98) seenSeeds_ = true;
      if (seenSeeds_ && (code == 10 || code == 20)) return false;
      if (code == 95 || code == 96 || code == 97) v = Bounded(v);
    }
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t line_ = 0;
  std::string_view entity_;
  bool seenVertex_ = false;
  bool seenSeeds_ = false;
  std::string bounded_;
};

// The library reads from a named file only when it is to report every
// group; the checked groups go to an anonymous file in memory.
bool LibraryRead(const std::string& clean, Builder& builder, std::string& error) {
  int fd = memfd_create("dxf", MFD_CLOEXEC);
  // Without an anonymous memory file an ordinary temporary one serves.
  FILE* file = fd >= 0 ? fdopen(fd, "w+") : std::tmpfile();
  if (file == nullptr) {
    // fdopen takes over the descriptor only when it succeeds, so after a failure it is closed
    // here.
    if (fd >= 0) close(fd);
    error = "cannot be read (no room for its groups)";
    return false;
  }
  // Flushed because the library opens the file anew by its path and would not see what is still in
  // this stream's buffer.
  bool written =
      std::fwrite(clean.data(), 1, clean.size(), file) == clean.size() && std::fflush(file) == 0;
  // Opening this path gives a separate position at the start of the file. It stays valid only
  // while the descriptor is open, so the stream is closed after the parse.
  std::string path = "/proc/self/fd/" + std::to_string(fileno(file));
  DL_Dxf dxf;
  bool read = written && dxf.in(path, &builder);
  std::fclose(file);
  if (!read) error = "cannot be read";
  return read;
}

}  // namespace

bool ReadDxfText(std::string_view text, Drawing& drawing, std::string& error,
                 const Progress& progress) {
  drawing = Drawing{};
  try {
    std::string clean;
    // The check covers the whole text first, so a refused file leaves the drawing empty. A failure
    // later in the parse can leave it partly filled.
    if (!Sanitizer(text).Run(clean, error)) return false;
    Builder builder(drawing);
    // The total is the size of the checked copy, since that is what the library reads. The builder
    // keeps a pointer to this counter, which must live as long as the parse.
    Builder::ProgressCounter counter{&progress, 0, clean.size(), 0};
    builder.SetProgress(&counter);
    if (!LibraryRead(clean, builder, error)) return false;
    builder.Finish();
    // The running count is approximate, so completion is reported explicitly.
    if (progress) progress(clean.size(), clean.size());
    return true;
  } catch (const std::bad_alloc&) {
    error = "out of memory while reading";
  } catch (const std::exception& e) {
    error = std::string("cannot be read: ") + e.what();
  }
  return false;
}

bool ReadDxfFile(const std::string& path, Drawing& drawing, std::string& error,
                 const Progress& progress) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    drawing = Drawing{};
    error = "cannot be opened";
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    drawing = Drawing{};
    error = "cannot be read";
    return false;
  }
  const bool read = ReadDxfText(text, drawing, error, progress);
  // Set after the call, because ReadDxfText replaces the whole drawing, and set even when reading
  // failed.
  drawing.folder = DrawingFolder(path);
  return read;
}

std::string DrawingFolder(const std::string& path) {
  // A name without a directory, such as plan.dxf, gives "."; an empty path or "-" has no folder,
  // and PictureBeside then finds no pictures.
  if (path.empty() || path == "-") return {};
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

}  // namespace dxf
