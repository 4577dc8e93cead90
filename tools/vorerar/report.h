// What an import of a DXF drawing left out, for the subcommands that tell
// about a drawing (import, info): each kind of entity skipped, why, how many
// and the handles of the first few.
#pragma once

#include <nlohmann/json.hpp>

#include "tools/dxf/import.h"

namespace vorerar::cli {

// [{"kind": "IMAGE", "reason": "no drawing for this kind", "count": 8,
//   "handles": ["2A", ...]}, ...]
nlohmann::ordered_json SkippedJson(const dxf::ImportReport& report);

// The same as a section of text: "  left out" and one line per kind and
// reason; nothing when no entity was left out.
void PrintSkipped(const dxf::ImportReport& report);

// Everything the import's summary says, as a JSON object.
nlohmann::ordered_json ImportJson(const dxf::ImportReport& report);

}  // namespace vorerar::cli
