// The 154 operations that the library hands to the host, in registration
// order. This is the one list of them: ZimGlobals, the registration and the
// tests expand it.
//
//   X(number, name, result, (arguments), no-controller kind, no-controller value)
//
// Above each entry its documentation, from which the API documentation
// (`make docs`, cmake/operations_doc.cmake) is made:
//
//   /* FAMILY: what the operation does. */
//   /*   @param NAME [in|out|in,out] what the argument is: unit, allowed values, null */
//   /*   @return what the result is (every operation that returns a value) */
//
// one @param per argument, in order; a line starting with five spaces
// continues the one above. Operations marked * build the short-life data
// between zimShowBeginCreateShortLifeData and zimShowEndCreateShortLifeData,
// and the temporary data otherwise.
//
// No-controller kinds:
//   VALUE    without a current controller the operation returns the value
//   NONE     without a current controller the operation does nothing (void)
//   PROCESS  works on process-wide values, with or without a controller
//   SPECIAL  addresses a window or the registry itself (controllers, paint, size)
//
// The families, the groups of the API documentation, in their order, each
// with what a host needs to know of it as a whole:
//
// @family controllers Controllers and windows
//   A controller holds everything the library knows of one host window: its data, camera, renderers
//   and Direct3D device. Almost every operation works on the current controller, the one last made
//   current by zimShowAppendController or zimShowSetCurrentController; zimShowOnSize,
//   zimShowRendering and zimShowDeleteController name their window instead. A handle that is not a
//   window makes a window-less controller, which keeps and saves data but draws and picks nothing.
//
//   A first window: zimHostCreateWindow (or the host's own window),
//   zimShowAppendController(window), zimShowOnSize(window, width, height), zimShowSetCameraData and
//   zimShowRefreshCamera(0), then data (see Meshes, polylines and points), zimShowPresent() and
//   zimShowRendering(window) on every paint. zimShowClear() at the end.
//
//   Releasing the focus (zimShowKillCurrentControllerFocus, when the window is deactivated) frees
//   the renderers and the device; recovering it (zimShowRecoverCurrentControllerFocus) makes them
//   again with the same camera, render mode and display state and draws the window.
//
// @family drawing Drawing cycle
//   After a batch of data changes the host calls zimShowPresent, which rebuilds the render data and
//   redraws; on every paint message it calls zimShowRendering(window), which restores the saved
//   frame, draws the temporary and short-life data over it and shows the result.
//
//   Render modes (zimShowSetRender): 0 Direct3D, 1 GDI (the mode of a new controller), 2 print.
//   Display states (zimShowSetState): 0 wire frame, meshes drawn and picked by their wires; 1
//   shaded, meshes drawn and picked by their triangulated faces on Direct3D (after
//   zimShowTrianglize). The GDI and print renderers draw meshes as wires in both states, and GDI
//   picks them by their wires.
//
// @family camera Camera and coordinates
//   World coordinates are the host's (x, y, z) in doubles, z up. The camera looks from its eye to
//   its target, which shows at the window's centre; its scale is in pixels per world unit and its
//   view size is the window's client size in pixels. Window pixels count from the top-left corner,
//   x to the right and y downwards.
//
//   zimShowSetCameraData stores the camera and zimShowRefreshCamera(0) applies it and redraws;
//   zimShowW2S and zimShowS2W convert between world points and window pixels. A plan view of the
//   ground: eye (cx, cy, 20000), target (cx, cy, 0), up (0, 1, 0), near 0, far 40000.
//
// @family data Meshes, polylines and points
//   Every entity is drawn through a dir, a style entry of its container: a material for meshes, a
//   pen for polylines, a point shape for points and a text colour for texts. The host creates a dir
//   (it becomes the selected one), creates entities and appends their indices to the selected dir;
//   an entity is drawn once for each dir that lists it, and only then. zimShowPresent shows the
//   changes. The first pen, the first opaque material and the first text colour are the highlight
//   dirs, created first in the highlight colour: what is appended to them shows highlighted on
//   Direct3D (GDI draws no polyline of the first pen), so a host creates them before the dirs it
//   draws with.
//
//   Entities carry the host's id, 0 to 0xFFFFFE, which the picks return. Operations that create
//   return an index counted from 0 in creation order, or -1 (0xFFFFFFFF) when nothing was created;
//   an index beyond the count is ignored. Colours are three unsigned shorts red, green, blue
//   (0-255); material colours four floats (0.0-1.0). Matrices are 16 doubles in row order for row
//   vectors: a point (x, y, z, 1) times the matrix, the translation in m[12], m[13], m[14]. Stored
//   vertices the library points to are floats in the order x, z, y.
//
//   Lines: the highlight pen zimShowCreatePen(null, 0, 1.0, 100, yellow, 0), a pen to draw with,
//   zimShowCreatePen(null, 0, 1.0, 100, red, 0), then
//   zimShowAppendPolylines(zimShowCreatePolylines(id, points, count, 0)). A circle: type 0x1, the
//   centre first, then points round it back to the first of them. A mesh with a hole:
//   zimShowAppendMaterial(zimShowCreateMaterial(...)), zimShowCreateMesh(id), zimShowAppendVertexs,
//   zimShowAppendWires, zimShowAppendHole(zimShowAppendPolygon(outline, null, n, 0), hole, m),
//   zimShowAppendMesh, and zimShowTrianglize() before it is shaded. Points:
//   zimShowCreatePointShape, then zimShowCreatePoint and zimShowAppendPoint(first, count).
//
// @family texts Texts
//   A text is a string of up to 511 bytes in GB18030, which reads every code page 936 string as
//   code page 936 does and covers all of Unicode (Latin, Chinese and the rest), laid out in
//   the font, height and angle chosen last by zimShowAppendFont and drawn through the text colour
//   it is appended to: zimShowCreateTextColor, zimShowAppendFont(&logfont, height),
//   zimShowAppendText(zimShowCreateText(id, text, position, 24, font, position, null, 0)).
//
//   Direct3D draws texts as flat glyph meshes lying in the world; GDI and print draw them as screen
//   text, upright along the font's angle, at the height the view gives them. Alignment codes:
//   vertical 0 top, 8 bottom, 24 baseline, 56 middle, plus horizontal 0 left, 2 right, 6 centre.
//
// @family overlays Overlays: temporary data, short-life data and grips
//   Temporary data are what the host draws over the scene while the user works (rubber bands,
//   previews, cursors): zimShowClearTempData, the appends marked *, zimShowPresentTempData, then
//   zimShowRendering. They are drawn over the saved frame on every paint and are never picked,
//   counted or saved. Each set has its own pens, point shapes, fonts and text colours.
//
//   Short-life data are built by the same operations between zimShowBeginCreateShortLifeData and
//   zimShowEndCreateShortLifeData and moved as a whole with zimShowShortLifeDataTransFormby, as a
//   selection follows the mouse. Grips are the editing handles drawn over the scene.
//
// @family picking Picking
//   Picks read the pick image, which every refresh draws: each pickable entity in a colour that
//   encodes its id. They answer at window pixels for what the window shows. While a drag of the
//   view runs (zimShowRefreshCamera(1)) the first pick ends it and returns -1. Nothing is picked
//   while printing, nor in dirs that are hidden, excluded from picking or in screen coordinates.
//
// @family files Scene files
//   A scene file holds a 256 x 256 thumbnail, the version and the controller's data and camera;
//   overlays and grips are not saved. zimShowSave writes the file beside its target and renames it
//   over the target once it is complete, so that a save that cannot finish leaves the earlier file
//   as it was. zimShowOpen replaces the controller's data with the file's.
//
//   zimShowSave, zimShowOpen and zimShowGetThumbnails set the thread's last error (GetLastError) on
//   every failure and clear it to 0 on success. The progress function of
//   zimShowSetProgressCallBackFunc follows long opens, saves and triangulations.
//
// @family output Output and print
//   Besides the window, a controller draws pictures at another size (zimShowGetBitmap), hands out
//   its saved frame (zimShowGetDrawSurfaceData), records frame surfaces on Direct3D, and prints.
//
//   Printing draws the current controller's scene onto a printer page at the window's view, in this
//   order: (1) zimShowSetPrintInfo(page, window, 0, colorSwitch) hands over the page; (2)
//   zimShowSetPrintArea(first, second), in window pixels: the page's pixel (0, 0) shows the
//   window's pixel (first.left, first.bottom), and second is the area printed; (3)
//   zimShowSetPrintViewScale(scale) sets the page's scale in pixels per world unit (k times the
//   window's scale for a page k times the window's size) and re-maps both rectangles to it; (4)
//   zimShowSetRender(2) draws the page; zimShowSetRender(2) again prints once more, onto the page
//   handed over since; (5) zimShowSetRender(0) or (1) goes back to the screen at the window's own
//   scale, and picks work at once. The scale may be set before or after the switch to printing; it
//   holds for every page until the host leaves printing.
//
//   The page is white paper and is never erased: black and white print black (white is the usual
//   colour on a dark screen), other colours print as they are, and with the colour model on
//   everything prints black. The print renderer draws meshes as wires, texts as screen text, and no
//   indicators or grips.
//
// @family settings Display settings
//   Process-wide values for every window, set with or without a controller and read at the next
//   setup or paint; setting one redraws nothing, except where an entry says so.
#pragma once

#include "platform/mfc/afxwin.h"
#include "platform/win/windef.h"

typedef void (*zimShowProgressFunc)(LONG, LONG);

// The render modes of zimShowSetRender and zimShowGetCurRender, by name.
enum ZimRenderMode : USHORT {
  ZIM_RENDER_DIRECT3D = 0,
  ZIM_RENDER_GDI = 1,
  ZIM_RENDER_PRINT = 2,
};

