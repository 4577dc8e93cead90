// The renderers a render factory creates. A renderer that is not part of the
// library yet is null, and the factory then has no renderer of that mode.
#include "controller/renderfactory.h"

namespace vorerar {

zimShowRender* MakeD3DRender(zimShowDeviceRecord* /*record*/) { return nullptr; }
zimShowRender* MakeGDIRender(zimShowDeviceRecord* /*record*/) { return nullptr; }
zimShowRender* MakePrintRender(zimShowDeviceRecord* /*record*/) { return nullptr; }

}  // namespace vorerar
