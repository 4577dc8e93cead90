#include "content/transientdata.h"

namespace vorerar {

// The sets hold no records yet: the operations that fill them arrive with
// the temporary-data records, and until then there is nothing to draw.
void zimShowTransientData::ClearTransientSet() { renderer = nullptr; }

void zimShowTransientData::ReleaseTransientSet() { renderer = nullptr; }

int zimShowTransientData::PrepareTempData(zimShowRender* /*render*/) { return 1; }

void zimShowTransientData::DrawTempData(zimShowRender* /*render*/,
                                        zimShowBufferContainer* /*meshes*/) {}

void zimShowTransientData::HandShortLifeData(zimShowRender* render) { renderer = render; }

void zimShowTransientData::DrawShortLifeData() {}

void zimShowTransientData::ProjectShortLifeData() {}

}  // namespace vorerar
