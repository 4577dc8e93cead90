// Process-wide settings: set once by the host for every controller, held from
// load to unload, never stored in scene files.
#pragma once

#include "platform/mfc/afxwin.h"
#include "platform/win/windef.h"

namespace vorerar {

struct zimShowSettings {
  // Display
  USHORT background[3] = {0, 0, 0};
  int showLineWidth = 0;
  SHORT lineWidthScale = 1;
  int showPointSize = 0;
  SHORT pointSizeScale = 1;
  int hideInvisible = 0;
  int colorModel = 0;
  float textScale = 1.0f;
  // Render selection
  int directXAllowed = 1;
  DWORD defaultMultiSampleType = 0;
  // Routing of the temporary-data operations to the short-life set.
  int shortLifeRedirect = 0;
  // Coordinate-axis indicator
  float axisColors0[2][4] = {{0.8f, 0.8f, 0.8f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  float axisColors1[3][4] = {
      {0.5f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.5f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.5f, 1.0f}};
  float axisSize[3] = {7.0f, 70.0f, 20.0f};
  // Print
  HDC printerDC = nullptr;
  HWND printWindow = nullptr;
  int printValueA = 0;
  int printColorSwitch = 0;
  CRect printArea[2];
  int printAreaHeight = 0;
};

// The one instance, with its initial values at load.
zimShowSettings& Settings();

}  // namespace vorerar
