// The items of one material record in a scene file, shared by the materials
// of the mesh container and the text colours of the text container (whose
// records keep the same fields). The member list sits in the middle of the
// record; each owner moves its own through `members`, which stores or loads
// the count item and the indices.
#pragma once

#include "persist/section.h"
#include "persist/serialize.h"

namespace vorerar {

// The fewest bytes a material record takes in a file of `version` (files
// before the screen-coordinate revision have no screenCoord item, those
// before the tag revision no tag): what a count of records read from a file
// is bounded by.
constexpr unsigned MaterialRecordBytes(LONG version) {
  return 2 + 4 + 4 + 4 + (version >= kRevisionScreenCoord ? 4 : 0) + 2 + 6 + 68 + 4 +
         (version >= kRevisionMaterialTag ? 2 : 0) + 16;
}

template <typename Record, typename Members>
void SerializeMaterialRecord(zimShowSerializeFilter* f, Record& m, Members members) {
  f->Item(m.viewFilter);
  f->Item(m.highlight);
  f->Item(m.visible);
  f->Item(m.noPick);
  if (section::InFile(*f, kRevisionScreenCoord)) f->Item(m.screenCoord);
  f->Item(m.viewFilter);  // the value read here is the one kept
  f->Transfer(&m.color, 6);
  f->Transfer(&m.material, 68);
  members();
  if (section::InFile(*f, kRevisionMaterialTag)) {
    f->Item(m.tag);
  } else {
    m.tag = -1;
  }
  f->Item(m.renderWireStart);
  f->Item(m.renderWireCount);
  f->Item(m.renderTriangleStart);
  f->Item(m.renderTriangleCount);
}

}  // namespace vorerar
