// The renderers a render factory creates, one maker for each render mode
// (ZIM_RENDER_DIRECT3D, ZIM_RENDER_GDI, ZIM_RENDER_PRINT). Each returns a
// new renderer that draws with the shared device record.
#pragma once

namespace vorerar {

class zimShowRender;
struct zimShowDeviceRecord;

zimShowRender* MakeD3DRender(zimShowDeviceRecord* record);
zimShowRender* MakeGDIRender(zimShowDeviceRecord* record);
zimShowRender* MakePrintRender(zimShowDeviceRecord* record);

}  // namespace vorerar
