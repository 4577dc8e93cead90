// A DXF drawing as the importer keeps it between reading and drawing: the
// tables (layers, linetypes), the blocks and the entities of model space, in
// the file's own terms (object coordinate systems, bulges, knots), so that
// the drawing's extent is known before anything is flattened.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace dxf {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

// ACI colour numbers with their two special values; a true colour, when the
// file gives one, overrides the index.
constexpr int kByBlock = 0;
constexpr int kByLayer = 256;
// Line weights in hundredths of a millimetre, and their special values.
constexpr int kWeightByLayer = -1;
constexpr int kWeightByBlock = -2;
constexpr int kWeightDefault = -3;
// Linetype references.
constexpr int kLinetypeByLayer = -1;
constexpr int kLinetypeByBlock = -2;
constexpr int kLinetypeContinuous = -3;

struct Layer {
  std::string name;
  int color = 7;       // ACI, positive
  int trueColor = -1;  // 0xRRGGBB or -1
  int linetype = kLinetypeContinuous;
  int lineweight = kWeightDefault;
  bool hidden = false;  // off or frozen
};

struct Linetype {
  std::string name;
  // Dash lengths in drawing units: positive drawn, negative gap, 0 a dot.
  std::vector<double> dashes;
};

// What every entity carries besides its geometry.
struct Style {
  int layer = 0;  // index into Drawing::layers
  int color = kByLayer;
  int trueColor = -1;
  int linetype = kLinetypeByLayer;
  int lineweight = kWeightByLayer;
  double linetypeScale = 1.0;
};

// The object coordinate system of planar entities: its normal (the
// extrusion direction) and, for polylines, the elevation along it.
struct Plane {
  Vec3 normal{0, 0, 1};
  double elevation = 0;
};

// LINE, LWPOLYLINE and 2-D or 3-D POLYLINE: vertices with the bulge of the
// segment that starts at each (2-D kinds, in the plane's coordinates).
struct Path {
  std::vector<Vec3> points;
  std::vector<double> bulges;  // empty, or one per point
  bool closed = false;
  bool planar = false;  // points are in the plane's coordinates
  Plane plane;
  // Widths of the segment that starts at each point, at its start and its
  // end (2-D kinds); empty when the path has no width.
  std::vector<double> startWidths, endWidths;
};

// CIRCLE and ARC, in the plane's coordinates; angles in radians.
struct Arc {
  Vec3 center;
  double radius = 0;
  double start = 0, end = 0;
  bool full = false;
  Plane plane;
};

// ELLIPSE, in world coordinates; parameters in radians.
struct Ellipse {
  Vec3 center, major;
  Vec3 normal{0, 0, 1};
  double ratio = 1;
  double start = 0, end = 0;
};

struct Spline {
  int degree = 3;
  bool closed = false;
  std::vector<double> knots;
  std::vector<Vec3> control;
  std::vector<double> weights;
  std::vector<Vec3> fit;
};

struct Point {
  Vec3 at;
};

// A style of the STYLE table: the font its texts draw in and the defaults
// it gives them.
struct TextStyle {
  std::string font;    // font file: "arial.ttf", "romans.shx", "txt"
  std::string family;  // the family it names beside the file (may be empty)
  double widthFactor = 1;
  double oblique = 0;  // radians
  int generation = 0;  // 2 backwards, 4 upside down
};

// TEXT, ATTRIB and MTEXT. One text line per entry of `lines`.
struct Text {
  std::vector<std::string> lines;
  std::string style;   // the style's name, upper case
  double oblique = 0;  // radians, positive leaning forwards
  int generation = 0;  // 2 backwards, 4 upside down
  // MTEXT: its value with the formatting codes, laid out when drawn; the
  // column width (0: no wrapping) and, for columns, their count, width,
  // gutter and height (0: none), and the height of each column where the
  // drawing gives it (0: the common height).
  bool mtext = false;
  std::string value;
  double columnWidth = 0;
  int columns = 1;
  double columnGutter = 0, columnHeight = 0;
  std::vector<double> columnHeights;
  Vec3 at;  // the point the alignment refers to, world coordinates
  double height = 1;
  double rotation = 0;  // radians about the plane's normal
  double widthFactor = 1;
  double lineSpacing = 1;  // multiple of the height between baselines (MTEXT)
  int horizontal = 0;      // 0 left, 1 centre, 2 right
  int vertical = 0;        // 0 baseline, 1 bottom, 2 middle, 3 top
  // TEXT aligned (1: the height follows) or fitted (2: the width follows)
  // to the baseline's `length`, in drawing units.
  int fit = 0;
  double length = 0;
  Plane plane;
};

// 3DFACE, SOLID and TRACE: three or four corners in world coordinates
// (SOLID and TRACE are converted from their plane when read), and which edges
// are invisible (bit i for the edge from corner i).
struct Face {
  std::vector<Vec3> corners;
  int hiddenEdges = 0;
};

