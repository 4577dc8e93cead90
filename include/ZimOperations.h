// The 154 operations that the library hands to the host, in registration
// order. This is the one list of them: ZimGlobals, the registration and the
// tests expand it.
//
//   X(number, name, result, (arguments), no-controller kind, no-controller value)
//
// Above each entry, what the operation does in one line; the API
// documentation (`make docs`) is made from these lines. Operations marked *
// build the short-life data between zimShowBeginCreateShortLifeData and
// zimShowEndCreateShortLifeData, and the temporary data otherwise.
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
  /* Creates the controller of a window (a window-less one for a null or invalid handle), registers it under the handle and makes it current; returns it. */ \
  X(1, zimShowAppendController, void*, (HWND), SPECIAL, 0) \
  /* Makes the controller of a window current, after clearing the outgoing controller's temporary data; returns the current controller. */ \
  X(2, zimShowSetCurrentController, void*, (HWND), SPECIAL, 0) \
  /* Keeps a picture of the current view and releases the renderers and the Direct3D device of the current controller. */ \
  X(3, zimShowKillCurrentControllerFocus, void, (), NONE, 0) \
  /* Re-creates the renderers and the device of the current controller and attaches its containers to them again. */ \
  X(4, zimShowRecoverCurrentControllerFocus, void, (), NONE, 0) \
  /* Destroys the controller of a window and releases its memory; the previous controller becomes current again when needed. */ \
  X(5, zimShowDeleteController, void, (HWND), SPECIAL, 0) \
  /* Allows or forbids the Direct3D renderer for the whole process (allowed at start); forbidding it switches the current controller to GDI. */ \
  X(6, zimShowuseDirectXShow, void, (int), PROCESS, 0) \
  /* Whether the Direct3D renderer is allowed. */ \
  X(7, zimShowisUseDirectXShow, int, (), PROCESS, 0) \
  /* Destroys every controller and releases all their memory; no controller is current afterwards. */ \
  X(8, zimShowClear, void, (), SPECIAL, 0) \
  /* Sets the view size of a window's controller and resets its device, falling back to GDI when no device can be made. */ \
  X(9, zimShowOnSize, void, (HWND, int, int), SPECIAL, 0) \
  /* Resets the Direct3D device of the current controller (release, re-create) and rebuilds the display. */ \
  X(10, zimShowReSetup, void, (), NONE, 0) \
  /* Rebuilds the render data of every container and redraws: the call after a batch of data changes. */ \
  X(11, zimShowPresent, void, (), NONE, 0) \
  /* Stores a progress function in the current controller. */ \
  X(12, zimShowSetProgressCallBackFunc, void, (zimShowProgressFunc), NONE, 0) \
  /* Writes the statistics text (triangles, line segments, texts, points; code page 936, no terminating zero) into a zeroed buffer of the caller's. */ \
  X(13, zimShowCalStatistic, void, (const char*), NONE, 0) \
  /* Triangulates every polygon of the mesh data. */ \
  X(14, zimShowTrianglize, void, (), NONE, 0) \
  /* Redraws the pick surface and the saved frame of the current controller, without re-creating the device. */ \
  X(15, zimShowRefreshScreen, void, (), NONE, 0) \
  /* Paints a window: restores or redraws its frame, draws the temporary and short-life data over it and shows the result. */ \
  X(16, zimShowRendering, void, (HWND), SPECIAL, 0) \
  /* Releases every display buffer of the current controller's three renderers. */ \
  X(17, zimShowClearBufofRender, void, (), NONE, 0) \
  /* Removes all entities, grips, temporary and short-life data of the current controller and releases its window's memory. */ \
  X(18, zimShowClearBufofData, void, (), NONE, 0) \
  /* Removes every pen, material, point shape and text colour of the current controller. */ \
  X(19, zimShowClearDirs, void, (), NONE, 0) \
  /* 1 when the current controller has no pen, material, point shape or text colour, else 0. */ \
  X(20, zimShowDirEmpty, int, (), VALUE, 0) \
  /* Empties one dir per container: a material (when not 0), a point shape, a pen and a text colour (each when not -1). */ \
  X(21, zimShowClearDir, void, (LONG, ULONG, ULONG, ULONG), NONE, 0) \
  /* Shows, hides or excludes from picking the dirs named as for zimShowClearDir. */ \
  X(22, zimShowShowDir, void, (LONG, ULONG, ULONG, ULONG, int), NONE, 0) \
  /* Sets or clears the screen-coordinate flag of the dirs named as for zimShowClearDir. */ \
  X(23, zimShowScreenCoordDir, void, (LONG, ULONG, ULONG, ULONG, int), NONE, 0) \
  /* Chooses the renderer of the current controller: 0 Direct3D, 1 GDI, 2 print. */ \
  X(24, zimShowSetRender, void, (USHORT), NONE, 0) \
  /* The current render mode: 0 Direct3D, 1 GDI, 2 print. */ \
  X(25, zimShowGetCurRender, USHORT, (), VALUE, 0xFFFF) \
  /* Sets the display state: 1 shaded meshes, 0 wire frame. */ \
  X(26, zimShowSetState, void, (USHORT), NONE, 0) \
  /* The display state: 1 shaded meshes, 0 wire frame. */ \
  X(27, zimShowGetCurState, USHORT, (), VALUE, 0xFFFF) \
  /* Sets the background colour for every window; the first value is unused, then red, green, blue (0-255). */ \
  X(28, zimShowSetColorofBackground, void, (USHORT, USHORT, USHORT, USHORT), PROCESS, 0) \
  /* The background colour: three values red, green, blue. */ \
  X(29, zimShowcolorofBackground, USHORT*, (), PROCESS, 0) \
  /* Whether the coordinate-axis indicator is shown. */ \
  X(30, zimShowIsOpenAxis, int, (), VALUE, 0) \
  /* Shows or hides the coordinate-axis indicator. */ \
  X(31, zimShowOpenAxis, void, (int), NONE, 0) \
  /* Reads the camera: eye, target, up and indicator point (x, y, z each), near, far, view width and height, scale and projection flag. */ \
  X(32, zimShowGetCameraData, void, (double*, double*, double*, double*, LONG&, LONG&, LONG&, LONG&, double&, USHORT&), NONE, 0) \
  /* Sets the camera: eye, target, up, near, far, view width and height, scale (pixels per world unit) and projection code; zimShowRefreshCamera applies it. */ \
  X(33, zimShowSetCameraData, void, (double*, double*, double*, LONG, LONG, LONG, LONG, double&, USHORT), NONE, 0) \
  /* Stores a model-to-fit flag in every container of the current controller. */ \
  X(34, zimShowCameraModelToFit, void, (int), NONE, 0) \
  /* Rebuilds the view from the camera and redraws; a non-zero argument starts a drag of the view (no saved frame, no repaint) instead. */ \
  X(35, zimShowRefreshCamera, void, (int), NONE, 0) \
  /* Id of the entity under a window pixel (-1 for none); while a drag runs, x = -1000 ends it and -1 is returned. */ \
  X(36, zimShowPick, LONG, (int, int), VALUE, -1) \
  /* Ids of every entity near a window pixel, returned through the pointer; their count, or -1 when the call ends a drag. */ \
  X(37, zimShowPicks, LONG, (LONG*&, int, int), VALUE, 0) \
  /* Ids of every entity in the rectangle (x, y, width, height), returned through the pointer; their count. */ \
  X(38, zimShowRectPick, LONG, (LONG*&, int, int, int, int), VALUE, 0) \
  /* Reserves room before a large load: mesh vertices, wires, normals and polygons, entries and meshes (counts 1 to 5), and line vertices and half as many polylines (count 7); counts 6 and 8 are not used and may be anything. */ \
  X(39, zimShowAllocBuffer, void, (UINT, UINT, UINT, UINT, UINT, UINT, UINT, UINT), NONE, 0) \
  /* Sets the colours of the coordinate-axis indicator: 0 its two colours from six values, 1 its x, y and z colours from nine. */ \
  X(40, zimShowSetColorofCoordAxis, void, (USHORT, float*), NONE, 0) \
  /* Sets the three sizes of the coordinate-axis indicator. */ \
  X(41, zimShowSetSizeofCoordAxis, void, (float*), NONE, 0) \
  /* Creates a material (colour, ambient, diffuse, specular and emissive colours, power, view filter); returns its signed id, negative for a translucent one. */ \
  X(42, zimShowCreateMaterial, LONG, (SHORT, USHORT*, float*, float*, float*, float*, float, USHORT), VALUE, -10000) \
  /* Changes a material. */ \
  X(43, zimShowModifyMaterial, void, (LONG, SHORT, USHORT*, float*, float*, float*, float*, float, USHORT), NONE, 0) \
  /* Selects the material that following meshes use. */ \
  X(44, zimShowAppendMaterial, void, (LONG), NONE, 0) \
  /* Starts a mesh with the host's id; returns its index. */ \
  X(45, zimShowCreateMesh, ULONG, (LONG), VALUE, -1) \
  /* Copies a mesh under a new id, transformed by a 4 x 4 matrix; returns the new mesh's index. */ \
  X(46, zimShowCopyMesh, ULONG, (ULONG, LONG, double*), VALUE, -1) \
  /* Transforms a mesh by a 4 x 4 matrix. */ \
  X(47, zimShowTransformMeshBy, void, (LONG, ULONG, double*), NONE, 0) \
  /* Adds a mesh to the selected material, where it is drawn. */ \
  X(48, zimShowAppendMesh, void, (ULONG), NONE, 0) \
  /* Shows or hides a mesh. */ \
  X(49, zimShowShowMesh, void, (ULONG, int), NONE, 0) \
  /* Points to a mesh's vertices; returns their count. */ \
  X(50, zimShowGetVertexsofMesh, ULONG, (ULONG, void*&), VALUE, 0) \
  /* Adds vertices (x, y, z each) to the mesh being built. */ \
  X(51, zimShowAppendVertexs, void, (double*, int), NONE, 0) \
  /* Adds wires (pairs of vertex indices) to the mesh being built. */ \
  X(52, zimShowAppendWires, void, (ULONG*, int), NONE, 0) \
  /* Adds a normal to the mesh being built; returns its index. */ \
  X(53, zimShowAppendNormal, ULONG, (double*), VALUE, -1) \
  /* Adds a polygon (vertex indices, optional normal indices) to the mesh being built; returns its index. */ \
  X(54, zimShowAppendPolygon, ULONG, (ULONG*, ULONG*, int, int), VALUE, -1) \
  /* Adds a hole to a polygon of the mesh being built; returns its index. */ \
  X(55, zimShowAppendHole, ULONG, (ULONG, ULONG*, UINT), VALUE, -1) \
  /* The vertex store of the mesh data (null when empty). */ \
  X(56, zimShowGetVertexBufofMesh, void*, (), VALUE, 0) \
  /* The triangle-index store of the mesh data (null when empty). */ \
  X(57, zimShowGetTriangleVertexBufofMesh, void*, (), VALUE, 0) \
  /* Points to a mesh's wire indices; returns their count. */ \
  X(58, zimShowGetWiresofMesh, ULONG, (ULONG, void*&), VALUE, 0) \
  /* Points to a mesh's triangle indices; returns their count. */ \
  X(59, zimShowGetTriangleIndexsofMesh, ULONG, (ULONG, void*&), VALUE, 0) \
  /* Creates a point shape (colour, kind, size, view filter); returns its index. */ \
  X(60, zimShowCreatePointShape, ULONG, (USHORT*, UINT, ULONG, USHORT), VALUE, -1) \
  /* Changes a point shape. */ \
  X(61, zimShowModifyPointShape, void, (ULONG, USHORT*, UINT, USHORT, USHORT), NONE, 0) \
  /* Selects the point shape that following points use. */ \
  X(62, zimShowAppendPointShape, void, (ULONG), NONE, 0) \
  /* Creates a point at (x, y, z) with the host's id; returns its index. */ \
  X(63, zimShowCreatePoint, ULONG, (double*, LONG), VALUE, -1) \
  /* Adds a point to a point shape, where it is drawn. */ \
  X(64, zimShowAppendPoint, void, (ULONG, ULONG), NONE, 0) \
  /* Shows or hides a point. */ \
  X(65, zimShowShowPoint, void, (ULONG, int), NONE, 0) \
  /* Transforms a point by a 4 x 4 matrix. */ \
  X(66, zimShowTransformPointBy, void, (LONG, ULONG, double*), NONE, 0) \
  /* Points to a point's vertex. */ \
  X(67, zimShowGetVertexsofPoint, void, (ULONG, void*&), NONE, 0) \
  /* Creates a pen (dash pattern, dash scale, width, colour, view filter), which becomes the selected pen; returns its index. */ \
  X(68, zimShowCreatePen, ULONG, (float*, int, float, SHORT, USHORT*, USHORT), VALUE, -1) \
  /* Changes a pen. */ \
  X(69, zimShowModifyPen, void, (ULONG, float*, int, float, SHORT, USHORT*, USHORT), NONE, 0) \
  /* Selects the pen that following polylines use. */ \
  X(70, zimShowAppendPen, void, (ULONG), NONE, 0) \
  /* Creates a polyline from points (x, y, z each) with the host's id and a type; returns its index. */ \
  X(71, zimShowCreatePolylines, ULONG, (LONG, double*, int, USHORT), VALUE, -1) \
  /* Adds a polyline to the selected pen, where it is drawn. */ \
  X(72, zimShowAppendPolylines, void, (ULONG), NONE, 0) \
  /* Transforms a polyline by a 4 x 4 matrix. */ \
  X(73, zimShowTransformPolylineBy, void, (LONG, ULONG, double*), NONE, 0) \
  /* Shows or hides a polyline. */ \
  X(74, zimShowShowPolylines, void, (ULONG, int), NONE, 0) \
  /* Points to a polyline's vertices; returns their count. */ \
  X(75, zimShowGetVertexsofLine, ULONG, (ULONG, void*&), VALUE, 0) \
  /* The type of a polyline (0 for an index beyond the count). */ \
  X(76, zimShowGetPolylineType, USHORT, (ULONG), VALUE, 0) \
  /* Adds a font (a LOGFONT and a height in world units); returns its index. */ \
  X(77, zimShowAppendFont, ULONG, (LOGFONTA*, double), VALUE, -1) \
  /* Creates a text (id, code page 936 string, placement, alignment, font, direction and box); returns its index. */ \
  X(78, zimShowCreateText, ULONG, (const LONG&, const char* const, const double*, USHORT, ULONG, const double*, double*, USHORT), VALUE, -1) \
  /* Copies a text to a new position; returns the new text's index. */ \
  X(79, zimShowCopyText, ULONG, (LONG, ULONG, ULONG, double, double, double*, double*), VALUE, -1) \
  /* Selects the text colour that following texts use. */ \
  X(80, zimShowAppendTextColor, void, (ULONG), NONE, 0) \
  /* Creates a text colour; returns its index. */ \
  X(81, zimShowCreateTextColor, ULONG, (USHORT*, USHORT), VALUE, -1) \
  /* Changes a text colour. */ \
  X(82, zimShowModifyTextColor, void, (ULONG, USHORT*, USHORT), NONE, 0) \
  /* Adds a text to the selected text colour, where it is drawn. */ \
  X(83, zimShowAppendText, void, (ULONG), NONE, 0) \
  /* The length of a text in world units (0 for an index beyond the count). */ \
  X(84, zimShowGetTextLength, LONG, (ULONG), VALUE, -1) \
  /* A text's placement matrix (null for an index beyond the count or a screen text). */ \
  X(85, zimShowGetTextMatrix, float*, (ULONG), VALUE, 0) \
  /* Shows or hides a text. */ \
  X(86, zimShowShowText, void, (ULONG, int), NONE, 0) \
  /* Has no effect: texts are not transformed. */ \
  X(87, zimShowTransformTextBy, void, (LONG, ULONG, double*), NONE, 0) \
  /* Clears the short-life data and the renderers' buffers of it. */ \
  X(88, zimShowClearShortLifeData, void, (), NONE, 0) \
  /* From now on the temporary-data operations marked * build the short-life data. */ \
  X(89, zimShowBeginCreateShortLifeData, void, (), PROCESS, 0) \
  /* Ends building the short-life data and hands it to the renderers. */ \
  X(90, zimShowEndCreateShortLifeData, void, (), PROCESS, 0) \
  /* Sets the 4 x 4 transform under which the short-life data is drawn. */ \
  X(91, zimShowShortLifeDataTransFormby, void, (double*), NONE, 0) \
  /* Clears the temporary data (while the window exists). */ \
  X(92, zimShowClearTempData, void, (), NONE, 0) \
  /* Hands the temporary data to the current renderer (while the window exists). */ \
  X(93, zimShowPresentTempData, void, (), NONE, 0) \
  /* * Creates or changes a temporary pen; returns its index. */ \
  X(94, zimShowSetTempPen, ULONG, (ULONG, float, float*, int, float, SHORT, USHORT*, int), VALUE, -1) \
  /* * Selects the temporary pen for following polylines. */ \
  X(95, zimShowSetTempPenByIndex, void, (ULONG), NONE, 0) \
  /* * The selected temporary pen. */ \
  X(96, zimShowGetTempPen, ULONG, (), VALUE, -1) \
  /* * Sets the colour of temporary texts. */ \
  X(97, zimShowSetColorofTempTexts, void, (USHORT*, int), NONE, 0) \
  /* * Sets the colour of temporary wires. */ \
  X(98, zimShowSetColorofTempWires, void, (USHORT*), NONE, 0) \
  /* * Sets the material of temporary triangles. */ \
  X(99, zimShowSetMaterialofTempTriangles, void, (float*, float*), NONE, 0) \
  /* * Creates a temporary point shape; returns its index. */ \
  X(100, zimShowSetTempPointShape, ULONG, (float, USHORT*), VALUE, -1) \
  /* * Selects the temporary point shape. */ \
  X(101, zimShowSetTempPointShapeByIndex, void, (ULONG), NONE, 0) \
  /* * The selected temporary point shape. */ \
  X(102, zimShowGetTempPointShape, ULONG, (), VALUE, -1) \
  /* * Adds temporary points. */ \
  X(103, zimShowAppendTempPoints, void, (double*, int), NONE, 0) \
  /* * Adds a temporary polyline. */ \
  X(104, zimShowAppendTempPolylines, void, (double*, int, USHORT), NONE, 0) \
  /* * Adds a temporary font; returns its index. */ \
  X(105, zimShowAppendTempFont, ULONG, (LOGFONTA*, double), VALUE, -1) \
  /* * Adds a temporary text; returns its index. */ \
  X(106, zimShowAppendTempText, ULONG, (const LONG&, const char* const, const double*, USHORT, ULONG, const double*, double*, USHORT), VALUE, -1) \
  /* * The length of a temporary text (0 for an index beyond the count). */ \
  X(107, zimShowGetTempTextLength, LONG, (ULONG), VALUE, -1) \
  /* Adds a mesh of the mesh data to the temporary data. */ \
  X(108, zimShowAppendTempMesh, void, (ULONG), NONE, 0) \
  /* Reads a text but creates nothing: always -1. */ \
  X(109, zimShowCopyTextToTempData, ULONG, (ULONG), VALUE, -1) \
  /* Adds grip points (x, y, z each); returns the index of the first. */ \
  X(110, zimShowAppendGripPoints, ULONG, (double*, ULONG), VALUE, -1) \
  /* Marks the selected grip (and clears the hovered one). */ \
  X(111, zimShowSetSelectGripPoint, void, (ULONG), NONE, 0) \
  /* Marks the hovered grip. */ \
  X(112, zimShowSetOverGripPoint, void, (ULONG), NONE, 0) \
  /* Moves a grip point. */ \
  X(113, zimShowModifyGripPoint, void, (ULONG, double*), NONE, 0) \
  /* Removes every grip point. */ \
  X(114, zimShowClearGripPoints, void, (), NONE, 0) \
  /* The window pixel of a world point. */ \
  X(115, zimShowW2S, void, (LONG&, LONG&, double, double, double), NONE, 0) \
  /* The world point of a window pixel. */ \
  X(116, zimShowS2W, void, (double&, double&, double&, LONG, LONG), NONE, 0) \
  /* Saves the current controller's display data, camera and a thumbnail in a scene file. */ \
  X(117, zimShowSave, void, (const char*), NONE, 0) \
  /* Loads a scene file into the current controller, replacing its display data and camera. */ \
  X(118, zimShowOpen, void, (const char*), NONE, 0) \
  /* Copies the 256 x 256 thumbnail of the scene file named like the path with the extension .kx into a 262,144-byte buffer. */ \
  X(119, zimShowGetThumbnails, void, (const char*, unsigned char*), NONE, 0) \
  /* Sets the number of recorded frame surfaces. */ \
  X(120, zimShowSetCountofFrameSurfaces, void, (ULONG), NONE, 0) \
  /* Releases every recorded frame surface. */ \
  X(121, zimShowClearFrameSurfaces, void, (), NONE, 0) \
  /* Draws the scene into the trace surface. */ \
  X(122, zimShowSaveFrameBackSurface, void, (), NONE, 0) \
  /* Draws the scene and records it as a frame surface. */ \
  X(123, zimShowTranceRecoderFrameSurface, void, (ULONG), NONE, 0) \
  /* Shows a recorded frame surface; 1 on success. */ \
  X(124, zimShowRenderFrameSurface, int, (ULONG), VALUE, 0) \
  /* Draws lines with their pen width (for every window; off at start). */ \
  X(125, zimShowShowLineWidth, void, (int), PROCESS, 0) \
  /* Whether lines are drawn with their pen width. */ \
  X(126, zimShowIsShowLineWidth, int, (), PROCESS, 0) \
  /* Sets the scale of line widths (for every window; 1 at start). */ \
  X(127, zimShowSetShowScaleofLineWidth, void, (SHORT), PROCESS, 0) \
  /* The scale of line widths. */ \
  X(128, zimShowGetShowScaleofLineWidth, SHORT, (), PROCESS, 0) \
  /* Draws points with their shape size (for every window; off at start). */ \
  X(129, zimShowShowPointSize, void, (int), PROCESS, 0) \
  /* Whether points are drawn with their shape size. */ \
  X(130, zimShowIsShowPointSize, int, (), PROCESS, 0) \
  /* Sets the scale of point sizes (for every window; 1 at start). */ \
  X(131, zimShowSetShowScaleofPointSize, void, (SHORT), PROCESS, 0) \
  /* The scale of point sizes. */ \
  X(132, zimShowGetShowScaleofPointSize, SHORT, (), PROCESS, 0) \
  /* Sets the hide-invisible flag read when meshes are drawn (for every window; off at start). */ \
  X(133, zimShowHideInVisible, void, (int), PROCESS, 0) \
  /* Sets the pick mode (1: meshes are picked by their faces even in wire frame) and redraws the pick surface. */ \
  X(134, zimShowUpdatePickSurface, void, (USHORT), NONE, 0) \
  /* Hands the print renderer a printer device context, a window and two values (for every window). */ \
  X(135, zimShowSetPrintInfo, void, (HDC, HWND, int, int), PROCESS, 0) \
  /* Always null. */ \
  X(136, zimShowGetSurfaceHDC, HDC, (), VALUE, 0) \
  /* Sets the view scale for printing and maps the print area to it; returns the scale in force before. */ \
  X(137, zimShowSetPrintViewScale, double, (double), VALUE, 0) \
  /* Sets the two rectangles of the print area (for every window). */ \
  X(138, zimShowSetPrintArea, void, (CRect, CRect), PROCESS, 0) \
  /* Sets the text scale (for every window; 1 at start) and lays the texts out again. */ \
  X(139, zimShowSetTextScale, void, (float), PROCESS, 0) \
  /* Copies the saved frame's pixels into a buffer (with a null buffer: the size it needs). */ \
  X(140, zimShowGetDrawSurfaceData, int, (unsigned char*, int&), VALUE, 0) \
  /* Draws the scene at width x height, copies the picture into the buffer and restores the view; returns 0. */ \
  X(141, zimShowGetBitmap, LONG, (unsigned char*, int, int), VALUE, 1) \
  /* Sets the colour model (for every window): non-zero draws in monochrome. */ \
  X(142, zimShowSetColorModel, void, (USHORT), PROCESS, 0) \
  /* 1 when the monochrome colour model is set, else 0. */ \
  X(143, zimShowcolorModel, USHORT, (), PROCESS, 0) \
  /* Sets the tessellation precision of Direct3D texts (1-100; 0 keeps it) and rebuilds the texts. */ \
  X(144, zimShowSetPrecisionofD3DText, void, (SHORT), NONE, 0) \
  /* Sets the order in which the four containers are drawn. */ \
  X(145, zimShowSetShowOrder, void, (int*), NONE, 0) \
  /* The order in which the four containers are drawn. */ \
  X(146, zimShowGetShowOrder, int*, (), VALUE, 0) \
  /* Sets the order in which the four containers are drawn for picking. */ \
  X(147, zimShowSetSelectOrder, void, (int*), NONE, 0) \
  /* The order in which the four containers are drawn for picking. */ \
  X(148, zimShowGetSelectOrder, int*, (), VALUE, 0) \
  /* The multisample type of the current device (without a controller: the default for new devices). */ \
  X(149, zimShowd3dMultiSampleType, ULONG, (), PROCESS, 0) \
  /* The highest multisample type the device supports. */ \
  X(150, zimShowmaxd3dMultiSampleType, ULONG, (), VALUE, 0) \
  /* Sets the multisample type, resets the device and redraws. */ \
  X(151, zimShowSetd3dMultiSampleType, void, (ULONG), PROCESS, 0) \
  /* Sets the matrix of the UCS indicator (ignored when null). */ \
  X(152, zimShowSetUCSAxis, void, (double*), NONE, 0) \
  /* Shows or hides the UCS indicator of the current renderer. */ \
  X(153, zimShowShowUCSAxis, void, (int), NONE, 0) \
  /* Whether the current renderer shows the UCS indicator. */ \
  X(154, zimShowIsShowUCSAxis, int, (), VALUE, 0)
// clang-format on

#define ZIM_OPERATION_COUNT 154
