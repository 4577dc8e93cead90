// The renderers a render factory creates, one maker each: 0 Direct3D, 1 GDI,
// 2 print. Each returns a new renderer that draws with the shared device
// record.
#pragma once

namespace vorerar {

class zimShowRender;
struct zimShowDeviceRecord;

zimShowRender* MakeD3DRender(zimShowDeviceRecord* record);
zimShowRender* MakeGDIRender(zimShowDeviceRecord* record);
zimShowRender* MakePrintRender(zimShowDeviceRecord* record);

}  // namespace vorerar
