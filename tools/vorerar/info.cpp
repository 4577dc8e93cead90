// vorerar info SCENE [--json]: what a scene file holds.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/vorerar/command.h"
#include "tools/vorerar/progress.h"
#include "tools/vorerar/scene.h"
#ifdef VORERAR_HAVE_DXF
#include "tools/vorerar/report.h"
#endif

namespace vorerar::cli {

namespace {

struct InfoOptions {
  std::string scene;
  bool json = false;
};

std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Point(const double* p) {
  char text[128];
  std::snprintf(text, sizeof text, "(%g, %g, %g)", p[0], p[1], p[2]);
  return text;
}

void PrintText(const std::string& file, const Scene& scene) {
  const SceneCounts n = scene.Counts();
  const SceneCamera c = scene.Camera();
  std::printf("%s\n", file.c_str());
  std::printf("  version      %d\n", scene.version());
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
  std::printf("               near %d, far %d, scale %g (pixels per unit), %s\n", c.nearDistance,
              c.farDistance, c.scale, c.perspective ? "perspective" : "orthographic");
}

void PrintJson(const std::string& file, const Scene& scene) {
  const SceneCounts n = scene.Counts();
  const SceneCamera c = scene.Camera();
  auto vector = [](const double* p) { return nlohmann::ordered_json::array({p[0], p[1], p[2]}); };
  nlohmann::ordered_json info = {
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
#ifdef VORERAR_HAVE_DXF
  if (scene.drawingReport() != nullptr) info["skipped"] = SkippedJson(*scene.drawingReport());
#endif
  // A file name need not be UTF-8: bytes that are not are replaced.
  std::printf("%s\n",
              info.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
}

void Info(const InfoOptions& o) {
  Progress progress("vorerar info");
  // A small window: only the data is looked at.
  Scene scene(o.scene, 64, 64, progress);
  progress.Clear();
  if (o.json) {
    PrintJson(o.scene, scene);
  } else {
    PrintText(o.scene, scene);
#ifdef VORERAR_HAVE_DXF
    if (scene.drawingReport() != nullptr) PrintSkipped(*scene.drawingReport());
#endif
  }
}

}  // namespace

void AddInfoCommand(CLI::App& app) {
  auto o = std::make_shared<InfoOptions>();
  CLI::App* sub = app.add_subcommand(
      "info",
      "Tells a scene file's version and length, what each container holds, and its camera.");
  sub->add_option("SCENE", o->scene, "the scene file")->required();
  sub->add_flag("--json", o->json, "as a JSON object");
  sub->callback([o] { Info(*o); });
}

}  // namespace vorerar::cli