// clang-format off
#define ZIM_OPERATIONS(X) \
  /* controllers: Creates the controller of a window, registers it under the window's handle */ \
  /*     and makes it current; for a window that has one already, makes that one current. A new */ \
  /*     controller shows the GDI renderer (mode 1) in wire frame (state 0); the host then */ \
  /*     calls zimShowOnSize and sets its camera. */ \
  /*   @param window [in] the host's window. A null or invalid handle makes a window-less */ \
  /*     controller: it keeps, copies and saves data but draws and picks nothing. */ \
  /*   @return the controller, an opaque handle the host only compares; null when it could not */ \
  /*     be made. */ \
  X(1, zimShowAppendController, void*, (HWND), SPECIAL, 0) \
  /* controllers: Makes the controller of a window current, after clearing the temporary data */ \
  /*     of the controller that was current. */ \
  /*   @param window [in] a window given to zimShowAppendController; for any other handle the */ \
  /*     current controller stays current. */ \
  /*   @return the current controller afterwards; null when there is none. */ \
  X(2, zimShowSetCurrentController, void*, (HWND), SPECIAL, 0) \
  /* controllers: Releases the focus of the current controller: keeps the view, then releases */ \
  /*     its renderers and its Direct3D device (a host does this when its window is */ \
  /*     deactivated). Until the focus is recovered nothing is drawn or picked; the data stay. */ \
  X(3, zimShowKillCurrentControllerFocus, void, (), NONE, 0) \
  /* controllers: Recovers the focus of the current controller: makes its renderers and */ \
  /*     Direct3D device again, with the camera, render mode and display state the focus was */ \
  /*     released with, and draws the window, which then shows and picks at once. Does nothing */ \
  /*     while the controller has its renderers. */ \
  X(4, zimShowRecoverCurrentControllerFocus, void, (), NONE, 0) \
  /* controllers: Destroys the controller of a window and releases its memory; when it was */ \
  /*     current, the controller current before it becomes current again. */ \
  /*   @param window [in] the window whose controller goes; an unknown handle changes nothing. */ \
  X(5, zimShowDeleteController, void, (HWND), SPECIAL, 0) \
  /* controllers: Allows or forbids the Direct3D renderer for the whole process (allowed at */ \
  /*     start); forbidding it switches the current controller to GDI first. */ \
  /*   @param allowed [in] non-zero allows, 0 forbids. */ \
  X(6, zimShowuseDirectXShow, void, (int), PROCESS, 0) \
  /* controllers: Whether the Direct3D renderer is allowed. */ \
  /*   @return the value last given to zimShowuseDirectXShow (1 at start). */ \
  X(7, zimShowisUseDirectXShow, int, (), PROCESS, 0) \
  /* controllers: Destroys every controller and releases all their memory; no controller is */ \
  /*     current afterwards. A host calls it before it unloads the library. */ \
  X(8, zimShowClear, void, (), SPECIAL, 0) \
  /* controllers: Tells the controller of a window its client size: sets the camera's view size */ \
  /*     and resets the device (falling back to GDI when no device can be made), then redraws. */ \
  /*     A host calls it once after zimShowAppendController and on every resize. */ \
  /*   @param window [in] the window whose controller is told; an unknown handle changes */ \
  /*     nothing. */ \
  /*   @param width [in] the client width in pixels. */ \
  /*   @param height [in] the client height in pixels. */ \
  X(9, zimShowOnSize, void, (HWND, int, int), SPECIAL, 0) \
  /* controllers: Makes the Direct3D device of the current controller again (released and */ \
  /*     re-created, never only reset) and rebuilds the display. */ \
  X(10, zimShowReSetup, void, (), NONE, 0) \
  /* drawing: Rebuilds the render data of every container from the data and redraws: the call */ \
  /*     after a batch of changes (entities and dirs created, appended, modified, shown or */ \
  /*     hidden). */ \
  X(11, zimShowPresent, void, (), NONE, 0) \
  /* files: Stores the progress function of the current controller, which long operations call */ \
  /*     while they run. */ \
  /*   @param progress [in] called as progress(done, total), both in the same unit: bytes of */ \
  /*     the file while a scene file opens or saves, polygons while zimShowTrianglize runs. */ \
  /*     Only operations that take long call it, at most a few times a second, the last call */ \
  /*     with done equal to total. Null stores none. */ \
  X(12, zimShowSetProgressCallBackFunc, void, (zimShowProgressFunc), NONE, 0) \
  /* data: Writes the current controller's statistics: the text "三角面:%d,直线:%d,文字:%d,点:%d" */ \
  /*     (triangles, line segments, texts, points, as counted when the render data were last */ \
  /*     built) in code page 936. */ \
  /*   @param buffer [out] a zeroed buffer of at least 68 bytes; the text is written without a */ \
  /*     terminating zero (the type says const, the library writes it all the same). Null */ \
  /*     writes nothing. */ \
  X(13, zimShowCalStatistic, void, (const char*), NONE, 0) \
  /* drawing: Triangulates every polygon of the mesh data (holes cut out) that is not */ \
  /*     triangulated yet, so that shaded meshes draw and pick by their faces; zimShowPresent */ \
  /*     draws them. */ \
  X(14, zimShowTrianglize, void, (), NONE, 0) \
  /* drawing: Redraws the pick image and the saved frame of the current controller from its */ \
  /*     render data, without rebuilding them or re-creating the device. */ \
  X(15, zimShowRefreshScreen, void, (), NONE, 0) \
  /* drawing: Paints a window: restores its saved frame (or draws the scene again), draws the */ \
  /*     temporary and short-life data over it and shows the result. The host calls it on every */ \
  /*     paint message. */ \
  /*   @param window [in] the window to paint; an unknown handle paints nothing. */ \
  X(16, zimShowRendering, void, (HWND), SPECIAL, 0) \
  /* drawing: Releases every display buffer of the current controller's three renderers; */ \
  /*     zimShowPresent makes them again. */ \
  X(17, zimShowClearBufofRender, void, (), NONE, 0) \
  /* data: Removes every entity (meshes, polylines, points, texts), the grips, the temporary */ \
  /*     and the short-life data of the current controller and gives its window's memory back */ \
  /*     to the system. Dirs stay; a font is chosen again with zimShowAppendFont before the */ \
  /*     next text. */ \
  X(18, zimShowClearBufofData, void, (), NONE, 0) \
  /* data: Removes every dir of the current controller: pens, materials, point shapes and text */ \
  /*     colours; the entities stay but nothing draws them. */ \
  X(19, zimShowClearDirs, void, (), NONE, 0) \
  /* data: Whether the current controller has no dir at all. */ \
  /*   @return 1 when it has no pen, material, point shape or text colour, else 0. */ \
  X(20, zimShowDirEmpty, int, (), VALUE, 0) \
  /* data: Empties one dir per container: the dir lists no entity afterwards. */ \
  /*   @param material [in] the material id as zimShowCreateMaterial returned it; 0 for none. */ \
  /*   @param pointShape [in] the point shape's index; -1 (0xFFFFFFFF) for none. */ \
  /*   @param pen [in] the pen's index; -1 for none. */ \
  /*   @param textColor [in] the text colour's index; -1 for none. */ \
  X(21, zimShowClearDir, void, (LONG, ULONG, ULONG, ULONG), NONE, 0) \
  /* data: Shows, hides or excludes from picking the dirs named as for zimShowClearDir, and */ \
  /*     with them every entity they list. */ \
  /*   @param material [in] a material id, 0 for none. */ \
  /*   @param pointShape [in] a point shape's index, -1 for none. */ \
  /*   @param pen [in] a pen's index, -1 for none. */ \
  /*   @param textColor [in] a text colour's index, -1 for none. */ \
  /*   @param show [in] 1 shows, 0 hides, 2 leaves the entities out of picking (still drawn), */ \
  /*     -2 lets them be picked again. */ \
  X(22, zimShowShowDir, void, (LONG, ULONG, ULONG, ULONG, int), NONE, 0) \
  /* data: Sets or clears the screen-coordinate flag of the dirs named as for zimShowClearDir: */ \
  /*     the entities of such a dir are given in window pixels (x, y, with z 0) and drawn */ \
  /*     without the view, and are never picked. */ \
  /*   @param material [in] a material id, 0 for none. */ \
  /*   @param pointShape [in] a point shape's index, -1 for none. */ \
  /*   @param pen [in] a pen's index, -1 for none. */ \
  /*   @param textColor [in] a text colour's index, -1 for none. */ \
  /*   @param flag [in] non-zero sets, 0 clears. */ \
  X(23, zimShowScreenCoordDir, void, (LONG, ULONG, ULONG, ULONG, int), NONE, 0) \
  /* drawing: Chooses the renderer of the current controller and draws through it. Choosing 2 */ \
  /*     prints (see the print sequence under Output and print); choosing 0 or 1 afterwards */ \
  /*     comes back to the screen at the window's own scale. */ \
  /*   @param mode [in] 0 Direct3D (refused while Direct3D is forbidden, or after the device */ \
  /*     ran out of video memory), 1 GDI, 2 print. Choosing the current mode again does */ \
  /*     nothing, except that 2 prints once more. */ \
  X(24, zimShowSetRender, void, (USHORT), NONE, 0) \
  /* drawing: The current controller's render mode. */ \
  /*   @return 0 Direct3D, 1 GDI, 2 print; 0xFFFF without a controller. */ \
  X(25, zimShowGetCurRender, USHORT, (), VALUE, 0xFFFF) \
  /* drawing: Sets the display state of the current controller and redraws. */ \
  /*   @param state [in] 0 wire frame (meshes as their wires), 1 shaded meshes (their */ \
  /*     triangulated faces, lit; the GDI and print renderers still draw their wires). Direct3D */ \
  /*     refuses other values. */ \
  X(26, zimShowSetState, void, (USHORT), NONE, 0) \
  /* drawing: The current controller's display state. */ \
  /*   @return 0 wire frame, 1 shaded; 0xFFFF without a controller. */ \
  X(27, zimShowGetCurState, USHORT, (), VALUE, 0xFFFF) \
  /* settings: Sets the background colour of every window, those made later and those */ \
  /*     re-created after a focus release included, and redraws nothing; the next paint shows */ \
  /*     it. A page is always printed on white paper. */ \
  /*   @param unused [in] not used. */ \
  /*   @param red [in] 0-255. */ \
  /*   @param green [in] 0-255. */ \
  /*   @param blue [in] 0-255. */ \
  X(28, zimShowSetColorofBackground, void, (USHORT, USHORT, USHORT, USHORT), PROCESS, 0) \
  /* settings: The background colour. */ \
  /*   @return a pointer to three unsigned shorts red, green, blue, valid while the library is */ \
  /*     loaded. */ \
  X(29, zimShowcolorofBackground, USHORT*, (), PROCESS, 0) \
  /* camera: Whether the current renderer shows the coordinate-axis indicator. */ \
  /*   @return 1 shown, 0 hidden. */ \
  X(30, zimShowIsOpenAxis, int, (), VALUE, 0) \
  /* camera: Shows or hides the coordinate-axis indicator on the current controller's three */ \
  /*     renderers. */ \
  /*   @param show [in] non-zero shows, 0 hides. */ \
  X(31, zimShowOpenAxis, void, (int), NONE, 0) \
  /* camera: Reads the current controller's camera. */ \
  /*   @param eye [out] three doubles: the eye point (x, y, z); may be null. */ \
  /*   @param target [out] three doubles: the point looked at; may be null. */ \
  /*   @param up [out] three doubles: the up direction; may be null. */ \
  /*   @param axis [out] three doubles: the world point where the axis indicator stands; may be */ \
  /*     null. */ \
  /*   @param nearDistance [out] the near distance in world units. */ \
  /*   @param farDistance [out] the far distance in world units. */ \
  /*   @param width [out] the view width in pixels. */ \
  /*   @param height [out] the view height in pixels. */ \
  /*   @param scale [out] pixels per world unit. */ \
  /*   @param code [out] the projection bit of the code given to zimShowSetCameraData: 0 or 8 */ \
  /*     (the view mode is not returned). */ \
  X(32, zimShowGetCameraData, void, (double*, double*, double*, double*, LONG&, LONG&, LONG&, LONG&, double&, USHORT&), NONE, 0) \
  /* camera: Sets the current controller's camera; zimShowRefreshCamera(0) then applies it and */ \
  /*     redraws. The projection is orthographic: scale pixels per world unit, the target at */ \
  /*     the window's centre. */ \
  /*   @param eye [in] three doubles: the eye point (x, y, z), world units; a null eye, target */ \
  /*     or up changes nothing at all. */ \
  /*   @param target [in] three doubles: the point looked at, shown at the window's centre. */ \
  /*   @param up [in] three doubles: the direction shown upwards. */ \
  /*   @param nearDistance [in] the near distance from the eye, world units. */ \
  /*   @param farDistance [in] the far distance from the eye, world units: entities beyond it */ \
  /*     are cut away. */ \
  /*   @param width [in] the view width in pixels (the window's client width). */ \
  /*   @param height [in] the view height in pixels. */ \
  /*   @param scale [in] pixels per world unit (1.0: one unit is one pixel); read only. */ \
  /*   @param code [in] the view mode in bits 0-2 (0-7: it chooses which dirs show by their */ \
  /*     view filter; 0 and 1 are plan views) and a projection bit 8 that is stored and read */ \
  /*     back. */ \
  X(33, zimShowSetCameraData, void, (double*, double*, double*, LONG, LONG, LONG, LONG, double&, USHORT), NONE, 0) \
  /* camera: Stores a model-to-fit flag in every container of the current controller; nothing */ \
  /*     reads it. */ \
  /*   @param flag [in] any value. */ \
  X(34, zimShowCameraModelToFit, void, (int), NONE, 0) \
  /* camera: Applies the camera: rebuilds the view and, with 0, redraws and repaints the */ \
  /*     window. A non-zero argument starts a drag of the view instead: nothing is saved or */ \
  /*     repainted until the drag ends (zimShowRefreshCamera(0), or the next pick, which then */ \
  /*     returns -1). */ \
  /*   @param interactive [in] 0 redraw now; non-zero a frame of a drag. */ \
  X(35, zimShowRefreshCamera, void, (int), NONE, 0) \
  /* picking: The id of the entity under a window pixel, or of the nearest within 6 pixels. */ \
  /*   @param x [in] the pixel's column. */ \
  /*   @param y [in] the pixel's row (downwards). While a drag of the view runs, x = -1000 ends */ \
  /*     it. */ \
  /*   @return the entity's id; -1 for none, for a pixel outside the window, while printing, */ \
  /*     and for the call that ends a drag; -2 when Direct3D has no pick image (on a 16-bit */ \
  /*     display). */ \
  X(36, zimShowPick, LONG, (int, int), VALUE, -1) \
  /* picking: The ids of every entity in the 12 x 12 pixels around a window pixel. */ \
  /*   @param ids [out] set to the library's array of the ids found, ascending and without */ \
  /*     repeats, valid until the next zimShowPicks or zimShowRectPick; not to be freed; */ \
  /*     unchanged when none is found. */ \
  /*   @param x [in] the pixel's column. */ \
  /*   @param y [in] the pixel's row. */ \
  /*   @return the number of ids; -1 for a pixel outside the window or when the call ends a */ \
  /*     drag. */ \
  X(37, zimShowPicks, LONG, (LONG*&, int, int), VALUE, 0) \
  /* picking: The ids of the entities a rectangle selects: with a width of 0 or more (window */ \
  /*     selection, dragged to the right) those wholly inside it, with a negative width */ \
  /*     (crossing selection, dragged to the left) every one with a pixel inside. */ \
  /*   @param ids [out] set to the library's array of the ids, ascending, as for zimShowPicks. */ \
  /*   @param x [in] the column where the rectangle starts. */ \
  /*   @param y [in] its top row. */ \
  /*   @param width [in] its width in pixels, rightwards; negative leftwards from x. */ \
  /*   @param height [in] its height in pixels, downwards; 0 or less selects nothing. */ \
  /*   @return the number of ids. */ \
  X(38, zimShowRectPick, LONG, (LONG*&, int, int, int, int), VALUE, 0) \
  /* data: Reserves room before a large load, so that appending does not grow the stores step */ \
  /*     by step. */ \
  /*   @param meshVertices [in] mesh vertices. */ \
  /*   @param meshWires [in] wire indices. */ \
  /*   @param meshNormals [in] normals and polygons. */ \
  /*   @param meshCorners [in] polygon corners (shaded vertices). */ \
  /*   @param meshes [in] meshes. */ \
  /*   @param unused [in] not used. */ \
  /*   @param lineVertices [in] polyline vertices, and half as many polylines. */ \
  /*   @param unused2 [in] not used; any value. */ \
  X(39, zimShowAllocBuffer, void, (UINT, UINT, UINT, UINT, UINT, UINT, UINT, UINT), NONE, 0) \
  /* camera: Sets the colours of the coordinate-axis indicator for every window. */ \
  /*   @param which [in] 0 the indicator's two colours (six floats), 1 its x, y and z colours */ \
  /*     (nine floats); other values change nothing. */ \
  /*   @param colors [in] red, green, blue floats 0.0-1.0 per colour; null changes nothing. */ \
  X(40, zimShowSetColorofCoordAxis, void, (USHORT, float*), NONE, 0) \
  /* camera: Sets the sizes of the coordinate-axis indicator for every window. */ \
  /*   @param sizes [in] three floats in pixels: the arrow heads' width, the axes' length and */ \
  /*     the arrow heads' length (7, 70 and 20 at start); null changes nothing. */ \
  X(41, zimShowSetSizeofCoordAxis, void, (float*), NONE, 0) \
  /* data: Creates a material, the style meshes are drawn in, and selects it for following */ \
  /*     meshes. The first opaque material is the highlight material. */ \
  /*   @param tag [in] a value kept with the material. */ \
  /*   @param color [in] three unsigned shorts: red, green, blue, 0-255: the wire colour; may */ \
  /*     be null. */ \
  /*   @param ambient [in,out] four floats red, green, blue, alpha (0.0-1.0); a colour */ \
  /*     component of 0 is raised to 0.1 in the caller's array; may be null. */ \
  /*   @param diffuse [in,out] four floats as for ambient, raised the same way; an alpha below */ \
  /*     1.0 here or in ambient makes the material translucent; may be null. */ \
  /*   @param specular [in] four floats; may be null. */ \
  /*   @param emissive [in] four floats; may be null. */ \
  /*   @param power [in] the specular power; 0 keeps none. */ \
  /*   @param viewFilter [in] for a translucent material the view filter: 0 drawn in every */ \
  /*     view, 1 only in view modes 0-1, 2 only in view modes 2-7 (the view mode is set with */ \
  /*     zimShowSetCameraData); opaque materials show in every view. */ \
  /*   @return the material's id: index + 1 for an opaque material, -(index + 1) for a */ \
  /*     translucent one (never 0); -10000 without a controller. */ \
  X(42, zimShowCreateMaterial, LONG, (SHORT, USHORT*, float*, float*, float*, float*, float, USHORT), VALUE, -10000) \
  /* data: Changes a material; its meshes show the change at the next zimShowPresent. */ \
  /*   @param material [in] the material's id as zimShowCreateMaterial returned it; an id that */ \
  /*     names none changes nothing. */ \
  /*   @param tag [in] a value kept with the material. */ \
  /*   @param color [in] three unsigned shorts: red, green, blue, 0-255; null keeps the colour. */ \
  /*   @param ambient [in] four floats; null leaves zeros. */ \
  /*   @param diffuse [in] four floats; null leaves zeros. */ \
  /*   @param specular [in] four floats; null leaves zeros. */ \
  /*   @param emissive [in] four floats; null leaves zeros. */ \
  /*   @param power [in] the specular power. */ \
  /*   @param viewFilter [in] the view filter: 0 drawn in every view, 1 only in view modes 0-1, */ \
  /*     2 only in view modes 2-7 (the view mode is set with zimShowSetCameraData). */ \
  X(43, zimShowModifyMaterial, void, (LONG, SHORT, USHORT*, float*, float*, float*, float*, float, USHORT), NONE, 0) \
  /* data: Selects the material that following zimShowAppendMesh calls add to. */ \
  /*   @param material [in] a material id; one that names none changes nothing. */ \
  X(44, zimShowAppendMaterial, void, (LONG), NONE, 0) \
  /* data: Starts a mesh; the vertices, wires, polygons and holes appended next belong to it. */ \
  /*   @param id [in] the host's id, returned by picks (0 to 0xFFFFFE). */ \
  /*   @return the mesh's index. */ \
  X(45, zimShowCreateMesh, ULONG, (LONG), VALUE, -1) \
  /* data: Copies a mesh, transformed, under a new id (the copy is listed in no material yet); */ \
  /*     with a null matrix the mesh itself takes the new id. */ \
  /*   @param mesh [in] the mesh's index. An index at or beyond the count is ignored. */ \
  /*   @param id [in] the id of the copy. */ \
  /*   @param matrix [in] 16 doubles, a 4 x 4 matrix in row order for row vectors (x, y, z, 1): */ \
  /*     the translation is m[12], m[13], m[14]; the fourth column is not used; null renames */ \
  /*     the mesh instead. */ \
  /*   @return the copy's index, or the mesh's own with a null matrix; -1 when nothing was */ \
  /*     copied. */ \
  X(46, zimShowCopyMesh, ULONG, (ULONG, LONG, double*), VALUE, -1) \
  /* data: Transforms a mesh's vertices (its normals stay) and, with an id above 0, gives it */ \
  /*     that id. */ \
  /*   @param id [in] the new id; 0 or less keeps the mesh's own. */ \
  /*   @param mesh [in] the mesh's index. An index at or beyond the count is ignored. */ \
  /*   @param matrix [in] 16 doubles, a 4 x 4 matrix in row order for row vectors (x, y, z, 1): */ \
  /*     the translation is m[12], m[13], m[14]; the fourth column is not used; null moves */ \
  /*     nothing. */ \
  X(47, zimShowTransformMeshBy, void, (LONG, ULONG, double*), NONE, 0) \
  /* data: Adds a mesh to the selected material, which draws it; a mesh added to the highlight */ \
  /*     material shows highlighted. */ \
  /*   @param mesh [in] the mesh's index. */ \
  X(48, zimShowAppendMesh, void, (ULONG), NONE, 0) \
  /* data: Shows or hides a mesh. */ \
  /*   @param mesh [in] the mesh's index. An index at or beyond the count is ignored. */ \
  /*   @param show [in] non-zero shows, 0 hides. */ \
  X(49, zimShowShowMesh, void, (ULONG, int), NONE, 0) \
  /* data: Points to a mesh's vertices. */ \
  /*   @param mesh [in] the mesh's index. */ \
  /*   @param vertices [out] the address of its first vertex, three floats each in the order x, */ \
  /*     z, y, valid until the next append; unchanged for a mesh without vertices. */ \
  /*   @return the number of vertices; 0 for an index beyond the count. */ \
  X(50, zimShowGetVertexsofMesh, ULONG, (ULONG, void*&), VALUE, 0) \
  /* data: Adds vertices to the mesh being built; the wire and polygon indices appended next */ \
  /*     count from the first of them. */ \
  /*   @param points [in] count triples of doubles (x, y, z), world units. */ \
  /*   @param count [in] the number of vertices. */ \
  X(51, zimShowAppendVertexs, void, (double*, int), NONE, 0) \
  /* data: Adds wires, the lines a mesh shows in wire frame and on GDI, to the mesh being */ \
  /*     built. */ \
  /*   @param indices [in] count vertex indices, two per line, counted from the first vertex of */ \
  /*     the last zimShowAppendVertexs. */ \
  /*   @param count [in] the number of indices (twice the number of lines). */ \
  X(52, zimShowAppendWires, void, (ULONG*, int), NONE, 0) \
  /* data: Adds a normal for polygon corners. */ \
  /*   @param normal [in] three doubles (x, y, z). */ \
  /*   @return the normal's index. */ \
  X(53, zimShowAppendNormal, ULONG, (double*), VALUE, -1) \
  /* data: Adds a polygon, a face of the mesh being built; zimShowTrianglize makes its */ \
  /*     triangles. */ \
  /*   @param vertexIndices [in] count vertex indices of its outline in order, counted as for */ \
  /*     zimShowAppendWires. */ \
  /*   @param normalIndices [in] count normal indices, one per corner; null gives every corner */ \
  /*     the face's own normal. */ \
  /*   @param count [in] the number of corners, at least 3. */ \
  /*   @param flag [in] kept with the polygon; 0 as a rule. */ \
  /*   @return the polygon's index, which zimShowAppendHole takes. */ \
  X(54, zimShowAppendPolygon, ULONG, (ULONG*, ULONG*, int, int), VALUE, -1) \
  /* data: Adds a hole to a polygon of the mesh being built. */ \
  /*   @param polygon [in] the index zimShowAppendPolygon returned. */ \
  /*   @param vertexIndices [in] count vertex indices of the hole's outline, counted as for */ \
  /*     zimShowAppendWires. */ \
  /*   @param count [in] the number of corners. */ \
  /*   @return the hole's index. */ \
  X(55, zimShowAppendHole, ULONG, (ULONG, ULONG*, UINT), VALUE, -1) \
  /* data: The vertex store of the mesh data. */ \
  /*   @return the address of every mesh's vertices (three floats each, x, z, y), valid until */ \
  /*     the next append; null when there are none. */ \
  X(56, zimShowGetVertexBufofMesh, void*, (), VALUE, 0) \
  /* data: The shaded-vertex store of the mesh data. */ \
  /*   @return the address of the polygon corners (a vertex index and a normal index each), */ \
  /*     valid until the next append; null when there are none. */ \
  X(57, zimShowGetTriangleVertexBufofMesh, void*, (), VALUE, 0) \
  /* data: Points to a mesh's wire indices. */ \
  /*   @param mesh [in] the mesh's index. */ \
  /*   @param indices [out] the address of its first wire index (vertex indices into the store */ \
  /*     of zimShowGetVertexBufofMesh); unchanged when it has none. */ \
  /*   @return the number of wire indices; 0 for an index beyond the count. */ \
  X(58, zimShowGetWiresofMesh, ULONG, (ULONG, void*&), VALUE, 0) \
  /* data: Points to a mesh's triangles. */ \
  /*   @param mesh [in] the mesh's index. */ \
  /*   @param indices [out] the address of its first triangle index (three per triangle, */ \
  /*     indices into the store of zimShowGetTriangleVertexBufofMesh); unchanged when it has */ \
  /*     none. */ \
  /*   @return the number of triangle indices; 0 before zimShowTrianglize or for an index */ \
  /*     beyond the count. */ \
  X(59, zimShowGetTriangleIndexsofMesh, ULONG, (ULONG, void*&), VALUE, 0) \
  /* data: Creates a point shape, the style points are drawn in, and selects it for following */ \
  /*     points. Points draw as filled squares. */ \
  /*   @param color [in] three unsigned shorts: red, green, blue, 0-255; null for black. */ \
  /*   @param kind [in] a point kind kept with the shape (0 as a rule); every kind draws as a */ \
  /*     square. */ \
  /*   @param size [in] the square's side in hundredths of a pixel (300: 3 pixels; Direct3D */ \
  /*     draws at least 3; only the low 16 bits count); with zimShowShowPointSize on, in */ \
  /*     hundredths of a world unit, so that the square grows with the view. */ \
  /*   @param viewFilter [in] the view filter: 0 drawn in every view, 1 only in view modes 0-1, */ \
  /*     2 only in view modes 2-7 (the view mode is set with zimShowSetCameraData). */ \
  /*   @return the point shape's index. */ \
  X(60, zimShowCreatePointShape, ULONG, (USHORT*, UINT, ULONG, USHORT), VALUE, -1) \
  /* data: Changes a point shape; its points show the change at the next zimShowPresent. */ \
  /*   @param pointShape [in] the point shape's index. An index at or beyond the count is */ \
  /*     ignored. */ \
  /*   @param color [in] three unsigned shorts: red, green, blue, 0-255; null keeps the colour. */ \
  /*   @param kind [in] the point kind. */ \
  /*   @param size [in] the side in hundredths of a pixel. */ \
  /*   @param viewFilter [in] the view filter: 0 drawn in every view, 1 only in view modes 0-1, */ \
  /*     2 only in view modes 2-7 (the view mode is set with zimShowSetCameraData). */ \
  X(61, zimShowModifyPointShape, void, (ULONG, USHORT*, UINT, USHORT, USHORT), NONE, 0) \
  /* data: Selects the point shape that following zimShowAppendPoint calls add to. */ \
  /*   @param pointShape [in] the point shape's index. An index at or beyond the count is */ \
  /*     ignored. */ \
  X(62, zimShowAppendPointShape, void, (ULONG), NONE, 0) \
  /* data: Creates a point; with a null position the point made current by */ \
  /*     zimShowAppendPoint(point, 0) takes the new id instead. */ \
  /*   @param position [in] three doubles (x, y, z), world units; null renames instead. */ \
  /*   @param id [in] the host's id, returned by picks. */ \
  /*   @return the point's index. */ \
  X(63, zimShowCreatePoint, ULONG, (double*, LONG), VALUE, -1) \
  /* data: Adds a run of points to the selected point shape, which draws them. Not (point, */ \
  /*     shape): the shape is the one selected by zimShowAppendPointShape or created last. */ \
  /*   @param firstPoint [in] the index of the first point of the run. */ \
  /*   @param count [in] the number of points from firstPoint on; 0 adds none and makes */ \
  /*     firstPoint the point that zimShowCreatePoint(null, id) renames. */ \
  X(64, zimShowAppendPoint, void, (ULONG, ULONG), NONE, 0) \
  /* data: Shows or hides a point at the next zimShowPresent. */ \
  /*   @param point [in] the point's index. An index at or beyond the count is ignored. */ \
  /*   @param show [in] non-zero shows, 0 hides. */ \
  X(65, zimShowShowPoint, void, (ULONG, int), NONE, 0) \
  /* data: Transforms a point and, with an id above 0, gives it that id. */ \
  /*   @param id [in] the new id; 0 or less keeps the point's own. */ \
  /*   @param point [in] the point's index. An index at or beyond the count is ignored. */ \
  /*   @param matrix [in] 16 doubles, a 4 x 4 matrix in row order for row vectors (x, y, z, 1): */ \
  /*     the translation is m[12], m[13], m[14]; the fourth column is not used; null moves */ \
  /*     nothing. */ \
  X(66, zimShowTransformPointBy, void, (LONG, ULONG, double*), NONE, 0) \
  /* data: Points to a point's vertex. */ \
  /*   @param point [in] the point's index. */ \
  /*   @param vertex [out] the address of its three floats, in the order x, z, y, valid until */ \
  /*     the next append; unchanged for an index beyond the count. */ \
  X(67, zimShowGetVertexsofPoint, void, (ULONG, void*&), NONE, 0) \
  /* data: Creates a pen, the style polylines are drawn in, and selects it for following */ \
  /*     polylines. The first pen is the highlight pen. */ \
  /*   @param dashes [in] dashCount dash lengths in world units: positive lengths are drawn, */ \
  /*     negative ones are gaps; null for a solid pen. */ \
  /*   @param dashCount [in] the number of dash lengths; 0 (or 1) for a solid pen. */ \
  /*   @param dashScale [in] the factor the dash lengths are multiplied by (1.0 as a rule). */ \
  /*   @param width [in] the line width in hundredths: from 0 to 9999 a line weight, drawn 1 */ \
  /*     pixel wide, or width / 100 x 1.8957 pixels (at most 30) with zimShowShowLineWidth on; */ \
  /*     10000 and above width / 10000 pixels; a negative width -width / 100 world units, so */ \
  /*     that the line grows with the view. */ \
  /*   @param color [in] three unsigned shorts: red, green, blue, 0-255; null for black. */ \
  /*   @param viewFilter [in] the view filter: 0 drawn in every view, 1 only in view modes 0-1, */ \
  /*     2 only in view modes 2-7 (the view mode is set with zimShowSetCameraData). */ \
  /*   @return the pen's index. */ \
  X(68, zimShowCreatePen, ULONG, (float*, int, float, SHORT, USHORT*, USHORT), VALUE, -1) \
  /* data: Changes a pen; its polylines show the change at the next zimShowPresent. */ \
  /*   @param pen [in] the pen's index. An index at or beyond the count is ignored. */ \
  /*   @param dashes [in] dash lengths as for zimShowCreatePen; null for solid. */ \
  /*   @param dashCount [in] their number. */ \
  /*   @param dashScale [in] their factor. */ \
  /*   @param width [in] the width as for zimShowCreatePen. */ \
  /*   @param color [in] three unsigned shorts: red, green, blue, 0-255; null keeps the colour. */ \
  /*   @param viewFilter [in] the view filter: 0 drawn in every view, 1 only in view modes 0-1, */ \
  /*     2 only in view modes 2-7 (the view mode is set with zimShowSetCameraData). */ \
  X(69, zimShowModifyPen, void, (ULONG, float*, int, float, SHORT, USHORT*, USHORT), NONE, 0) \
  /* data: Selects the pen that following zimShowAppendPolylines calls add to. */ \
  /*   @param pen [in] the pen's index. */ \
  X(70, zimShowAppendPen, void, (ULONG), NONE, 0) \
  /* data: Creates a polyline; with null points the polyline numbered count takes the new id */ \
  /*     instead. */ \
  /*   @param id [in] the host's id, returned by picks. */ \
  /*   @param points [in] count triples of doubles (x, y, z), world units; null renames */ \
  /*     instead. */ \
  /*   @param count [in] the number of vertices; with null points the index of the polyline to */ \
  /*     rename. */ \
  /*   @param type [in] flags: 0 an open polyline; 0x10 closed (the last vertex joins the */ \
  /*     first); 0x1000 filled (closed and filled with the pen's colour on GDI and print); 0x1 */ \
  /*     a circle: the first vertex is the centre and the others go round it, the last */ \
  /*     repeating the second (GDI and print draw a true circle through the second vertex, */ \
  /*     Direct3D the polyline of the vertices from the second on). */ \
  /*   @return the polyline's index. */ \
  X(71, zimShowCreatePolylines, ULONG, (LONG, double*, int, USHORT), VALUE, -1) \
  /* data: Adds a polyline to the selected pen, which draws it. */ \
  /*   @param polyline [in] the polyline's index. */ \
  X(72, zimShowAppendPolylines, void, (ULONG), NONE, 0) \
  /* data: Transforms a polyline and, with an id above 0, gives it that id. */ \
  /*   @param id [in] the new id; 0 or less keeps the polyline's own. */ \
  /*   @param polyline [in] the polyline's index. An index at or beyond the count is ignored. */ \
  /*   @param matrix [in] 16 doubles, a 4 x 4 matrix in row order for row vectors (x, y, z, 1): */ \
  /*     the translation is m[12], m[13], m[14]; the fourth column is not used; null moves */ \
  /*     nothing. */ \
  X(73, zimShowTransformPolylineBy, void, (LONG, ULONG, double*), NONE, 0) \
  /* data: Shows or hides a polyline. */ \
  /*   @param polyline [in] the polyline's index. An index at or beyond the count is ignored. */ \
  /*   @param show [in] 1 shows, 0 hides, -1 shows it highlighted (dashed in the highlight */ \
  /*     pen's colour on GDI). */ \
  X(74, zimShowShowPolylines, void, (ULONG, int), NONE, 0) \
  /* data: Points to a polyline's vertices. */ \
  /*   @param polyline [in] the polyline's index. */ \
  /*   @param vertices [out] the address of its first vertex, three floats each in the order x, */ \
  /*     z, y, valid until the next append; unchanged for an index beyond the count. */ \
  /*   @return the number of vertices; 0 for an index beyond the count. */ \
  X(75, zimShowGetVertexsofLine, ULONG, (ULONG, void*&), VALUE, 0) \
  /* data: The type flags of a polyline. */ \
  /*   @param polyline [in] the polyline's index. */ \
  /*   @return the flags given to zimShowCreatePolylines; 0 for an index beyond the count. */ \
  X(76, zimShowGetPolylineType, USHORT, (ULONG), VALUE, 0) \
  /* texts: Chooses the font, height and angle of the texts created next, adding the font when */ \
  /*     it is new. */ \
  /*   @param font [in] a LOGFONTA: lfFaceName in GB18030 (a face that is not installed */ \
  /*     falls back to one with Chinese glyphs), lfEscapement the angle of the text's baseline */ \
  /*     in tenths of a degree counter-clockwise, lfWidth the character width in tenths of the */ \
  /*     height unit (0 the face's own), lfWeight, lfItalic and the rest as in GDI; lfHeight is */ \
  /*     not used. Null adds nothing. */ \
  /*   @param height [in] the text height in world units (texts grow and shrink with the view); */ \
  /*     the font's size on the screen is height x the camera's scale pixels. */ \
  /*   @return the font's index, for zimShowCreateText; -1 when nothing was added. */ \
  X(77, zimShowAppendFont, ULONG, (LOGFONTA*, double), VALUE, -1) \
  /* texts: Creates a text in the font, height and angle chosen last by zimShowAppendFont; */ \
  /*     zimShowAppendText then adds it to a text colour, which draws it. */ \
  /*   @param id [in] the host's id, returned by picks. */ \
  /*   @param text [in] the string in GB18030 (code page 936 as it stands), zero-terminated; at */ \
  /*     most 511 bytes are kept (never half a character); null is the empty text. */ \
  /*   @param position [in] three doubles (x, y, z): the point the text is aligned to, world */ \
  /*     units; null is refused. */ \
  /*   @param align [in] a vertical code plus a horizontal one. Vertical: 0 top, 8 bottom, 24 */ \
  /*     baseline, 56 middle. Horizontal: 0 left, 2 right, 6 centre. For example 24 | 6 = 30 */ \
  /*     centres the text on its baseline at the position. */ \
  /*   @param font [in] the index zimShowAppendFont returned; a font index that names no font */ \
  /*     is refused. */ \
  /*   @param anchor [in] three doubles: the point that stays in place when zimShowSetTextScale */ \
  /*     scales the text (usually the position); null takes the position. */ \
  /*   @param matrix [in] null, or 16 doubles (never fewer, and not a box): a 4 x 4 matrix in */ \
  /*     row order for row vectors that places the glyph mesh on Direct3D, for texts standing */ \
  /*     in a plane of their own: before it the glyphs lie in the x-y plane, the baseline along */ \
  /*     x from the origin; its first three rows are where x, y and z go and its last row */ \
  /*     (m[12], m[13], m[14]) where the origin goes, usually the position (a mirrored text */ \
  /*     moves it to the text's other end); the screen renderers (GDI, print) draw every text */ \
  /*     upright along the font's angle from the position. A matrix that is not finite or */ \
  /*     whose turn is singular, a buffer of zeros among them, counts as null: the text lies */ \
  /*     at the position in the ground plane along the font's angle. Read, never written. */ \
  /*   @param type [in] 0 drawn both ways (glyph mesh on Direct3D, screen text on GDI and */ \
  /*     print), 1 screen text only (no glyph mesh and no matrix: nothing shows on Direct3D), 2 */ \
  /*     glyph mesh only (nothing on GDI and print). */ \
  /*   @return the text's index; -1 when nothing was created (no font chosen, an unknown font, */ \
  /*     no position, or the glyph store full). */ \
  X(78, zimShowCreateText, ULONG, (const LONG&, const char* const, const double*, USHORT, ULONG, const double*, double*, USHORT), VALUE, -1) \
  /* texts: Copies a text, moved, turned and sized, under a new id (the copy is added to no */ \
  /*     text colour yet); with a null offset the text itself takes the new id. */ \
  /*   @param id [in] the id of the copy. */ \
  /*   @param text [in] the text's index. An index at or beyond the count is ignored. */ \
  /*   @param unused [in] not used. */ \
  /*   @param angleStep [in] added to the font's angle, tenths of a degree. */ \
  /*   @param heightFactor [in] the copy's height over the text's. */ \
  /*   @param offset [in] three doubles (x, y, z): the move, world units; null renames instead. */ \
  /*   @param matrix [in] a further placement of the copy's glyph mesh, after the text's own: */ \
  /*     16 doubles, a 4 x 4 matrix in row order for row vectors (x, y, z, 1): the translation */ \
  /*     is m[12], m[13], m[14]; the fourth column is not used; may be null. Read, never */ \
  /*     written. */ \
  /*   @return the copy's index, or the text's own with a null offset; -1 when nothing was */ \
  /*     copied. */ \
  X(79, zimShowCopyText, ULONG, (LONG, ULONG, ULONG, double, double, double*, double*), VALUE, -1) \
  /* texts: Selects the text colour that following zimShowAppendText calls add to. */ \
  /*   @param textColor [in] the text colour's index. An index at or beyond the count is */ \
  /*     ignored. */ \
  X(80, zimShowAppendTextColor, void, (ULONG), NONE, 0) \
  /* texts: Creates a text colour, the dir texts are drawn through, and selects it. The first */ \
  /*     text colour is the highlight colour. */ \
  /*   @param color [in] three unsigned shorts: red, green, blue, 0-255; null for black. */ \
  /*   @param viewFilter [in] the view filter: 0 drawn in every view, 1 only in view modes 0-1, */ \
  /*     2 only in view modes 2-7 (the view mode is set with zimShowSetCameraData). */ \
  /*   @return the text colour's index. */ \
  X(81, zimShowCreateTextColor, ULONG, (USHORT*, USHORT), VALUE, -1) \
  /* texts: Changes a text colour; texts appended before keep the colour they took. */ \
  /*   @param textColor [in] the text colour's index. An index at or beyond the count is */ \
  /*     ignored. */ \
  /*   @param color [in] three unsigned shorts: red, green, blue, 0-255; null keeps the colour. */ \
  /*   @param viewFilter [in] the view filter: 0 drawn in every view, 1 only in view modes 0-1, */ \
  /*     2 only in view modes 2-7 (the view mode is set with zimShowSetCameraData). */ \
  X(82, zimShowModifyTextColor, void, (ULONG, USHORT*, USHORT), NONE, 0) \
  /* texts: Adds a text to the selected text colour, which draws it in its colour (the */ \
  /*     highlight colour draws it highlighted). */ \
  /*   @param text [in] the text's index. An index at or beyond the count is ignored. */ \
  X(83, zimShowAppendText, void, (ULONG), NONE, 0) \
  /* texts: The length of a text along its baseline. */ \
  /*   @param text [in] the text's index. */ \
  /*   @return its width in world units (measured in the font at the text's height); 0 for an */ \
  /*     index beyond the count. */ \
  X(84, zimShowGetTextLength, LONG, (ULONG), VALUE, -1) \
  /* texts: A text's placement matrix, as Direct3D draws its glyph mesh. */ \
  /*   @param text [in] the text's index. */ \
  /*   @return 16 floats (row order, in the library's axis order x, z, y) valid while the text */ \
  /*     exists; null for an index beyond the count or a screen-only text (type 1). */ \
  X(85, zimShowGetTextMatrix, float*, (ULONG), VALUE, 0) \
  /* texts: Shows, hides or highlights a text. */ \
  /*   @param text [in] the text's index. An index at or beyond the count is ignored. */ \
  /*   @param show [in] 1 shows, 0 hides, 2 shows it highlighted, -1 hides it until 102 shows */ \
  /*     it again, 101 hides and 102 shows whatever came before. */ \
  X(86, zimShowShowText, void, (ULONG, int), NONE, 0) \
  /* texts: Does nothing: texts are placed when they are created and not transformed afterwards */ \
  /*     (zimShowCopyText makes moved copies). */ \
  /*   @param id [in] not used. */ \
  /*   @param text [in] not used. */ \
  /*   @param matrix [in] not read; may be null. */ \
  X(87, zimShowTransformTextBy, void, (LONG, ULONG, double*), NONE, 0) \
  /* overlays: Clears the short-life data of the current controller and the renderers' buffers */ \
  /*     of it. */ \
  X(88, zimShowClearShortLifeData, void, (), NONE, 0) \
  /* overlays: From now on the operations marked * build the short-life data (of every */ \
  /*     controller) instead of the temporary data; what the set holds stays and new data add */ \
  /*     to it. */ \
  X(89, zimShowBeginCreateShortLifeData, void, (), PROCESS, 0) \
  /* overlays: Ends building the short-life data and hands it to the current controller's */ \
  /*     renderer; the next paint draws it. */ \
  X(90, zimShowEndCreateShortLifeData, void, (), PROCESS, 0) \
  /* overlays: Moves the short-life data as a whole, as the user drags a selection; the next */ \
  /*     paint draws it there. */ \
  /*   @param matrix [in] the move from where the data were built to where they show now: 16 */ \
  /*     doubles, a 4 x 4 matrix in row order for row vectors (x, y, z, 1): the translation is */ \
  /*     m[12], m[13], m[14]; the fourth column is not used; null for none (identity). */ \
  X(91, zimShowShortLifeDataTransFormby, void, (double*), NONE, 0) \
  /* overlays: Clears the temporary data of the current controller (while its window exists). */ \
  X(92, zimShowClearTempData, void, (), NONE, 0) \
  /* overlays: Hands the temporary data to the current renderer (while the window exists): */ \
  /*     projects and lays them out; the next zimShowRendering draws them. */ \
  X(93, zimShowPresentTempData, void, (), NONE, 0) \
  /* overlays: * Creates an overlay pen and selects it for following */ \
  /*     zimShowAppendTempPolylines. */ \
  /*   @param pattern [in] a 32-bit line pattern for Direct3D lines (bit set: drawn); 0 for */ \
  /*     solid. */ \
  /*   @param patternScale [in] pixels per pattern bit; 0 for 1. */ \
  /*   @param dashes [in] dash lengths in world units as for zimShowCreatePen; null for solid. */ \
  /*   @param dashCount [in] their number. */ \
  /*   @param dashScale [in] their factor. */ \
  /*   @param width [in] the width in hundredths as for zimShowCreatePen. */ \
  /*   @param color [in] three unsigned shorts: red, green, blue, 0-255; null for black. */ \
  /*   @param kind [in] 1 outlined (drawn with a contrasting edge, so that it shows on any */ \
  /*     picture), 2 dotted, any other value plain. */ \
  /*   @return the pen's index in the set. */ \
  X(94, zimShowSetTempPen, ULONG, (ULONG, float, float*, int, float, SHORT, USHORT*, int), VALUE, -1) \
  /* overlays: * Selects the overlay pen for following polylines. */ \
  /*   @param pen [in] a pen index of the set; not checked, a pen that does not exist draws */ \
  /*     nothing. */ \
  X(95, zimShowSetTempPenByIndex, void, (ULONG), NONE, 0) \
  /* overlays: * The selected overlay pen. */ \
  /*   @return its index (0 at first). */ \
  X(96, zimShowGetTempPen, ULONG, (), VALUE, -1) \
  /* overlays: * Creates an overlay text colour and selects it for following */ \
  /*     zimShowAppendTempText. */ \
  /*   @param color [in] three unsigned shorts: red, green, blue, 0-255; null for black. */ \
  /*   @param highlight [in] non-zero draws the temporary texts in it highlighted; the */ \
  /*     short-life data highlight with their first text colour. */ \
  X(97, zimShowSetColorofTempTexts, void, (USHORT*, int), NONE, 0) \
  /* overlays: * Kept for hosts that call it; draws nothing different. */ \
  /*   @param color [in] not used; may be null. */ \
  X(98, zimShowSetColorofTempWires, void, (USHORT*), NONE, 0) \
  /* overlays: * Sets the material in which temporary meshes (zimShowAppendTempMesh) are drawn. */ \
  /*   @param ambient [in] four floats red, green, blue, alpha (0.0-1.0); null leaves zeros. */ \
  /*   @param diffuse [in] four floats as ambient; null leaves zeros. */ \
  X(99, zimShowSetMaterialofTempTriangles, void, (float*, float*), NONE, 0) \
  /* overlays: * Creates an overlay point shape and selects it for following */ \
  /*     zimShowAppendTempPoints. */ \
  /*   @param size [in] the square's side in hundredths of a pixel, as for */ \
  /*     zimShowCreatePointShape. */ \
  /*   @param color [in] three unsigned shorts: red, green, blue, 0-255; null for black. */ \
  /*   @return the point shape's index in the set. */ \
  X(100, zimShowSetTempPointShape, ULONG, (float, USHORT*), VALUE, -1) \
  /* overlays: * Selects the overlay point shape for following points. */ \
  /*   @param pointShape [in] a point shape index of the set; not checked. */ \
  X(101, zimShowSetTempPointShapeByIndex, void, (ULONG), NONE, 0) \
  /* overlays: * The selected overlay point shape. */ \
  /*   @return its index (0 at first). */ \
  X(102, zimShowGetTempPointShape, ULONG, (), VALUE, -1) \
  /* overlays: * Adds overlay points in the selected overlay point shape. */ \
  /*   @param points [in] count triples of doubles (x, y, z), world units. */ \
  /*   @param count [in] the number of points. */ \
  X(103, zimShowAppendTempPoints, void, (double*, int), NONE, 0) \
  /* overlays: * Adds an overlay polyline in the selected overlay pen. */ \
  /*   @param points [in] count triples of doubles (x, y, z), world units. */ \
  /*   @param count [in] the number of vertices. */ \
  /*   @param type [in] flags as for zimShowCreatePolylines: 0x10 closed, 0x1000 filled, 0x1 */ \
  /*     circle. */ \
  X(104, zimShowAppendTempPolylines, void, (double*, int, USHORT), NONE, 0) \
  /* overlays: * Chooses the font of following overlay texts, adding it when it is new; the */ \
  /*     sets start without a font after every clear. */ \
  /*   @param font [in] a LOGFONTA as for zimShowAppendFont; null adds nothing. */ \
  /*   @param height [in] the text height in world units. */ \
  /*   @return the font's index in the set. */ \
  X(105, zimShowAppendTempFont, ULONG, (LOGFONTA*, double), VALUE, -1) \
  /* overlays: * Adds an overlay text in the selected overlay text colour; the arguments are */ \
  /*     those of zimShowCreateText. */ \
  /*   @param id [in] an id kept with the text (overlays are never picked). */ \
  /*   @param text [in] the string in GB18030 (code page 936 as it stands), zero-terminated, at */ \
  /*     most 511 bytes kept; null is the empty text. */ \
  /*   @param position [in] three doubles (x, y, z); null is refused. */ \
  /*   @param align [in] the alignment code as for zimShowCreateText. */ \
  /*   @param font [in] a font index of the set (zimShowAppendTempFont); a font index that */ \
  /*     names no font is refused. */ \
  /*   @param anchor [in] three doubles, the scale anchor; null takes the position. */ \
  /*   @param matrix [in] null, or 16 doubles as for zimShowCreateText; read, never written. */ \
  /*   @param type [in] 0 both ways, 1 screen text only, 2 glyph mesh only. */ \
  /*   @return the text's index in the set; -1 when nothing was added. */ \
  X(106, zimShowAppendTempText, ULONG, (const LONG&, const char* const, const double*, USHORT, ULONG, const double*, double*, USHORT), VALUE, -1) \
  /* overlays: * The length of an overlay text along its baseline. */ \
  /*   @param text [in] a text index of the set. */ \
  /*   @return its width in world units; 0 for an index beyond the count. */ \
  X(107, zimShowGetTempTextLength, LONG, (ULONG), VALUE, -1) \
  /* overlays: Draws a mesh of the data with the temporary data too, shaded in the material of */ \
  /*     zimShowSetMaterialofTempTriangles (Direct3D). */ \
  /*   @param mesh [in] the mesh's index; not checked, a mesh that does not exist draws */ \
  /*     nothing. */ \
  X(108, zimShowAppendTempMesh, void, (ULONG), NONE, 0) \
  /* overlays: Creates nothing (kept for hosts that call it). */ \
  /*   @param text [in] a text's index. */ \
  /*   @return always -1. */ \
  X(109, zimShowCopyTextToTempData, ULONG, (ULONG), VALUE, -1) \
  /* overlays: Adds grip points, the editing handles drawn over the scene as small squares. */ \
  /*   @param points [in] count triples of doubles (x, y, z), world units; null adds none. */ \
  /*   @param count [in] the number of grips. */ \
  /*   @return the index of the first grip added. */ \
  X(110, zimShowAppendGripPoints, ULONG, (double*, ULONG), VALUE, -1) \
  /* overlays: Marks the selected grip, drawn apart from the others, and clears the hovered */ \
  /*     one. */ \
  /*   @param grip [in] the grip's index; one beyond the count marks none. */ \
  X(111, zimShowSetSelectGripPoint, void, (ULONG), NONE, 0) \
  /* overlays: Marks the hovered grip, drawn with a frame round it. */ \
  /*   @param grip [in] the grip's index; one beyond the count marks none. */ \
  X(112, zimShowSetOverGripPoint, void, (ULONG), NONE, 0) \
  /* overlays: Moves a grip point. */ \
  /*   @param grip [in] the grip's index. An index at or beyond the count is ignored. */ \
  /*   @param point [in] three doubles (x, y, z), world units; null moves nothing. */ \
  X(113, zimShowModifyGripPoint, void, (ULONG, double*), NONE, 0) \
  /* overlays: Removes every grip point. */ \
  X(114, zimShowClearGripPoints, void, (), NONE, 0) \
  /* camera: The window pixel where a world point shows in the current controller's view. */ \
  /*   @param x [out] the pixel's column (0 at the left). */ \
  /*   @param y [out] the pixel's row (0 at the top, downwards). */ \
  /*   @param worldX [in] the point's x, world units. */ \
  /*   @param worldY [in] the point's y. */ \
  /*   @param worldZ [in] the point's z. */ \
  X(115, zimShowW2S, void, (LONG&, LONG&, double, double, double), NONE, 0) \
  /* camera: The world point under a window pixel, on the plane through the target facing the */ \
  /*     eye. */ \
  /*   @param worldX [out] the point's x, world units. */ \
  /*   @param worldY [out] the point's y. */ \
  /*   @param worldZ [out] the point's z. */ \
  /*   @param x [in] the pixel's column. */ \
  /*   @param y [in] the pixel's row (downwards). */ \
  X(116, zimShowS2W, void, (double&, double&, double&, LONG, LONG), NONE, 0) \
  /* files: Saves the current controller's display data (entities, dirs, render mode, display */ \
  /*     state, orders and camera) and a thumbnail of its window in a scene file. Sets the */ \
  /*     thread's last error: 0 on success, the reason on failure, when the earlier file stays */ \
  /*     as it was. */ \
  /*   @param path [in] the file's name, used as it is (no shell or pattern sees it); the file */ \
  /*     is written beside it and renamed over it when complete. A controller that holds no */ \
  /*     data deletes the file instead. Null or empty saves nothing. */ \
  X(117, zimShowSave, void, (const char*), NONE, 0) \
  /* files: Opens a scene file into the current controller, replacing its display data, dirs, */ \
  /*     render mode, display state, orders and camera, and redraws. A missing file, or one */ \
  /*     that is not a scene (too short for the thumbnail and version, or of an unknown */ \
  /*     version), changes nothing; a truncated scene loads what it holds. Sets the thread's */ \
  /*     last error: 0 on success, the reason on failure. */ \
  /*   @param path [in] the file's name, used as it is; null opens nothing. */ \
  X(118, zimShowOpen, void, (const char*), NONE, 0) \
  /* files: Reads the thumbnail of a scene file: the 256 x 256 picture of the window stored by */ \
  /*     zimShowSave. Sets the thread's last error: 0 on success, the reason on failure, when */ \
  /*     the buffer stays as it was. */ \
  /*   @param path [in] a name whose part before its last '.' with .kx added names the scene */ \
  /*     file (drawing.dwg reads drawing.kx); a path without '.' or null reads nothing. */ \
  /*   @param pixels [out] 262,144 bytes: 256 rows top first, 4 bytes a pixel (blue, green, */ \
  /*     red, 0); the picture keeps the window's aspect, centred, the rest zero. Null reads */ \
  /*     nothing. */ \
  X(119, zimShowGetThumbnails, void, (const char*, unsigned char*), NONE, 0) \
  /* output: Sets how many frame surfaces the Direct3D renderer keeps for */ \
  /*     zimShowTranceRecoderFrameSurface (the other renderers keep none). */ \
  /*   @param count [in] the number of surfaces. */ \
  X(120, zimShowSetCountofFrameSurfaces, void, (ULONG), NONE, 0) \
  /* output: Releases every recorded frame surface. */ \
  X(121, zimShowClearFrameSurfaces, void, (), NONE, 0) \
  /* output: Draws the scene into the Direct3D trace surface, which */ \
  /*     zimShowTranceRecoderFrameSurface starts its frames from. */ \
  X(122, zimShowSaveFrameBackSurface, void, (), NONE, 0) \
  /* output: Draws the scene and records it as a frame surface (Direct3D only), to be shown */ \
  /*     again by zimShowRenderFrameSurface. */ \
  /*   @param index [in] the surface, below the count of zimShowSetCountofFrameSurfaces. */ \
  X(123, zimShowTranceRecoderFrameSurface, void, (ULONG), NONE, 0) \
  /* output: Shows a recorded frame surface in the window; the next paint leaves it on screen. */ \
  /*   @param index [in] the surface recorded by zimShowTranceRecoderFrameSurface. */ \
  /*   @return 1 when it was shown, 0 when the surface holds no frame. */ \
  X(124, zimShowRenderFrameSurface, int, (ULONG), VALUE, 0) \
  /* settings: Draws lines with their pen's line weight (for every window; off at start); see */ \
  /*     zimShowCreatePen. */ \
  /*   @param show [in] non-zero on, 0 off. */ \
  X(125, zimShowShowLineWidth, void, (int), PROCESS, 0) \
  /* settings: Whether lines are drawn with their line weight. */ \
  /*   @return the value last set (0 at start). */ \
  X(126, zimShowIsShowLineWidth, int, (), PROCESS, 0) \
  /* settings: Sets the factor of line weights drawn with zimShowShowLineWidth on (for every */ \
  /*     window; 1 at start). */ \
  /*   @param scale [in] the factor. */ \
  X(127, zimShowSetShowScaleofLineWidth, void, (SHORT), PROCESS, 0) \
  /* settings: The factor of line weights. */ \
  /*   @return the value last set (1 at start). */ \
  X(128, zimShowGetShowScaleofLineWidth, SHORT, (), PROCESS, 0) \
  /* settings: Draws point squares at their shape's size in world units, growing with the view */ \
  /*     (for every window; off at start); see zimShowCreatePointShape. */ \
  /*   @param show [in] non-zero on, 0 off. */ \
  X(129, zimShowShowPointSize, void, (int), PROCESS, 0) \
  /* settings: Whether point squares are scaled with the view. */ \
  /*   @return the value last set (0 at start). */ \
  X(130, zimShowIsShowPointSize, int, (), PROCESS, 0) \
  /* settings: Sets the factor of point sizes scaled with the view (for every window; 1 at */ \
  /*     start). */ \
  /*   @param scale [in] the factor. */ \
  X(131, zimShowSetShowScaleofPointSize, void, (SHORT), PROCESS, 0) \
  /* settings: The factor of point sizes. */ \
  /*   @return the value last set (1 at start). */ \
  X(132, zimShowGetShowScaleofPointSize, SHORT, (), PROCESS, 0) \
  /* settings: Sets the hide-invisible flag read when meshes are drawn (for every window; off */ \
  /*     at start). */ \
  /*   @param hide [in] non-zero on, 0 off. */ \
  X(133, zimShowHideInVisible, void, (int), PROCESS, 0) \
  /* picking: Sets the pick mode and draws the pick image again (the window is not repainted). */ \
  /*   @param mode [in] 1 picks only meshes, by their faces even in wire frame; 0 picks every */ \
  /*     entity as drawn. The mode stays until it is set again. */ \
  X(134, zimShowUpdatePickSurface, void, (USHORT), NONE, 0) \
  /* output: Hands over the printer page (for every window): the page the next */ \
  /*     zimShowSetRender(2) draws. */ \
  /*   @param printer [in] the printer device context (zimHostCreatePrinterDC makes a page); */ \
  /*     the host keeps and deletes it, and calls zimShowSetPrintInfo(null, null, 0, 0) before */ \
  /*     it does. */ \
  /*   @param window [in] the window printed from; stored. */ \
  /*   @param value [in] stored; 0 as a rule. */ \
  /*   @param colorSwitch [in] non-zero prints screen pens and point squares black and leaves */ \
  /*     line pens and text colours at the page's own (black); 0 prints colours as described */ \
  /*     under Output and print. */ \
  X(135, zimShowSetPrintInfo, void, (HDC, HWND, int, int), PROCESS, 0) \
  /* output: Kept for hosts that call it. */ \
  /*   @return always null. */ \
  X(136, zimShowGetSurfaceHDC, HDC, (), VALUE, 0) \
  /* output: Sets the print scale, the scale the page is drawn at, and re-maps both rectangles */ \
  /*     of zimShowSetPrintArea to it, so that they cover the same part of the world. Before or */ \
  /*     after zimShowSetRender(2) alike; the camera keeps the print scale until the host */ \
  /*     leaves printing, when the window's own scale comes back. */ \
  /*   @param scale [in] pixels of the page per world unit: for a page k times the window's */ \
  /*     size, k x the window's scale. */ \
  /*   @return the scale in force before; 0.0 without a controller. */ \
  X(137, zimShowSetPrintViewScale, double, (double), VALUE, 0) \
  /* output: Sets the two rectangles of the print area (for every window), in window pixels at */ \
  /*     the scale in force: set them before zimShowSetPrintViewScale, which re-maps them to */ \
  /*     the print scale. */ \
  /*   @param first [in] its left and bottom edges give the print offset: the page's pixel (0, */ \
  /*     0) shows the window's pixel (left, bottom), so that CRect(0, 0, 0, 0) prints the view */ \
  /*     from its top-left corner. */ \
  /*   @param second [in] the area printed; it is kept and re-mapped with the print scale, and */ \
  /*     nothing is clipped to it: the page shows what lands on it. */ \
  X(138, zimShowSetPrintArea, void, (CRect, CRect), PROCESS, 0) \
  /* settings: Sets the text scale (for every window; 1 at start): texts are drawn that many */ \
  /*     times their height, each about its anchor; the current controller lays its texts out */ \
  /*     again. */ \
  /*   @param scale [in] the factor, 1.0 for the fonts' own heights. */ \
  X(139, zimShowSetTextScale, void, (float), PROCESS, 0) \
  /* output: Copies the pixels of the current renderer's saved frame, the scene as the window */ \
  /*     shows it. */ \
  /*   @param pixels [out] a buffer of the size a call with null returns; null asks for the */ \
  /*     size. */ \
  /*   @param size [out] with a null buffer the bits per pixel (32); otherwise the bytes per */ \
  /*     row. */ \
  /*   @return with a null buffer the bytes needed; otherwise the number of rows copied; 0 */ \
  /*     without a saved frame. */ \
  X(140, zimShowGetDrawSurfaceData, int, (unsigned char*, int&), VALUE, 0) \
  /* output: Draws the scene at another size, copies the picture into a buffer and restores the */ \
  /*     view and the window's picture. */ \
  /*   @param pixels [out] width x height x 4 bytes: rows top first, blue, green, red, 0 per */ \
  /*     pixel; null draws only. */ \
  /*   @param width [in] the picture's width in pixels. */ \
  /*   @param height [in] its height in pixels. */ \
  /*   @return 0 when a picture was made; 1 without a controller or renderer. */ \
  X(141, zimShowGetBitmap, LONG, (unsigned char*, int, int), VALUE, 1) \
  /* settings: Sets the colour model (for every window): monochrome draws every entity black, */ \
  /*     or white on a black background, and black on paper. */ \
  /*   @param model [in] non-zero monochrome, 0 colours. */ \
  X(142, zimShowSetColorModel, void, (USHORT), PROCESS, 0) \
  /* settings: The colour model. */ \
  /*   @return 1 monochrome, 0 colours. */ \
  X(143, zimShowcolorModel, USHORT, (), PROCESS, 0) \
  /* texts: Sets how finely Direct3D makes the glyph meshes of texts, and makes them again. */ \
  /*   @param precision [in] 1 coarse to 100 fine (the default); values outside are brought */ \
  /*     within; 0 makes no glyph meshes. */ \
  X(144, zimShowSetPrecisionofD3DText, void, (SHORT), NONE, 0) \
  /* drawing: Sets the order in which the current controller draws its four containers. */ \
  /*   @param order [in] four ints, container indices: 0 meshes, 1 polylines, 2 texts, 3 points */ \
  /*     (the default is 1, 0, 2, 3); a value outside 0-3 draws nothing in its place. Null */ \
  /*     changes nothing. */ \
  X(145, zimShowSetShowOrder, void, (int*), NONE, 0) \
  /* drawing: The order in which the current controller draws its four containers. */ \
  /*   @return a pointer to its four ints (see zimShowSetShowOrder), valid while the controller */ \
  /*     lives. */ \
  X(146, zimShowGetShowOrder, int*, (), VALUE, 0) \
  /* drawing: Sets the order in which the current controller draws its four containers into the */ \
  /*     pick image: where entities overlap, the one drawn last is picked. */ \
  /*   @param order [in] four ints, container indices as for zimShowSetShowOrder. Null changes */ \
  /*     nothing. */ \
  X(147, zimShowSetSelectOrder, void, (int*), NONE, 0) \
  /* drawing: The order in which the current controller draws its containers into the pick */ \
  /*     image. */ \
  /*   @return a pointer to its four ints, valid while the controller lives. */ \
  X(148, zimShowGetSelectOrder, int*, (), VALUE, 0) \
  /* controllers: The multisample type of the current controller's Direct3D device. */ \
  /*   @return 0 for none, else the samples per pixel (up to 16); 0 for a controller without a */ \
  /*     device. Without a controller: the type last set or last destroyed with a device (0 at */ \
  /*     start). */ \
  X(149, zimShowd3dMultiSampleType, ULONG, (), PROCESS, 0) \
  /* controllers: The highest multisample type the current controller's device makes. */ \
  /*   @return 0 (none), 1, 2, 4, 8 or 16; 0 without a device. */ \
  X(150, zimShowmaxd3dMultiSampleType, ULONG, (), VALUE, 0) \
  /* controllers: Sets the multisample type of the current controller's Direct3D device: makes */ \
  /*     the device again with it and redraws. A type the device does not make is refused and */ \
  /*     nothing changes; without a controller the type is kept for later devices. */ \
  /*   @param type [in] 0 for none, or the number of samples (2 to 16); a type above */ \
  /*     zimShowmaxd3dMultiSampleType means none. */ \
  X(151, zimShowSetd3dMultiSampleType, void, (ULONG), PROCESS, 0) \
  /* camera: Places the UCS indicator of the current renderer. */ \
  /*   @param matrix [in] the placement of the indicator's axes in the world: 16 doubles, a 4 x */ \
  /*     4 matrix in row order for row vectors (x, y, z, 1): the translation is m[12], m[13], */ \
  /*     m[14]; the fourth column is not used; null changes nothing. */ \
  X(152, zimShowSetUCSAxis, void, (double*), NONE, 0) \
  /* camera: Shows or hides the UCS indicator of the current renderer. */ \
  /*   @param show [in] non-zero shows, 0 hides. */ \
  X(153, zimShowShowUCSAxis, void, (int), NONE, 0) \
  /* camera: Whether the current renderer shows the UCS indicator. */ \
  /*   @return 1 shown, 0 hidden. */ \
  X(154, zimShowIsShowUCSAxis, int, (), VALUE, 0)
// clang-format on

#define ZIM_OPERATION_COUNT 154
