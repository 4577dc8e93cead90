/*
 * Turns the report of a DXF import into JSON or printed text, without changing it. ImportJson
 * builds the full summary and nests the list from SkippedJson in it, while PrintSkipped writes the
 * skipped entities to standard output from the report's own lines.
 */
#include "tools/vorerar/report.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace vorerar::cli {

nlohmann::ordered_json SkippedJson(const dxf::ImportReport& report) {
  // Made an array explicitly, so that nothing skipped gives [] instead of null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& [key, skip] : report.skipped) {
    // The key pairs kind with reason, so a kind skipped for two reasons gives two entries.
    list.push_back({{"kind", key.first},
                    {"reason", key.second},
                    {"count", skip.count},
                    {"handles", skip.handles}});
  }
  return list;
}

void PrintSkipped(const dxf::ImportReport& report) {
  if (report.skipped.empty()) return;
  std::printf("  left out\n");
  // Split into lines so that each gets the indent; a final newline adds no blank line.
  std::istringstream lines(report.SkippedLines());
  for (std::string line; std::getline(lines, line);) std::printf("    %s\n", line.c_str());
}

nlohmann::ordered_json ImportJson(const dxf::ImportReport& r) {
  auto vector = [](dxf::Vec3 p) { return nlohmann::ordered_json::array({p.x, p.y, p.z}); };
  // Stays null when the extent is empty, so the key is still present.
  nlohmann::ordered_json extent = nullptr;
  if (!r.extent.Empty()) extent = {{"min", vector(r.extent.lo)}, {"max", vector(r.extent.hi)}};
  return {{"read", r.read},
          {"made",
           {{"polylines", r.polylines},
            {"meshes", r.meshes},
            {"texts", r.texts},
            {"points", r.points},
            {"pens", r.pens},
            {"materials", r.materials},
            {"textColors", r.textColors},
            {"pointShapes", r.pointShapes},
            {"blockReferencesExpanded", r.insertsExpanded}}},
          {"worldUnits", {{"origin", vector(r.origin)}, {"scale", r.scale}}},
          {"extent", extent},
          {"skipped", SkippedJson(r)},
          {"expansionLimit", r.expansionLimit},
          {"stopped", r.stopped.empty() ? nlohmann::ordered_json(nullptr)
                                        : nlohmann::ordered_json(r.stopped)}};
}

}  // namespace vorerar::cli
