// A DXF drawing into the display library, through the host's operation
// pointers on the current controller: layers and colours become pens,
// materials, point shapes and text colours; linetypes become dash patterns
// in world units and line weights pen widths; curves are flattened within a
// chordal tolerance relative to the drawing's extent; faces, polyface meshes
// and solid hatches become meshes, triangulated by the library; block
// references are expanded with their transforms.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/win/windef.h"
#include "tools/dxf/colors.h"
#include "tools/dxf/drawing.h"
#include "tools/dxf/geometry.h"
#include "tools/dxf/reader.h"

namespace dxf {

struct ImportOptions {
  // Largest distance between a curve and its chords, as a part of the
  // drawing's diagonal.
  double relativeTolerance = 1e-4;
  // The window's background; ACI 7 is drawn white on dark backgrounds and
  // black on light ones.
  Rgb background{33, 40, 48};
  // The colour of highlighted entities (pen 0, the first material, point
  // shape 0 and text colour 0).
  Rgb highlight{255, 170, 0};
  // Whether world units may differ from drawing units: the library keeps
  // coordinates as floats and sizes its fonts in whole units, so a drawing
  // is scaled by a power of ten until it spans at least 10,000 units and its
  // smallest text is at least 10 high, and moved to the origin when it lies
  // far from it. world = (drawing - origin) * scale.
  bool normalizeUnits = true;
};

// The options for the window the library draws in: its background.
ImportOptions WindowOptions();

// What an import read and made.
struct ImportReport {
  // Entities read by the file's type name, and those drawn by nothing.
  std::map<std::string, long> read, unknown;
  long paperSpace = 0;     // entities of layouts, left out
  long hiddenLayers = 0;   // entities on layers that are off or frozen
  long missingBlocks = 0;  // references to blocks that do not exist, or to themselves
  long insertsExpanded = 0;
  // What the library received.
  long polylines = 0, meshes = 0, texts = 0, points = 0;
  long pens = 0, materials = 0, textColors = 0, pointShapes = 0;
  long tooLarge = 0;  // hatches or faces too large for one mesh
  // Every entity left out, by its kind and the reason, with the handles of
  // the first few (an entity inside a block counts once per reference).
  using Skipped = LeftOut;
  LeftOutByKind skipped;  // (kind, reason)
  // Block references make at most `expansionLimit` entities between them
  // (each copy of a block counts one too), of at most ten vertices each on
  // average: a hundred times the entities the file holds, within the two
  // bounds, so that the cost follows the file's size. The reference where
  // the expansion stopped is named in `stopped` (one line); what was made
  // before it is kept.
  static constexpr long kLeastExpansion = 200000, kMostExpansion = 5000000;
  long expansionLimit = kLeastExpansion;
  std::string stopped;
  Box extent;            // of the drawing, world units
  double tolerance = 0;  // world units
  // world = (drawing - origin) * scale
  Vec3 origin;
  double scale = 1;
  Vec3 ToWorld(Vec3 drawing) const { return (drawing - origin) * scale; }
  long Made() const { return polylines + meshes + texts + points; }
  // One line per kind of thing read, made and left out.
  std::string Summary() const;
  // When nothing was made: one line that says why ("nothing to draw: 8
  // IMAGE, 1 3DSOLID").
  std::string NothingToDraw() const;
  // The entities left out, one line per kind and reason ("3 IMAGE: no
  // drawing for this kind (handles 2A, 2B, 2C)"); empty when none were.
  std::string SkippedLines() const;
};

// Entity ids given to the library: the container (0 mesh, 1 line, 2 text,
// 3 point) in the two high bits of the 24 a pick can report, the handle in
// the container below them; a pick thus names the entity it hit.
constexpr int kIdHandleBits = 22;
constexpr std::uint32_t kIdHandleLimit = (1u << kIdHandleBits) - 1;
inline LONG EntityId(int container, std::uint32_t handle) {
  return handle < kIdHandleLimit ? static_cast<LONG>((container << kIdHandleBits) | handle) : -1;
}
inline int IdContainer(LONG id) { return static_cast<int>((id >> kIdHandleBits) & 3); }
inline std::uint32_t IdHandle(LONG id) { return static_cast<std::uint32_t>(id) & kIdHandleLimit; }

// Draws the drawing into the current controller, whose dirs must be empty
// (the first pen, material, point shape and text colour are the highlight
// dirs). The caller presents.
ImportReport DrawInto(const Drawing& drawing, const ImportOptions& options = {});

// Reads and draws in one step; false with a one-line reason on failure.
bool ImportFile(const std::string& path, ImportReport& report, std::string& error,
                const ImportOptions& options = {}, const Progress& progress = {});

}  // namespace dxf
