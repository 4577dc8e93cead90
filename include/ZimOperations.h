// The 154 operations that the library hands to the host, in registration
// order. This is the one list of them: ZimGlobals, the registration and the
// tests expand it.
//
//   X(number, name, result, (arguments), no-controller kind, no-controller value)
//
// No-controller kinds:
//   VALUE    without a current controller the operation returns the value
//   NONE     without a current controller the operation does nothing (void)
//   PROCESS  works on process-wide values, with or without a controller
//   SPECIAL  addresses a window or the registry itself (controllers, paint, size)
#pragma once

#include "platform/mfc/afxwin.h"
#include "platform/win/windef.h"

typedef void (*zimShowProgressFunc)(LONG, LONG);

// clang-format off
#define ZIM_OPERATIONS(X) \
  X(1, zimShowAppendController, void*, (HWND), SPECIAL, 0) \
  X(2, zimShowSetCurrentController, void*, (HWND), SPECIAL, 0) \
  X(3, zimShowKillCurrentControllerFocus, void, (), NONE, 0) \
  X(4, zimShowRecoverCurrentControllerFocus, void, (), NONE, 0) \
  X(5, zimShowDeleteController, void, (HWND), SPECIAL, 0) \
  X(6, zimShowuseDirectXShow, void, (int), PROCESS, 0) \
  X(7, zimShowisUseDirectXShow, int, (), PROCESS, 0) \
  X(8, zimShowClear, void, (), SPECIAL, 0) \
  X(9, zimShowOnSize, void, (HWND, int, int), SPECIAL, 0) \
  X(10, zimShowReSetup, void, (), NONE, 0) \
  X(11, zimShowPresent, void, (), NONE, 0) \
  X(12, zimShowSetProgressCallBackFunc, void, (zimShowProgressFunc), NONE, 0) \
  X(13, zimShowCalStatistic, void, (const char*), NONE, 0) \
  X(14, zimShowTrianglize, void, (), NONE, 0) \
  X(15, zimShowRefreshScreen, void, (), NONE, 0) \
  X(16, zimShowRendering, void, (HWND), SPECIAL, 0) \
  X(17, zimShowClearBufofRender, void, (), NONE, 0) \
  X(18, zimShowClearBufofData, void, (), NONE, 0) \
  X(19, zimShowClearDirs, void, (), NONE, 0) \
  X(20, zimShowDirEmpty, int, (), VALUE, 0) \
  X(21, zimShowClearDir, void, (LONG, ULONG, ULONG, ULONG), NONE, 0) \
  X(22, zimShowShowDir, void, (LONG, ULONG, ULONG, ULONG, int), NONE, 0) \
  X(23, zimShowScreenCoordDir, void, (LONG, ULONG, ULONG, ULONG, int), NONE, 0) \
  X(24, zimShowSetRender, void, (USHORT), NONE, 0) \
  X(25, zimShowGetCurRender, USHORT, (), VALUE, 0xFFFF) \
  X(26, zimShowSetState, void, (USHORT), NONE, 0) \
  X(27, zimShowGetCurState, USHORT, (), VALUE, 0xFFFF) \
  X(28, zimShowSetColorofBackground, void, (USHORT, USHORT, USHORT, USHORT), PROCESS, 0) \
  X(29, zimShowcolorofBackground, USHORT*, (), PROCESS, 0) \
  X(30, zimShowIsOpenAxis, int, (), VALUE, 0) \
  X(31, zimShowOpenAxis, void, (int), NONE, 0) \
  X(32, zimShowGetCameraData, void, (double*, double*, double*, double*, LONG&, LONG&, LONG&, LONG&, double&, USHORT&), NONE, 0) \
  X(33, zimShowSetCameraData, void, (double*, double*, double*, LONG, LONG, LONG, LONG, double&, USHORT), NONE, 0) \
  X(34, zimShowCameraModelToFit, void, (int), NONE, 0) \
  X(35, zimShowRefreshCamera, void, (int), NONE, 0) \
  X(36, zimShowPick, LONG, (int, int), VALUE, -1) \
  X(37, zimShowPicks, LONG, (LONG*&, int, int), VALUE, 0) \
  X(38, zimShowRectPick, LONG, (LONG*&, int, int, int, int), VALUE, 0) \
  X(39, zimShowAllocBuffer, void, (UINT, UINT, UINT, UINT, UINT, UINT, UINT, UINT), NONE, 0) \
  X(40, zimShowSetColorofCoordAxis, void, (USHORT, float*), NONE, 0) \
  X(41, zimShowSetSizeofCoordAxis, void, (float*), NONE, 0) \
  X(42, zimShowCreateMaterial, LONG, (SHORT, USHORT*, float*, float*, float*, float*, float, USHORT), VALUE, -10000) \
  X(43, zimShowModifyMaterial, void, (LONG, SHORT, USHORT*, float*, float*, float*, float*, float, USHORT), NONE, 0) \
  X(44, zimShowAppendMaterial, void, (LONG), NONE, 0) \
  X(45, zimShowCreateMesh, ULONG, (LONG), VALUE, -1) \
  X(46, zimShowCopyMesh, ULONG, (ULONG, LONG, double*), VALUE, -1) \
  X(47, zimShowTransformMeshBy, void, (LONG, ULONG, double*), NONE, 0) \
  X(48, zimShowAppendMesh, void, (ULONG), NONE, 0) \
  X(49, zimShowShowMesh, void, (ULONG, int), NONE, 0) \
  X(50, zimShowGetVertexsofMesh, ULONG, (ULONG, void*&), VALUE, 0) \
  X(51, zimShowAppendVertexs, void, (double*, int), NONE, 0) \
  X(52, zimShowAppendWires, void, (ULONG*, int), NONE, 0) \
  X(53, zimShowAppendNormal, ULONG, (double*), VALUE, -1) \
  X(54, zimShowAppendPolygon, ULONG, (ULONG*, ULONG*, int, int), VALUE, -1) \
  X(55, zimShowAppendHole, ULONG, (ULONG, ULONG*, UINT), VALUE, -1) \
  X(56, zimShowGetVertexBufofMesh, void*, (), VALUE, 0) \
  X(57, zimShowGetTriangleVertexBufofMesh, void*, (), VALUE, 0) \
  X(58, zimShowGetWiresofMesh, ULONG, (ULONG, void*&), VALUE, 0) \
  X(59, zimShowGetTriangleIndexsofMesh, ULONG, (ULONG, void*&), VALUE, 0) \
  X(60, zimShowCreatePointShape, ULONG, (USHORT*, UINT, ULONG, USHORT), VALUE, -1) \
  X(61, zimShowModifyPointShape, void, (ULONG, USHORT*, UINT, USHORT, USHORT), NONE, 0) \
  X(62, zimShowAppendPointShape, void, (ULONG), NONE, 0) \
  X(63, zimShowCreatePoint, ULONG, (double*, LONG), VALUE, -1) \
  X(64, zimShowAppendPoint, void, (ULONG, ULONG), NONE, 0) \
  X(65, zimShowShowPoint, void, (ULONG, int), NONE, 0) \
  X(66, zimShowTransformPointBy, void, (LONG, ULONG, double*), NONE, 0) \
  X(67, zimShowGetVertexsofPoint, void, (ULONG, void*&), NONE, 0) \
  X(68, zimShowCreatePen, ULONG, (float*, int, float, SHORT, USHORT*, USHORT), VALUE, -1) \
  X(69, zimShowModifyPen, void, (ULONG, float*, int, float, SHORT, USHORT*, USHORT), NONE, 0) \
  X(70, zimShowAppendPen, void, (ULONG), NONE, 0) \
  X(71, zimShowCreatePolylines, ULONG, (LONG, double*, int, USHORT), VALUE, -1) \
  X(72, zimShowAppendPolylines, void, (ULONG), NONE, 0) \
  X(73, zimShowTransformPolylineBy, void, (LONG, ULONG, double*), NONE, 0) \
  X(74, zimShowShowPolylines, void, (ULONG, int), NONE, 0) \
  X(75, zimShowGetVertexsofLine, ULONG, (ULONG, void*&), VALUE, 0) \
  X(76, zimShowGetPolylineType, USHORT, (ULONG), VALUE, 0) \
  X(77, zimShowAppendFont, ULONG, (LOGFONTA*, double), VALUE, -1) \
  X(78, zimShowCreateText, ULONG, (const LONG&, const char* const, const double*, USHORT, ULONG, const double*, double*, USHORT), VALUE, -1) \
  X(79, zimShowCopyText, ULONG, (LONG, ULONG, ULONG, double, double, double*, double*), VALUE, -1) \
  X(80, zimShowAppendTextColor, void, (ULONG), NONE, 0) \
  X(81, zimShowCreateTextColor, ULONG, (USHORT*, USHORT), VALUE, -1) \
  X(82, zimShowModifyTextColor, void, (ULONG, USHORT*, USHORT), NONE, 0) \
  X(83, zimShowAppendText, void, (ULONG), NONE, 0) \
  X(84, zimShowGetTextLength, LONG, (ULONG), VALUE, -1) \
  X(85, zimShowGetTextMatrix, float*, (ULONG), VALUE, 0) \
  X(86, zimShowShowText, void, (ULONG, int), NONE, 0) \
  X(87, zimShowTransformTextBy, void, (LONG, ULONG, double*), NONE, 0) \
  X(88, zimShowClearShortLifeData, void, (), NONE, 0) \
  X(89, zimShowBeginCreateShortLifeData, void, (), PROCESS, 0) \
  X(90, zimShowEndCreateShortLifeData, void, (), PROCESS, 0) \
  X(91, zimShowShortLifeDataTransFormby, void, (double*), NONE, 0) \
  X(92, zimShowClearTempData, void, (), NONE, 0) \
  X(93, zimShowPresentTempData, void, (), NONE, 0) \
  X(94, zimShowSetTempPen, ULONG, (ULONG, float, float*, int, float, SHORT, USHORT*, int), VALUE, -1) \
  X(95, zimShowSetTempPenByIndex, void, (ULONG), NONE, 0) \
  X(96, zimShowGetTempPen, ULONG, (), VALUE, -1) \
  X(97, zimShowSetColorofTempTexts, void, (USHORT*, int), NONE, 0) \
  X(98, zimShowSetColorofTempWires, void, (USHORT*), NONE, 0) \
  X(99, zimShowSetMaterialofTempTriangles, void, (float*, float*), NONE, 0) \
  X(100, zimShowSetTempPointShape, ULONG, (float, USHORT*), VALUE, -1) \
  X(101, zimShowSetTempPointShapeByIndex, void, (ULONG), NONE, 0) \
  X(102, zimShowGetTempPointShape, ULONG, (), VALUE, -1) \
  X(103, zimShowAppendTempPoints, void, (double*, int), NONE, 0) \
  X(104, zimShowAppendTempPolylines, void, (double*, int, USHORT), NONE, 0) \
  X(105, zimShowAppendTempFont, ULONG, (LOGFONTA*, double), VALUE, -1) \
  X(106, zimShowAppendTempText, ULONG, (const LONG&, const char* const, const double*, USHORT, ULONG, const double*, double*, USHORT), VALUE, -1) \
  X(107, zimShowGetTempTextLength, LONG, (ULONG), VALUE, -1) \
  X(108, zimShowAppendTempMesh, void, (ULONG), NONE, 0) \
  X(109, zimShowCopyTextToTempData, ULONG, (ULONG), VALUE, -1) \
  X(110, zimShowAppendGripPoints, ULONG, (double*, ULONG), VALUE, -1) \
  X(111, zimShowSetSelectGripPoint, void, (ULONG), NONE, 0) \
  X(112, zimShowSetOverGripPoint, void, (ULONG), NONE, 0) \
  X(113, zimShowModifyGripPoint, void, (ULONG, double*), NONE, 0) \
  X(114, zimShowClearGripPoints, void, (), NONE, 0) \
  X(115, zimShowW2S, void, (LONG&, LONG&, double, double, double), NONE, 0) \
  X(116, zimShowS2W, void, (double&, double&, double&, LONG, LONG), NONE, 0) \
  X(117, zimShowSave, void, (const char*), NONE, 0) \
  X(118, zimShowOpen, void, (const char*), NONE, 0) \
  X(119, zimShowGetThumbnails, void, (const char*, unsigned char*), NONE, 0) \
  X(120, zimShowSetCountofFrameSurfaces, void, (ULONG), NONE, 0) \
  X(121, zimShowClearFrameSurfaces, void, (), NONE, 0) \
  X(122, zimShowSaveFrameBackSurface, void, (), NONE, 0) \
  X(123, zimShowTranceRecoderFrameSurface, void, (ULONG), NONE, 0) \
  X(124, zimShowRenderFrameSurface, int, (ULONG), VALUE, 0) \
  X(125, zimShowShowLineWidth, void, (int), PROCESS, 0) \
  X(126, zimShowIsShowLineWidth, int, (), PROCESS, 0) \
  X(127, zimShowSetShowScaleofLineWidth, void, (SHORT), PROCESS, 0) \
  X(128, zimShowGetShowScaleofLineWidth, SHORT, (), PROCESS, 0) \
  X(129, zimShowShowPointSize, void, (int), PROCESS, 0) \
  X(130, zimShowIsShowPointSize, int, (), PROCESS, 0) \
  X(131, zimShowSetShowScaleofPointSize, void, (SHORT), PROCESS, 0) \
  X(132, zimShowGetShowScaleofPointSize, SHORT, (), PROCESS, 0) \
  X(133, zimShowHideInVisible, void, (int), PROCESS, 0) \
  X(134, zimShowUpdatePickSurface, void, (USHORT), NONE, 0) \
  X(135, zimShowSetPrintInfo, void, (HDC, HWND, int, int), PROCESS, 0) \
  X(136, zimShowGetSurfaceHDC, HDC, (), VALUE, 0) \
  X(137, zimShowSetPrintViewScale, double, (double), VALUE, 0) \
  X(138, zimShowSetPrintArea, void, (CRect, CRect), PROCESS, 0) \
  X(139, zimShowSetTextScale, void, (float), PROCESS, 0) \
  X(140, zimShowGetDrawSurfaceData, int, (unsigned char*, int&), VALUE, 0) \
  X(141, zimShowGetBitmap, LONG, (unsigned char*, int, int), VALUE, 1) \
  X(142, zimShowSetColorModel, void, (USHORT), PROCESS, 0) \
  X(143, zimShowcolorModel, USHORT, (), PROCESS, 0) \
  X(144, zimShowSetPrecisionofD3DText, void, (SHORT), NONE, 0) \
  X(145, zimShowSetShowOrder, void, (int*), NONE, 0) \
  X(146, zimShowGetShowOrder, int*, (), VALUE, 0) \
  X(147, zimShowSetSelectOrder, void, (int*), NONE, 0) \
  X(148, zimShowGetSelectOrder, int*, (), VALUE, 0) \
  X(149, zimShowd3dMultiSampleType, ULONG, (), PROCESS, 0) \
  X(150, zimShowmaxd3dMultiSampleType, ULONG, (), VALUE, 0) \
  X(151, zimShowSetd3dMultiSampleType, void, (ULONG), PROCESS, 0) \
  X(152, zimShowSetUCSAxis, void, (double*), NONE, 0) \
  X(153, zimShowShowUCSAxis, void, (int), NONE, 0) \
  X(154, zimShowIsShowUCSAxis, int, (), VALUE, 0)
// clang-format on

#define ZIM_OPERATION_COUNT 154
