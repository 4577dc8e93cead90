// The renderers a render factory creates.
#include "render/makers.h"

#include "render/d3drender.h"
#include "render/gdirender.h"
#include "render/printrender.h"

namespace vorerar {

// Each maker builds its renderer around the caller's record and returns it as the base type, whose
// virtual destructor lets its owner delete it.
zimShowRender* MakeD3DRender(zimShowDeviceRecord* record) { return new zimShowD3DRender(record); }
zimShowRender* MakeGDIRender(zimShowDeviceRecord* record) { return new zimShowGDIRender(record); }
zimShowRender* MakePrintRender(zimShowDeviceRecord* record) {
  return new zimShowPrintRender(record);
}

}  // namespace vorerar