// Polyface meshes and polygon meshes: vertices and faces of up to four
// vertex indices (from 0); an edge whose start index was given negative in the
// file is invisible, recorded in `hiddenEdges` of the face.
struct Mesh {
  std::vector<Vec3> vertices;
  struct MeshFace {
    std::vector<int> corners;
    int hiddenEdges = 0;
  };
  std::vector<MeshFace> faces;
};

// HATCH: boundary loops, each already a closed outline of edges, in the
// plane's coordinates.
struct HatchEdge {
  enum Kind { kLine, kArc, kEllipse, kSpline, kPolyline } kind = kLine;
  Vec3 a, b;  // line ends; arc/ellipse centre in a, major in b
  double radius = 0, ratio = 1, start = 0, end = 0;
  bool ccw = true;
  Spline spline;
  std::vector<Vec3> points;    // polyline vertices
  std::vector<double> bulges;  // polyline bulges
  bool closed = true;
};
// One line family of a hatch pattern, in the hatch plane's coordinates with
// the hatch's angle and scale applied (as the file keeps them): lines through
// `base` along `angle`, each next one moved by `offset`, dashed by `dashes`
// (positive drawn, negative gap, 0 a dot; empty: continuous).
struct PatternLine {
  double angle = 0;  // radians
  Vec3 base, offset;
  std::vector<double> dashes;
};
struct Hatch {
  std::vector<std::vector<HatchEdge>> loops;
  std::vector<PatternLine> pattern;
  bool solid = true;
  int style = 0;  // 0 normal (alternate), 1 outermost, 2 ignore islands
  Plane plane;
};

// INSERT (and the block of a DIMENSION, inserted as it stands).
struct Insert {
  std::string block;
  Vec3 at;
  Vec3 scale{1, 1, 1};
  double rotation = 0;  // radians
  int columns = 1, rows = 1;
  double columnSpacing = 0, rowSpacing = 0;
  Plane plane;
};

// XLINE (infinite both ways) and RAY (from its base on), world coordinates.
struct Ray {
  Vec3 base, direction;
  bool both = false;
};

// WIPEOUT: an outline that hides what lies under it, world coordinates.
struct Wipeout {
  std::vector<Vec3> outline;
};

// IMAGE: the frame of a raster picture (its corner and its two edges, world
// coordinates), the handle of the IMAGEDEF object that names its file, and
// the outline the picture is clipped to, as parts (s, t) of the frame along u
// and v (empty: the whole frame).
struct Image {
  Vec3 at, u, v;
  std::string definition;
  std::vector<std::pair<double, double>> clip;
};

using Geometry = std::variant<Path, Arc, Ellipse, Spline, Point, Text, Face, Mesh, Hatch, Insert,
                              Ray, Wipeout, Image>;

struct Entity {
  std::string type;    // the file's name for it: "LINE", "LWPOLYLINE", ...
  std::string handle;  // group 5, as the file spells it (may be empty)
  Style style;
  Geometry geometry;
};

struct Block {
  std::string name;
  Vec3 base;
  std::vector<Entity> entities;
};

// How many handles of entities left out a drawing and a report keep per kind.
constexpr size_t kHandlesKept = 8;

// Entities left out for one reason: how many, and the handles of the first
// few.
struct LeftOut {
  long count = 0;
  std::vector<std::string> handles;
  void Note(const std::string& handle) {
    ++count;
    if (handles.size() < kHandlesKept && !handle.empty() &&
        std::find(handles.begin(), handles.end(), handle) == handles.end()) {
      handles.push_back(handle);
    }
  }
};
// By the file's type name and the reason.
using LeftOutByKind = std::map<std::pair<std::string, std::string>, LeftOut>;

struct Drawing {
  std::vector<Layer> layers;  // layer 0 ("0") always exists
  std::vector<Linetype> linetypes;
  std::map<std::string, TextStyle> textStyles;  // by upper-case name
  std::vector<Block> blocks;
  std::map<std::string, int> blockIndex;
  std::vector<Entity> entities;  // model space
  double linetypeScale = 1.0;    // $LTSCALE
  std::string version;           // $ACADVER, "AC1009" (R12) to "AC1032"
  // Entities read, by the file's type name, in the entity and block
  // sections; those the importer has no drawing for are in `unknown` too.
  std::map<std::string, long> read;
  std::map<std::string, long> unknown;
  std::map<std::string, std::vector<std::string>> unknownHandles;  // the first few of each
  std::map<std::string, std::string> imageFiles;                   // IMAGEDEF handle -> file name
  // The folder the drawing was read from, where the pictures of its images
  // are looked for (empty: read from text, no pictures).
  std::string folder;
  // Entities the reader left out as they stand (empty or invisible ones), by
  // kind and reason.
  LeftOutByKind dropped;
  long paperSpace = 0;                          // entities left out because they belong to a layout
  std::map<std::string, long> paperSpaceKinds;  // the same by type name
};

}  // namespace dxf
