// vorerar info INPUT [--json]: what a scene file holds, or what a DXF
// drawing is and what its import makes of it.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/common/camera.h"
#include "tools/dxf/import.h"
#include "tools/vorerar/command.h"
#include "tools/vorerar/scene.h"
#ifdef VORERAR_HAVE_DXF
#include "tools/vorerar/report.h"
#endif

namespace vorerar::cli {

namespace {

using Json = nlohmann::ordered_json;

// AddInfoCommand binds both fields to the command line; Info reads them once parsing has filled
// them in.
struct InfoOptions {
  std::string input;
  bool json = false;
};

// Only a count of exactly 1 takes the singular, so 0 gives "0 pens" and 1 gives "1 pen".
std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Reads three consecutive doubles from p. %g keeps six significant digits, so 1234567.5 shows as
// 1.23457e+06; the JSON printers pass the numbers on unrounded. Three such numbers fit well within
// the buffer.
std::string Point(const double* p) {
  char text[128];
  std::snprintf(text, sizeof text, "(%g, %g, %g)", p[0], p[1], p[2]);
  return text;
}

#ifdef VORERAR_HAVE_DXF
// Goes through the array overload so that drawing extents and scene cameras print in one format.
std::string Point(dxf::Vec3 p) {
  const double xyz[3] = {p.x, p.y, p.z};
  return Point(xyz);
}

// The release a $ACADVER names.
std::string Release(const std::string& version) {
  // Matched by the whole code: "AC1015" gives "R2000". A code not listed gives an empty string,
  // which PrintDrawing leaves out with its parentheses and PrintDrawingJson writes as it is.
  static const std::pair<const char*, const char*> kReleases[] = {
      {"AC1006", "R10"},   {"AC1009", "R11/R12"}, {"AC1012", "R13"},   {"AC1014", "R14"},
      {"AC1015", "R2000"}, {"AC1018", "R2004"},   {"AC1021", "R2007"}, {"AC1024", "R2010"},
      {"AC1027", "R2013"}, {"AC1032", "R2018"}};
  for (const auto& [code, release] : kReleases) {
    if (version == code) return release;
  }
  return "";
}

// The drawing's extents in its own units, texts' boxes included: the
// scene's, taken back from world units.
dxf::Box DrawingExtents(const dxf::ImportReport& r) {
  // SceneExtent takes no scene argument, so this has to run while the scene that the report
  // belongs to is still loaded.
  dxf::Box world = view::SceneExtent(), box;
  // Written as !(scale > 0) so that a NaN is turned away along with zero and negative scales
  // before the division below. The untouched box goes back, and callers test it with Empty().
  if (world.Empty() || !(r.scale > 0)) return box;
  // The scale is undone before the origin is added. With scale 0.5 and origin x 100, a world x of
  // 10 becomes 10 * 2 + 100 = 120.
  box.Add(world.lo * (1 / r.scale) + r.origin);
  box.Add(world.hi * (1 / r.scale) + r.origin);
  return box;
}

// Starting from object() makes an empty map print as {} and not as null. Keys come out in the
// map's sorted order.
Json Counts(const std::map<std::string, long>& counts) {
  Json j = Json::object();
  for (const auto& [kind, n] : counts) j[kind] = n;
  return j;
}

// The report is dereferenced without a test, so Info calls this only when scene.drawing() holds.
void PrintDrawing(const std::string& file, const Scene& scene) {
  const dxf::ImportReport& r = *scene.report();
  const std::string release = Release(scene.dxfVersion());
  std::printf("%s\n", file.c_str());
  std::printf("  format       DXF %s%s\n",
              scene.dxfVersion().empty() ? "(no $ACADVER)" : scene.dxfVersion().c_str(),
              release.empty() ? "" : (" (" + release + ")").c_str());
  std::printf("  file length  %s\n", Plural(scene.fileLength(), "byte", "bytes").c_str());
  const dxf::Box e = DrawingExtents(r);
  if (e.Empty()) {
    std::printf("  extents      none\n");
  } else {
    std::printf("  extents      %s to %s (drawing units, texts included)\n", Point(e.lo).c_str(),
                Point(e.hi).c_str());
  }
  // What was read, made and left out, one line each, as the import says.
  std::string summary = r.Summary();
  // Indents the summary's further lines to match the first. The search resumes at + 3, past the
  // newline and two spaces just written; resuming at the same place would find that newline again
  // without end. "a\nb" becomes "a\n  b", and the next search starts at the b.
  for (std::size_t at = summary.find('\n'); at != std::string::npos;
       at = summary.find('\n', at + 3)) {
    summary.replace(at, 1, "\n  ");
  }
  std::printf("  %s\n", summary.c_str());
  PrintSkipped(r);
}

// Needs a scene with a report, as PrintDrawing does.
void PrintDrawingJson(const std::string& file, const Scene& scene) {
  const dxf::ImportReport& r = *scene.report();
  auto vector = [](dxf::Vec3 p) { return Json::array({p.x, p.y, p.z}); };
  // Summed from the same map as entitiesByKind, so the total and its parts agree.
  long total = 0;
  for (const auto& [kind, n] : r.read) total += n;
  const dxf::Box e = DrawingExtents(r);
  // Built once and only read below. Indexing a const JSON object needs the key to exist, so
  // ImportJson has to go on supplying "made" and "worldUnits".
  const Json imported = ImportJson(r);
  // A braced list becomes an object when each element is a pair starting with a string. The
  // ordered type keeps the keys in the order written here.
  Json info = {
      {"file", file},
      {"format", "DXF"},
      {"dxfVersion", scene.dxfVersion()},
      {"release", Release(scene.dxfVersion())},
      {"fileLength", scene.fileLength()},
      {"entities", total},
      {"entitiesByKind", Counts(r.read)},
      {"extents", e.Empty() ? Json(nullptr) : Json{{"min", vector(e.lo)}, {"max", vector(e.hi)}}},
      // What the import made and its world units, as import --json says.
      {"made", imported["made"]},
      {"worldUnits", imported["worldUnits"]},
      // What the import leaves out: the counts, and each kind with its
      // reason and the handles of the first few.
      {"skipped",
       {{"entities", SkippedJson(r)},
        {"kindsNotDrawn", Counts(r.unknown)},
        {"paperSpace", r.paperSpace},
        {"hiddenLayers", r.hiddenLayers},
        {"missingBlocks", r.missingBlocks},
        {"tooLargeForOneMesh", r.tooLarge}}}};
  // Without the replace handler, dump throws on a string that is not valid UTF-8.
  std::printf("%s\n", info.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
}

#endif

void PrintText(const std::string& file, const Scene& scene) {
  const SceneCounts n = scene.Counts();
  const SceneCamera c = scene.Camera();
  std::printf("%s\n", file.c_str());
  // Arguments to printf are not converted to suit the format, so the cast supplies the int that %d
  // expects.
  std::printf("  version      %d\n", static_cast<int>(scene.version()));
  std::printf("  file length  %s\n", Plural(scene.fileLength(), "byte", "bytes").c_str());
  std::printf("  lines        %s, %s, %s\n", Plural(n.pens, "pen", "pens").c_str(),
              Plural(n.polylines, "polyline", "polylines").c_str(),
              Plural(n.lineVertices, "vertex", "vertices").c_str());
  std::printf("  meshes       %s, %s, %s, %s\n",
              Plural(n.materials, "material", "materials").c_str(),
              Plural(n.meshes, "mesh", "meshes").c_str(),
              Plural(n.meshVertices, "vertex", "vertices").c_str(),
              Plural(n.triangles, "triangle", "triangles").c_str());
  std::printf("  texts        %s\n", Plural(n.texts, "text", "texts").c_str());
  std::printf("  points       %s, %s\n",
              Plural(n.pointShapes, "point shape", "point shapes").c_str(),
              Plural(n.points, "point", "points").c_str());
  std::printf("  camera       eye %s, target %s, up %s\n", Point(c.eye).c_str(),
              Point(c.target).c_str(), Point(c.up).c_str());
  std::printf("               near %d, far %d, scale %g (pixels per unit), %s\n",
              static_cast<int>(c.nearDistance), static_cast<int>(c.farDistance), c.scale,
              c.perspective ? "perspective" : "orthographic");
}

// Carries the same counts and camera as PrintText; a value added to one belongs in the other too.
void PrintJson(const std::string& file, const Scene& scene) {
  const SceneCounts n = scene.Counts();
  const SceneCamera c = scene.Camera();
  auto vector = [](const double* p) { return Json::array({p[0], p[1], p[2]}); };
  Json info = {
      {"file", file},
      {"version", scene.version()},
      {"fileLength", scene.fileLength()},
      {"lines", {{"pens", n.pens}, {"polylines", n.polylines}, {"vertices", n.lineVertices}}},
      {"meshes",
       {{"materials", n.materials},
        {"meshes", n.meshes},
        {"vertices", n.meshVertices},
        {"triangles", n.triangles}}},
      {"texts", {{"texts", n.texts}}},
      {"points", {{"pointShapes", n.pointShapes}, {"points", n.points}}},
      {"camera",
       {{"eye", vector(c.eye)},
        {"target", vector(c.target)},
        {"up", vector(c.up)},
        {"near", c.nearDistance},
        {"far", c.farDistance},
        {"scale", c.scale},
        {"projection", c.perspective ? "perspective" : "orthographic"}}}};
  // A file name need not be UTF-8: bytes that are not are replaced.
  std::printf("%s\n", info.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
}

// The printers called from here do not test Quiet(): what they print is the command's result, so
// -q leaves it in place.
void Info(const InfoOptions& o) {
  tools::Progress progress("vorerar info");
  const tools::Input input = ReadInputOrFail(o.input);
  // A small window: only the data is looked at.
  Scene scene(input, 64, 64, progress);
  // Progress is cleared before the first line of the result is printed, so the two do not mix on a
  // terminal.
  progress.Clear();
  const std::string name = tools::DisplayName(o.input);
#ifdef VORERAR_HAVE_DXF
  // Scene files fall through to the printers below, which a build without the DXF importer uses
  // for every input.
  if (scene.drawing()) {
    o.json ? PrintDrawingJson(name, scene) : PrintDrawing(name, scene);
    return;
  }
#endif
  o.json ? PrintJson(name, scene) : PrintText(name, scene);
}

}  // namespace

// The options outlive this function: parsing writes into them and the callback reads them later,
// so the callback holds a shared pointer by value.
void AddInfoCommand(CLI::App& app) {
  auto o = std::make_shared<InfoOptions>();
  // Run in main.cpp cuts this text at its first newline: the first line stays as the description,
  // the rest moves to the footer. Keep the first line a complete summary.
  CLI::App* sub = app.add_subcommand(
      "info",
      "Tells what a scene file or a DXF drawing holds.\n"
      "For a scene file its version and length, what each container holds, and its camera;\n"
      "for a DXF drawing its DXF version, its entities by kind, its extents and what the\n"
      "import makes of it and leaves out.\n\n"
      "Examples:\n"
      "  vorerar info plan.kx\n"
      "  vorerar info plan.dxf --json\n"
      "  vorerar info - < plan.kx");
  sub->add_option("INPUT", o->input, "the scene file or DXF drawing; - for standard input")
      ->required();
  sub->add_flag("--json", o->json, "as a JSON object");
  // Runs during app.parse; an exception from Info passes up to Run, which reports it and picks the
  // exit status.
  sub->callback([o] { Info(*o); });
}

}  // namespace vorerar::cli
