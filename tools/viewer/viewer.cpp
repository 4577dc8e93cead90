/*
 * Shows a drawing or scene in an SDL window and turns mouse and keyboard events into calls on the
 * display library. The library renders into a hidden host window. Its pixels are copied to the SDL
 * surface after a step, with the status bar, pen list and help painted on top. Start sets
 * everything up in a fixed order, loads the input and then stays in Loop until the user quits.
 * Camera changes, picks, measurements and moves run as steps through Frame, which times them and
 * shows the result. The free functions at the end check for a display, parse a background colour
 * and start the viewer.
 */
#include "tools/viewer/viewer.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ZimGlobals.h"
#include "platform/gdi/gdihost.h"
#include "platform/win/winhost.h"
#include "tools/common/camera.h"
#include "tools/common/progress.h"
#include "tools/common/renderer.h"
#include "tools/common/window.h"
#include "tools/dxf/import.h"
#include "tools/png.h"
#include "tools/viewer/sdl.h"

namespace view {

namespace {

using Clock = std::chrono::steady_clock;

// The limit is inclusive: a pointer 3 pixels from the press still clicks, and one 4 pixels away on
// either axis drags.
constexpr int kClickSlop = 3;  // pixels a click may move and stay a click
constexpr int kSnap = 8;       // pixels within which a measured point takes a vertex
constexpr int kStatusHeight = 20;
constexpr int kRowHeight = 18;  // of the help and the pen list
constexpr USHORT kHighlight[3] = {255, 170, 0};
constexpr USHORT kMeasure[3] = {90, 230, 255};

// The help panel splits this text at its newlines and KeysHelp returns it whole, so the line
// breaks here set the panel's rows and its width.
const char kKeys[] =
    "Mouse: wheel zooms about the cursor, middle drag pans, right drag orbits,\n"
    "  double middle click fits; left click picks (Ctrl: adds or removes), left drag\n"
    "  selects what lies inside (to the right) or what it crosses (to the left),\n"
    "  Shift + left drag moves the selection.\n"
    "Keys: F fit   1-6 top, bottom, front, back, left, right   7 iso   U or Backspace\n"
    "  previous view   W wire frame   S shaded   G GDI   D Direct3D   L pen list (click a\n"
    "  pen to show or hide it)   M measure between two clicked points   P picture and\n"
    "  printed page   Esc clear   H, ? or F1 this help   Q or Ctrl+Q quit\n";

std::string BaseName(const std::string& path) {
  if (path == "-") return "standard input";
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Takes up to two numbers; a format with one conversion ignores the second. Text beyond 95
// characters is cut off.
std::string Format(const char* format, double a, double b = 0) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// Host (x, y, z) points of a polyline as it is drawn: a circle (type 1)
// starts with its centre, a closed one (0x10) returns to its start.
std::vector<Vec3> PolylinePoints(ULONG polyline) {
  void* v = nullptr;
  ULONG n = zimShowGetVertexsofLine(polyline, v);
  std::vector<Vec3> points;
  const float* f = static_cast<const float*>(v);
  const USHORT type = zimShowGetPolylineType(polyline);
  // A circle of 5 vertices gives points 1 to 4, since vertex 0 is its centre. A null buffer gives
  // no points.
  for (ULONG i = type == 1 ? 1 : 0; i < n && f != nullptr; ++i) points.push_back(ToHost(f + 3 * i));
  if ((type & 0x10) != 0 && !points.empty()) points.push_back(points.front());
  return points;
}

// The edges of a mesh as point pairs: its wires, or where it has none the
// outline of its triangles (the edges only one triangle has).
std::vector<Vec3> MeshEdges(ULONG mesh) {
  std::vector<Vec3> pairs;
  // The wire and triangle indices both count vertices in this one buffer, three floats to a
  // vertex.
  const float* all = static_cast<const float*>(zimShowGetVertexBufofMesh());
  if (all == nullptr) return pairs;
  void* w = nullptr;
  ULONG wires = zimShowGetWiresofMesh(mesh, w);
  const ULONG* index = static_cast<const ULONG*>(w);
  // The count is of indices, not of edges, so two make one edge and an odd last one is left out.
  if (wires >= 2 && index != nullptr) {
    for (ULONG i = 0; i + 1 < wires; i += 2) {
      pairs.push_back(ToHost(all + 3 * index[i]));
      pairs.push_back(ToHost(all + 3 * index[i + 1]));
    }
    return pairs;
  }
  void* t = nullptr;
  ULONG triangles = zimShowGetTriangleIndexsofMesh(mesh, t);
  index = static_cast<const ULONG*>(t);
  if (index == nullptr) return pairs;
  std::map<std::pair<ULONG, ULONG>, int> edges;
  for (ULONG i = 0; i + 2 < triangles; i += 3) {
    for (int k = 0; k < 3; ++k) {
      ULONG a = index[i + k], b = index[i + (k + 1) % 3];
      // The smaller index goes first, so that neighbours running along an edge in opposite
      // directions count the same entry. Triangles 0,1,2 and 0,2,3 count edge (0,2) twice and the
      // four outer edges once, which leaves the outline of the square.
      ++edges[{std::min(a, b), std::max(a, b)}];
    }
  }
  for (const auto& [edge, count] : edges) {
    if (count != 1) continue;
    pairs.push_back(ToHost(all + 3 * edge.first));
    pairs.push_back(ToHost(all + 3 * edge.second));
  }
  return pairs;
}

// The box of a text as a closed outline.
std::vector<Vec3> TextOutline(ULONG text) {
  Vec3 c[4];
  // An empty result is fine for the caller: ThickPolyline draws nothing for fewer than two points.
  if (!TextCorners(text, c)) return {};
  return {c[0], c[1], c[2], c[3], c[0]};
}

std::string FontFile() {
  std::string file;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
  if (pattern == nullptr) return file;
  // Fontconfig wants both substitutions made on a pattern before it is matched. The match is the
  // closest installed font, so the file may be of another family.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
      // The path belongs to the match, so it is copied before the match is destroyed.
      file = reinterpret_cast<const char*>(path);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

// One viewer window from start to end. It owns the SDL objects and the library's host window;
// `hwnd_` is borrowed from `window_`. A Start that fails halfway leaves its work as it is, and the
// destructor releases what exists.
class Viewer {
 public:
  explicit Viewer(const ViewerOptions& o) : o_(o), width_(o.width), height_(o.height) {}
  ~Viewer() {
    // The host window goes first, while SDL is still up; left to the member's own destruction it
    // would outlive SDL_Quit.
    window_.reset();
    // Null when Start failed before the libraries were opened; there is then nothing of SDL to
    // release.
    if (api_ == nullptr) return;
    // A font has to be closed before TTF_Quit. TTF_WasInit is asked because the viewer also runs
    // when TTF_Init failed.
    if (font_ != nullptr) api_->TTF_CloseFont(font_);
    if (api_->TTF_WasInit() != 0) api_->TTF_Quit();
    if (sdl_ != nullptr) api_->SDL_DestroyWindow(sdl_);
    api_->SDL_Quit();
  }

  bool Run(std::string& error) {
    bool ok = Start();
    error = error_;
    return ok;
  }

 private:
  // ---- start ----
  bool Start() {
    // The order matters: SDL before the host window, the input before the SDL window, and the
    // camera last, when the scene's extent is known. True comes back after the event loop has
    // ended, not when the window opens.
    if (!HaveDisplay(error_)) return false;
    api_ = OpenSdl(error_);
    if (api_ == nullptr) return false;
    if (api_->SDL_Init(SDL_INIT_VIDEO) != 0) {
      error_ = std::string("no window can be opened: ") + api_->SDL_GetError();
      return false;
    }
    // The frames come from the library as pixels. On X11 the window's own
    // framebuffer takes them without an OpenGL renderer, for which SDL would
    // make the window anew; elsewhere (Wayland) SDL's framebuffer goes
    // through a renderer of its own.
    const char* driver = api_->SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::string(driver) == "x11") {
      api_->SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // A missing font does not stop the start. Text then draws nothing and TextWidth falls back to
    // an estimate.
    if (api_->TTF_Init() == 0) {
      const std::string file = FontFile();
      if (!file.empty()) font_ = api_->TTF_OpenFont(file.c_str(), 13);
    }
    window_ = std::make_unique<tools::HostWindow>(width_, height_);
    if (!window_->ok()) {
      error_ = "the display library could not start";
      return false;
    }
    hwnd_ = window_->hwnd();
    const dxf::Rgb& b = o_.background;
    zimShowSetColorofBackground(0, b.r, b.g, b.b);
    // Loading before SDL_CreateWindow means that an unreadable input ends with a message and no
    // window flashes up.
    if (!Load()) return false;
    sdl_ = api_->SDL_CreateWindow(Title().c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  width_, height_, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (sdl_ == nullptr) {
      error_ = std::string("no window can be opened: ") + api_->SDL_GetError();
      return false;
    }
    // A negative state in the options keeps the default of `state_`, which is 1, shaded.
    if (o_.state >= 0) state_ = static_cast<USHORT>(o_.state);
    // Any renderer other than GDI becomes Direct3D. This call also hands `state_` to the library
    // for the first time.
    SetRender(o_.renderer == ZIM_RENDER_GDI ? ZIM_RENDER_GDI : ZIM_RENDER_DIRECT3D);
    // Everything in view, from the side asked for or the scene's own.
    camera_ = CurrentCamera();
    SetCamera(NamedView(o_.view.empty() ? "fit" : o_.view, width_, height_, camera_), 0);
    // The SetCamera above remembered the camera from before the first fit; without this, U would
    // go back to it.
    history_.clear();
    std::printf("ready\n");
    // Standard output to a pipe is buffered in blocks, so a program waiting for this line would
    // not see it without the flush.
    std::fflush(stdout);
    Loop();
    return true;
  }

  bool Load() {
    if (o_.input.drawing) {
      dxf::Drawing drawing;
      std::string error;
      tools::Progress progress("vorerar view");
      if (!dxf::ReadDxfText(o_.input.bytes, drawing, error,
                            progress.Reporter("reading " + BaseName(o_.input.name)))) {
        error_ = tools::DisplayName(o_.input.name) + ": " + error;
        return false;
      }
      drawing.folder = dxf::DrawingFolder(o_.input.name);
      dxf::ImportOptions options;
      options.background = o_.background;
      options.highlight = dxf::Rgb{kHighlight[0], kHighlight[1], kHighlight[2]};
      dxf::DrawInto(drawing, options);
      // Lets EntitiesOf read container and handle out of an id when no host is given.
      imported_ = true;
      zimShowPresent();
      return true;
    }
    zimShowOpen(o_.scenePath.c_str());
    // Both tests have to agree before the file is refused: a scene with vertices is accepted
    // whatever zimShowDirEmpty says.
    if (zimShowDirEmpty() != 0 && SceneExtent().Empty()) {
      error_ = tools::DisplayName(o_.input.name) + ": not a scene file";
      return false;
    }
    zimShowPresent();
    return true;
  }

  // ---- frames ----
  // Shows what the library last put on its window, and the viewer's own
  // panels over it.
  void Show() {
    int w = 0, h = 0, pitch = 0;
    const std::uint32_t* px = zimHostWindowPixels(hwnd_, &w, &h, &pitch);
    // Asked for anew at each frame, because SDL invalidates the surface when the window changes
    // size.
    SDL_Surface* target = api_->SDL_GetWindowSurface(sdl_);
    if (px == nullptr || target == nullptr) return;
    // The surface wraps the library's pixels without copying them, so freeing it leaves them
    // alone. The const_cast holds because the blit just reads from it.
    SDL_Surface* source = api_->SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(px), w, h, 32, pitch, SDL_PIXELFORMAT_RGB888);
    if (source != nullptr) {
      api_->SDL_UpperBlit(source, nullptr, target, nullptr);
      api_->SDL_FreeSurface(source);
    }
    // Comes after the blit, which would otherwise paint over the panels.
    DrawPanels(target);
    api_->SDL_UpdateWindowSurface(sdl_);
    api_->SDL_SetWindowTitle(sdl_, Title().c_str());
  }
  // Runs one library step and shows its frame, timing the step.
  template <typename Step>
  void Frame(Step step) {
    auto start = Clock::now();
    step();
    // Taken before Show, so the milliseconds in the title and status bar cover the library step
    // and not the copy or the panels.
    frameMs_ = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    Show();
  }
  void Redraw() {
    Frame([&] {
      zimShowPresent();
      zimShowRendering(hwnd_);
    });
  }
  // A new view; `interactive` while a drag goes on. A finished change is
  // remembered for U.
  void SetCamera(const Camera& c, int interactive) {
    // Must run before `camera_` is overwritten, as it saves the view being left. Drag frames are
    // skipped, both through `interactive` and through `dragging_`.
    if (interactive == 0 && !dragging_) history_.push_back(camera_);
    if (history_.size() > 100) history_.erase(history_.begin());
    camera_ = c;
    Frame([&] {
      ApplyCamera(c, interactive);
      // Highlight lines are offset by one pixel in world units, so a new scale or direction needs
      // them rebuilt. During a drag the old ones stay, which saves the work on each motion.
      if (interactive == 0) BuildHighlights();
      zimShowRendering(hwnd_);
    });
  }
  void PreviousView() {
    if (history_.empty()) return;
    Camera c = history_.back();
    // The view being left is not saved, so repeated calls walk further back and there is no way
    // forward again.
    history_.pop_back();
    // The saved view may date from before a resize; the window's present size replaces the one it
    // was stored with.
    c.width = width_;
    c.height = height_;
    camera_ = c;
    Frame([&] {
      ApplyCamera(c, 0);
      BuildHighlights();
      zimShowRendering(hwnd_);
    });
  }
  void Fit() { SetCamera(NamedView("fit", width_, height_, camera_), 0); }
  void SetRender(int mode) {
    std::string error;
    Frame([&] {
      // A refused renderer is reported on stderr and the step goes on, so the window still gets a
      // frame with whichever renderer is current.
      if (!tools::UseRenderer(mode, error))
        std::fprintf(stderr, "vorerar view: %s\n", error.c_str());
      zimShowSetState(state_);
      BuildHighlights();
      zimShowRendering(hwnd_);
    });
  }
  void SetState(USHORT s) {
    state_ = s;
    Frame([&] {
      zimShowSetState(s);
      zimShowRendering(hwnd_);
    });
  }

  std::string RendererName() const {
    // Asks the library rather than recalling the request, so after a refused switch the title
    // names the renderer really in use.
    return tools::RendererTitle(zimShowGetCurRender()) +
           (state_ == 1 ? ", shaded" : ", wire frame");
  }
  std::string Title() const {
    std::string t = "vorerar view - " + BaseName(o_.input.name) + " - " + RendererName();
    t += Format(" - %.1f ms", frameMs_);
    t += " - picked:";
    if (selection_.empty()) t += " none";
    int shown = 0;
    for (LONG id : selection_) {
      // With 15 entities picked, the title lists 12 ids, then " ..." and " (15)".
      if (++shown > 12) {
        t += " ...";
        break;
      }
      t += " " + std::to_string(id);
    }
    if (selection_.size() > 1) t += " (" + std::to_string(selection_.size()) + ")";
    return t;
  }

  // ---- panels ----
  int TextWidth(const std::string& s) const {
    int w = 0, h = 0;
    // Without a font, or when measuring fails, a width of 7 pixels per byte is assumed.
    if (font_ == nullptr || api_->TTF_SizeUTF8(font_, s.c_str(), &w, &h) != 0)
      return 7 * int(s.size());
    return w;
  }
  void Text(SDL_Surface* target, const std::string& s, int x, int y, SDL_Color color) {
    if (font_ == nullptr || s.empty()) return;
    SDL_Surface* text = api_->TTF_RenderUTF8_Blended(font_, s.c_str(), color);
    if (text == nullptr) return;
    SDL_Rect at{x, y, text->w, text->h};
    api_->SDL_UpperBlit(text, nullptr, target, &at);
    api_->SDL_FreeSurface(text);
  }
  void Box(SDL_Surface* target, SDL_Rect r, std::uint8_t shade) {
    // Blue is 8 above red and green: shade 24 gives 24, 24, 32. A shade above 247 would overflow
    // the byte SDL_MapRGB takes.
    api_->SDL_FillRect(target, &r, api_->SDL_MapRGB(target->format, shade, shade, shade + 8));
  }
  std::string StatusText() const {
    std::string s = "x " + Format("%.6g", cursor_.x) + "  y " + Format("%.6g", cursor_.y) + "  z " +
                    Format("%.6g", cursor_.z);
    s += "  |  under cursor: " + (hover_ >= 0 ? std::to_string(hover_) : std::string("nothing"));
    s += "  |  " + RendererName() + Format(", %.1f ms", frameMs_);
    s += "  |  " + std::to_string(selection_.size()) + " selected";
    // A running measurement hides the last distance. Negative means no distance, so a measured 0
    // is still shown.
    if (measuring_) {
      s += "  |  measure: click " + std::string(measureFrom_ ? "the second point" : "a point");
    } else if (distance_ >= 0) {
      s += "  |  distance " + Format("%.6g", distance_);
    }
    s += "  |  H help";
    return s;
  }
  void DrawPanels(SDL_Surface* target) {
    const SDL_Color light{230, 232, 236, 255}, dim{150, 155, 165, 255};
    // The bar covers the bottom 20 pixel rows of the scene; the library's frame is not made
    // smaller for it.
    Box(target, SDL_Rect{0, height_ - kStatusHeight, width_, kStatusHeight}, 24);
    Text(target, StatusText(), 6, height_ - kStatusHeight + 3, light);
    if (showPens_) {
      const int w = 150;
      // One row for the heading, one per pen and 8 pixels of margin: 3 pens give 18 * 4 + 8 = 80
      // pixels. PenRowAt repeats these positions in its own numbers, so the two have to change
      // together.
      Box(target, SDL_Rect{8, 8, w, kRowHeight * (1 + int(pens_)) + 8}, 40);
      Text(target, "pens (click to show or hide)", 14, 12, dim);
      for (unsigned long p = 0; p < pens_; ++p) {
        const bool hidden = hiddenPens_.count(p) != 0;
        const std::string row = "pen " + std::to_string(p) + (p == 0 ? " (highlight)" : "") +
                                (hidden ? "  hidden" : "  shown");
        Text(target, row, 14, 12 + kRowHeight * int(p + 1), hidden ? dim : light);
      }
    }
    if (showHelp_) {
      std::vector<std::string> lines;
      std::istringstream in(kKeys);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      int w = 0;
      for (const std::string& l : lines) w = std::max(w, TextWidth(l));
      const int h = kRowHeight * int(lines.size()) + 12;
      // Clamped at 0, so in a window smaller than the help its first lines and their beginnings
      // stay visible.
      const SDL_Rect r{std::max(0, (width_ - w) / 2 - 10), std::max(0, (height_ - h) / 2), w + 20,
                       h};
      Box(target, r, 16);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        Text(target, lines[i], r.x + 10, r.y + 6 + kRowHeight * int(i), light);
      }
    }
  }
  // The pen a click on the pen list names, or -1.
  long PenRowAt(int x, int y) const {
    // 8 and 158 are the left and right edges of the list that DrawPanels paints.
    if (!showPens_ || x < 8 || x > 158) return -1;
    // For y = 50, (50 - 12) / 18 is 2, less the heading row gives pen 1, whose text starts at y =
    // 48. A click on the heading itself gives -1.
    const long row = (y - 12) / kRowHeight - 1;
    return y >= 12 && row >= 0 && row < long(pens_) ? row : -1;
  }
  void TogglePen(unsigned long pen) {
    // `hiddenPens_` is the viewer's own record, not read back from the library; a pen absent from
    // it counts as shown.
    const bool hide = hiddenPens_.count(pen) == 0;
    if (hide) {
      hiddenPens_.insert(pen);
    } else {
      hiddenPens_.erase(pen);
    }
    // The dir of that pen alone, shown (1) or hidden (0).
    zimShowShowDir(0, 0xFFFFFFFFu, pen, 0xFFFFFFFFu, hide ? 0 : 1);
    std::printf("pen %lu %s\n", pen, hide ? "hidden" : "shown");
    std::fflush(stdout);
    Redraw();
  }

  // ---- selection: highlighted as short-life data ----
  std::vector<EntityRef> EntitiesOf(const std::set<LONG>& ids) const {
    std::vector<LONG> list(ids.begin(), ids.end());
    // The host's answer goes first when there is one. Without it, ids can be taken apart just for
    // an imported drawing; for a scene file the list stays empty, and picked ids are then shown
    // but neither highlighted nor moved.
    if (o_.host != nullptr) return o_.host->Entities(window_->controller(), list);
    std::vector<EntityRef> found;
    if (!imported_) return found;
    for (LONG id : list) found.push_back({id, dxf::IdContainer(id), dxf::IdHandle(id)});
    return found;
  }
  // One world unit per pixel along the view's right and up.
  Vec3 PixelRight() const {
    // Up crossed with the direction to the eye points right: for up (0, 1, 0) and the eye on +z
    // that is (1, 0, 0). At a scale of 4 pixels per unit the result is 0.25 long.
    return dxf::Normalized(dxf::Cross(camera_.up, dxf::Normalized(camera_.eye - camera_.target))) *
           (1 / camera_.scale);
  }
  Vec3 PixelUp() const { return dxf::Normalized(camera_.up) * (1 / camera_.scale); }
  // A polyline three pixels wide: itself and copies a pixel beside it, all
  // a little nearer the eye than the entity, so that its own pixels do not
  // hide the highlight's middle.
  void ThickPolyline(const std::vector<Vec3>& points) {
    if (points.size() < 2) return;
    const Vec3 r = PixelRight(), u = PixelUp();
    // The shift is a ten-thousandth of the far plane's distance: 4 units for 40000. The floor of 1
    // keeps it from becoming zero or turning away from the eye.
    const Vec3 near = dxf::Normalized(camera_.eye - camera_.target) *
                      (1e-4 * static_cast<double>(std::max(camera_.farPlane, 1L)));
    // The copies go to all four sides because a sideways shift alone would leave a horizontal line
    // one pixel thin.
    for (Vec3 side : {Vec3{0, 0, 0}, r, r * -1, u, u * -1}) {
      const Vec3 shift = side + near;
      std::vector<double> xyz;
      for (Vec3 p : points) xyz.insert(xyz.end(), {p.x + shift.x, p.y + shift.y, p.z + shift.z});
      zimShowAppendTempPolylines(xyz.data(), static_cast<int>(points.size()), 0);
    }
  }
  // Replaces the highlights from `selected_` and the entities' present vertices. It renders
  // nothing itself, so callers run it inside a Frame step ahead of zimShowRendering.
  void BuildHighlights() {
    zimShowClearShortLifeData();
    // DragMove sets a matrix for this data; it is taken back here because the new lines are built
    // where the entities now stand.
    zimShowShortLifeDataTransFormby(nullptr);
    if (selected_.empty()) return;
    zimShowBeginCreateShortLifeData();
    USHORT color[3] = {kHighlight[0], kHighlight[1], kHighlight[2]};
    zimShowSetTempPen(0, 0, nullptr, 0, 1, 100, color, 0);
    zimShowSetTempPointShape(900, color);
    for (const EntityRef& e : selected_) {
      switch (e.container) {
        case 0: {
          const std::vector<Vec3> pairs = MeshEdges(e.index);
          // Mesh edges come as separate pairs, so each becomes five short polylines; a mesh with
          // many edges makes a selection costly.
          for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
            ThickPolyline({pairs[i], pairs[i + 1]});
          }
          break;
        }
        case 1:
          ThickPolyline(PolylinePoints(e.index));
          break;
        case 2:
          ThickPolyline(TextOutline(e.index));
          break;
        // Any container other than 0, 1 and 2 is treated as a point.
        default: {
          void* v = nullptr;
          zimShowGetVertexsofPoint(e.index, v);
          if (v != nullptr) {
            const Vec3 p = ToHost(static_cast<const float*>(v));
            double xyz[3] = {p.x, p.y, p.z};
            zimShowAppendTempPoints(xyz, 1);
          }
          break;
        }
      }
    }
    zimShowEndCreateShortLifeData();
  }
  void Select(std::set<LONG> ids) {
    // Both members are set here and nowhere else, so the ids and the entities they stand for stay
    // in step.
    selection_ = std::move(ids);
    selected_ = EntitiesOf(selection_);
    std::printf("selected %zu:", selection_.size());
    for (LONG id : selection_) std::printf(" %d", id);
    std::printf("\n");
    std::fflush(stdout);
    Frame([&] {
      BuildHighlights();
      zimShowRendering(hwnd_);
    });
  }
  void Pick(int x, int y, bool add) {
    LONG id = zimShowPick(x, y);
    // Without Ctrl the pick starts from an empty set, so a click on nothing clears the selection.
    // With Ctrl, a miss keeps it and a click on a picked entity takes that one out.
    std::set<LONG> ids = add ? selection_ : std::set<LONG>{};
    if (id >= 0) {
      if (add && ids.count(id) != 0) {
        ids.erase(id);
      } else {
        ids.insert(id);
      }
    }
    Select(std::move(ids));
  }
  // A band from the press to the mouse: left to right selects what lies
  // inside it, right to left what it crosses.
  void SelectBand(int x0, int y0, int x1, int y1) {
    int top = std::min(y0, y1), height = std::abs(y1 - y0) + 1;
    LONG* ids = nullptr;
    // The sign of the width tells the library which way the band went, so x is not sorted as y is.
    // From (100, 80) to (60, 50) the call gets top 50, height 31 and width -41. A band straight up
    // or down counts as rightward, as in DrawBand.
    LONG n = x1 >= x0 ? zimShowRectPick(ids, x0, top, x1 - x0, height)
                      : zimShowRectPick(ids, x0, top, x1 - x0 - 1, height);
    std::set<LONG> picked;
    // The set drops an id that is reported more than once.
    for (LONG i = 0; i < n && ids != nullptr; ++i) picked.insert(ids[i]);
    Select(std::move(picked));
  }
  Vec3 World(int x, int y) const {
    double wx = 0, wy = 0, wz = 0;
    zimShowS2W(wx, wy, wz, x, y);
    return {wx, wy, wz};
  }

  // ---- temporary data: the band and the measurement ----
  void Overlay(const std::vector<Vec3>& band, bool crossing) {
    Frame([&] {
      // All temporary data is replaced each time, so an Overlay with an empty band removes the
      // last band and keeps the measurement.
      zimShowClearTempData();
      if (!band.empty()) {
        USHORT color[3] = {crossing ? USHORT(120) : USHORT(80),
                           crossing ? USHORT(220) : USHORT(160),
                           crossing ? USHORT(120) : USHORT(255)};
        // Six pixels in world units, 3 at a scale of 2, so the dashes look equally long at any
        // zoom. A solid band selects what lies inside it, a dashed one what it crosses.
        float dash = static_cast<float>(6 / camera_.scale);
        float dashes[2] = {dash, -dash};
        zimShowSetTempPen(0, 0, crossing ? dashes : nullptr, crossing ? 2 : 0, 1, 100, color, 0);
        std::vector<double> xyz;
        for (Vec3 p : band) xyz.insert(xyz.end(), {p.x, p.y, p.z});
        zimShowAppendTempPolylines(xyz.data(), static_cast<int>(band.size()), 0);
      }
      if (measureFrom_) {
        USHORT color[3] = {kMeasure[0], kMeasure[1], kMeasure[2]};
        zimShowSetTempPen(0, 0, nullptr, 0, 1, 100, color, 0);
        zimShowSetTempPointShape(700, color);
        // Until the second point is set, the line ends at the cursor; Hover updates `cursor_`
        // first and then calls here.
        const Vec3 a = *measureFrom_, b = measureTo_.value_or(cursor_);
        double xyz[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
        zimShowAppendTempPolylines(xyz, 2, 0);
        zimShowAppendTempPoints(xyz, 2);
      }
      zimShowPresentTempData();
      zimShowRendering(hwnd_);
    });
  }
  void DrawBand(int x0, int y0, int x1, int y1) {
    std::vector<Vec3> band;
    int xs[5] = {x0, x1, x1, x0, x0}, ys[5] = {y0, y0, y1, y1, y0};
    // Each corner is converted from its own pixel, so the band stays a rectangle on the screen
    // when the view is turned. The fifth point closes it.
    for (int i = 0; i < 5; ++i) band.push_back(World(xs[i], ys[i]));
    Overlay(band, x1 < x0);
  }
  // The point a measuring click takes: the nearest vertex of the scene
  // within a few pixels, else the point under the cursor.
  Vec3 Snapped(int x, int y) const {
    Vec3 best = World(x, y);
    // Squared, as are the distances compared with it: a vertex 5 and 6 pixels away gives 61,
    // within 64, and one 6 and 6 away gives 72 and is passed over.
    double nearest = kSnap * kSnap;
    // Runs through the scene's points at each measuring click. Nearness is judged on the screen
    // alone, so depth does not matter.
    for (Vec3 p : ScenePoints()) {
      LONG px = 0, py = 0;
      zimShowW2S(px, py, p.x, p.y, p.z);
      const double d = double(px - x) * (px - x) + double(py - y) * (py - y);
      // Exactly 8 pixels still snaps, and of equally near vertices the last one wins.
      if (d <= nearest) {
        nearest = d;
        best = p;
      }
    }
    return best;
  }
  void MeasureClick(int x, int y) {
    const Vec3 p = Snapped(x, y);
    if (!measureFrom_ || measureTo_) {
      measureFrom_ = p;
      measureTo_.reset();
      distance_ = -1;
    } else {
      measureTo_ = p;
      distance_ = dxf::Length(p - *measureFrom_);
      // Ends the mode, so the next click picks again. Both points are kept, and the line stays
      // drawn until M or Esc.
      measuring_ = false;
      std::printf("distance %.6g from (%.6g, %.6g, %.6g) to (%.6g, %.6g, %.6g)\n", distance_,
                  measureFrom_->x, measureFrom_->y, measureFrom_->z, p.x, p.y, p.z);
      std::fflush(stdout);
    }
    Overlay({}, false);
  }

  // ---- moving the selection ----
  static std::vector<double> Translation(Vec3 d) {
    // The offsets sit in elements 12 to 14, the last row of a matrix written row by row.
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, d.x, d.y, d.z, 1};
  }
  void DragMove(Vec3 delta) {
    std::vector<double> m = Translation(delta);
    Frame([&] {
      // Moves the highlights and leaves the entities in place until EndMove. The offset runs from
      // the press, not from the previous motion, so each matrix replaces the one before.
      zimShowShortLifeDataTransFormby(m.data());
      zimShowRendering(hwnd_);
    });
  }
  // The entities themselves move (texts cannot be moved: the library does
  // not transform them).
  void EndMove(Vec3 delta) {
    std::vector<double> m = Translation(delta);
    for (const EntityRef& e : selected_) {
      switch (e.container) {
        case 0:
          zimShowTransformMeshBy(0, e.index, m.data());
          break;
        case 1:
          zimShowTransformPolylineBy(0, e.index, m.data());
          break;
        case 3:
          zimShowTransformPointBy(0, e.index, m.data());
          break;
        default:
          break;
      }
    }
    // The highlights are rebuilt after the entities have moved, from their new vertices. That also
    // drops the drag's matrix, which would otherwise shift them a second time.
    Frame([&] {
      zimShowPresent();
      BuildHighlights();
      zimShowRendering(hwnd_);
    });
  }

  // ---- output ----
  void WritePictures() {
    int w = 0, h = 0, pitch = 0;
    // These are the library's own pixels; the panels are painted on the SDL surface and so do not
    // appear in the picture.
    const std::uint32_t* px = zimHostWindowPixels(hwnd_, &w, &h, &pitch);
    if (WritePng(o_.picturePath, px, w, h, pitch)) {
      std::printf("wrote the picture %s\n", o_.picturePath.c_str());
    }
    // A landscape page of twice the window's size.
    const int render = zimShowGetCurRender();
    HDC printer = zimHostCreatePrinterDC(2 * width_, 2 * height_);
    zimShowSetPrintInfo(printer, hwnd_, 0, 0);
    zimShowSetPrintArea(CRect(0, 0, 0, 0), CRect(0, 0, 2 * width_, 2 * height_));
    // Page and scale are both doubled, so the page shows the same part of the scene: a 1000 by 700
    // window at 3 pixels per unit becomes 2000 by 1400 at 6.
    zimShowSetPrintViewScale(camera_.scale * 2);
    zimShowSetRender(ZIM_RENDER_PRINT);
    // If the library did not take the print renderer, no page is written and the clean-up below
    // still runs.
    if (zimShowGetCurRender() == ZIM_RENDER_PRINT) {
      const std::uint32_t* page = zimHostPrinterPixels(printer, &w, &h, &pitch);
      if (WritePng(o_.pagePath, page, w, h, pitch)) {
        std::printf("wrote the printed page %s\n", o_.pagePath.c_str());
      }
    }
    // The library is told to let go of the printer context before it is deleted.
    zimShowSetPrintInfo(nullptr, nullptr, 0, 0);
    zimHostDeletePrinterDC(printer);
    std::fflush(stdout);
    // Printing leaves the view as a drag does.
    ApplyCamera(camera_, 0);
    SetRender(render);
  }

  void Resize(int w, int h) {
    // An empty size is ignored, and so is one that is already set, which saves a needless rebuild.
    if (w <= 0 || h <= 0 || (w == width_ && h == height_)) return;
    width_ = w;
    height_ = h;
    // The library's window is resized first, because the camera read next has to be the one for
    // the new size.
    Frame([&] { window_->Resize(w, h); });
    camera_ = CurrentCamera();
    dragging_ = true;  // not a view of its own for U
    SetCamera(camera_, 0);
    dragging_ = false;
  }

  // False when the viewer ends.
  bool Key(const SDL_Keysym& key) {
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    switch (key.sym) {
      case SDLK_q:  // and Ctrl+Q
        return false;
      case SDLK_f:
        Fit();
        break;
      case SDLK_1:
      case SDLK_2:
      case SDLK_3:
      case SDLK_4:
      case SDLK_5:
      case SDLK_6:
      case SDLK_7:
        // SDL's digit key codes are consecutive, so SDLK_3 gives view 3.
        SetCamera(StandardView(key.sym - SDLK_0, width_, height_), 0);
        break;
      case SDLK_u:
      case SDLK_BACKSPACE:
        PreviousView();
        break;
      case SDLK_w:
        SetState(0);
        break;
      case SDLK_s:
        SetState(1);
        break;
      case SDLK_g:
        SetRender(ZIM_RENDER_GDI);
        break;
      case SDLK_d:
        SetRender(ZIM_RENDER_DIRECT3D);
        break;
      case SDLK_p:
        WritePictures();
        break;
      case SDLK_l:
        showPens_ = !showPens_;
        // The count is read when the list opens. Without a host it stays 0 and the list shows just
        // its heading.
        if (showPens_ && o_.host != nullptr) pens_ = o_.host->PenCount(window_->controller());
        Show();
        break;
      case SDLK_m:
        measuring_ = true;
        measureFrom_.reset();
        measureTo_.reset();
        distance_ = -1;
        Overlay({}, false);
        break;
      case SDLK_h:
      case SDLK_F1:
      case SDLK_QUESTION:
        showHelp_ = !showHelp_;
        Show();
        break;
      case SDLK_SLASH:
        // A key symbol names the key without its modifiers, so on many layouts ? arrives as the
        // slash key with Shift held.
        if (shift) {
          showHelp_ = !showHelp_;
          Show();
        }
        break;
      case SDLK_ESCAPE:
        showHelp_ = false;
        measuring_ = false;
        measureFrom_.reset();
        measureTo_.reset();
        distance_ = -1;
        // Removes the measurement, which is temporary data; Select then clears the highlights,
        // which are kept separately.
        Overlay({}, false);
        Select({});
        break;
      default:
        break;
    }
    return true;
  }

  void Hover(int x, int y) {
    cursor_ = World(x, y);
    // Outside the window nothing is picked, and the status bar says so through -1.
    hover_ = x >= 0 && y >= 0 && x < width_ && y < height_ ? zimShowPick(x, y) : -1;
    if (measuring_ && measureFrom_ && !measureTo_) {
      // The measuring line follows the cursor and needs a library frame. Otherwise Show is enough,
      // as just the panels and title have changed.
      Overlay({}, false);
    } else {
      Show();
    }
  }

  void Loop() {
    // One drag at a time, from press to release. `x0`, `y0` and `start` hold the pointer and
    // camera at the press, and each motion is worked out from them, so rounding does not build up
    // along the way.
    enum class Drag { kNone, kPan, kOrbit, kBand, kMove } drag = Drag::kNone;
    int x0 = 0, y0 = 0;
    Camera start;
    Vec3 moveFrom;
    bool moved = false;
    for (;;) {
      SDL_Event e;
      if (!api_->SDL_WaitEvent(&e)) return;
      switch (e.type) {
        case SDL_QUIT:
          return;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            Resize(e.window.data1, e.window.data2);
          } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            Show();
          }
          break;
        case SDL_KEYDOWN:
          // Keys are ignored during a drag, Q included, so that none changes the camera or
          // selection the drag started from.
          if (drag == Drag::kNone && !Key(e.key.keysym)) return;
          break;
        case SDL_MOUSEWHEEL: {
          int mx = 0, my = 0;
          api_->SDL_GetMouseState(&mx, &my);
          // Smooth wheels report fractions of a step in preciseY; the whole number serves where
          // that is zero.
          double steps = e.wheel.preciseY != 0 ? e.wheel.preciseY : e.wheel.y;
          if (drag == Drag::kNone && steps != 0) {
            // Two steps zoom by 1.25 squared, 1.5625, and one step back by 0.8, so equal steps in
            // and out cancel.
            SetCamera(ZoomAbout(camera_, std::pow(1.25, steps), mx, my), 0);
          }
          break;
        }
        case SDL_MOUSEBUTTONDOWN:
          if (drag != Drag::kNone) break;
          x0 = e.button.x;
          y0 = e.button.y;
          start = camera_;
          moved = false;
          if (e.button.button == SDL_BUTTON_MIDDLE) {
            // The first click of the pair began a pan that did not move, so it left nothing in the
            // history.
            if (e.button.clicks == 2) {
              Fit();
            } else {
              drag = Drag::kPan;
            }
          } else if (e.button.button == SDL_BUTTON_RIGHT) {
            drag = Drag::kOrbit;
          } else if (e.button.button == SDL_BUTTON_LEFT) {
            bool shift = (api_->SDL_GetModState() & KMOD_SHIFT) != 0;
            // Shift with no entity to move draws a band as usual. The test is on `selected_`,
            // since ids without an entity cannot be moved.
            drag = shift && !selected_.empty() ? Drag::kMove : Drag::kBand;
            if (drag == Drag::kMove) moveFrom = World(x0, y0);
          }
          break;
        case SDL_MOUSEMOTION: {
          int x = e.motion.x, y = e.motion.y;
          if (drag == Drag::kNone) {
            Hover(x, y);
            break;
          }
          // Stays set for the rest of the drag, so coming back to the starting point does not turn
          // it into a click.
          if (std::abs(x - x0) > kClickSlop || std::abs(y - y0) > kClickSlop) moved = true;
          if (!moved) break;
          dragging_ = true;
          switch (drag) {
            case Drag::kPan:
              SetCamera(Pan(start, x - x0, y - y0), 1);
              break;
            case Drag::kOrbit:
              // A hundredth of a radian per pixel: 100 pixels turn the view by 1 radian, about 57
              // degrees.
              SetCamera(Orbit(start, -(x - x0) * 0.01, -(y - y0) * 0.01), 1);
              break;
            case Drag::kBand:
              DrawBand(x0, y0, x, y);
              break;
            case Drag::kMove:
              DragMove(World(x, y) - moveFrom);
              break;
            case Drag::kNone:
              break;
          }
          break;
        }
        case SDL_MOUSEBUTTONUP: {
          int x = e.button.x, y = e.button.y;
          Drag was = drag;
          drag = Drag::kNone;
          dragging_ = false;
          switch (was) {
            case Drag::kPan:
            case Drag::kOrbit:
              if (moved) {
                // The whole drag becomes one step for U, back to the camera at the press.
                // `dragging_` is raised around the final SetCamera so that it does not also save
                // the last drag frame.
                history_.push_back(start);
                dragging_ = true;
                SetCamera(camera_, 0);
                dragging_ = false;
              }
              break;
            case Drag::kBand:
              // A click goes first to the pen list, which lies over the scene, then to a running
              // measurement, and then to picking.
              if (moved) {
                Overlay({}, false);
                SelectBand(x0, y0, x, y);
              } else if (PenRowAt(x, y) >= 0) {
                TogglePen(static_cast<unsigned long>(PenRowAt(x, y)));
              } else if (measuring_) {
                MeasureClick(x, y);
              } else {
                Pick(x, y, (api_->SDL_GetModState() & KMOD_CTRL) != 0);
              }
              break;
            case Drag::kMove:
              // Without motion the offset is zero; the move changes no position and the highlights
              // are rebuilt in place.
              EndMove(moved ? World(x, y) - moveFrom : Vec3{});
              break;
            case Drag::kNone:
              break;
          }
          break;
        }
        default:
          break;
      }
    }
  }

  // A reference, so the caller's options have to outlive the viewer.
  const ViewerOptions& o_;
  std::string error_;
  int width_, height_;
  std::unique_ptr<tools::HostWindow> window_;
  HWND hwnd_ = nullptr;
  const Sdl* api_ = nullptr;  // SDL, opened by Start
  SDL_Window* sdl_ = nullptr;
  TTF_Font* font_ = nullptr;
  bool imported_ = false;
  // The camera last sent to the library or read back from it; views and pixel sizes are derived
  // from it.
  Camera camera_;
  std::vector<Camera> history_;
  // While set, SetCamera saves nothing for U, even for a finished change.
  bool dragging_ = false;
  USHORT state_ = 1;
  double frameMs_ = 0;
  std::set<LONG> selection_;
  std::vector<EntityRef> selected_;
  Vec3 cursor_;
  LONG hover_ = -1;
  bool showHelp_ = false, showPens_ = false;
  unsigned long pens_ = 0;
  std::set<unsigned long> hiddenPens_;
  bool measuring_ = false;
  std::optional<Vec3> measureFrom_, measureTo_;
  double distance_ = -1;
};

}  // namespace

bool HaveDisplay(std::string& error) {
  // One variable that is set and not empty is enough. Whether a display answers there shows later,
  // in SDL_Init.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  error = "no display: set DISPLAY or use vorerar render";
  return false;
}

bool ParseBackground(const std::string& text, dxf::Rgb& color, std::string& error) {
  static const std::map<std::string, dxf::Rgb> kNamed = {{"dark", {33, 40, 48}},
                                                         {"light", {235, 235, 230}},
                                                         {"white", {255, 255, 255}},
                                                         {"black", {0, 0, 0}}};
  // The names have to match exactly, in lower case. `color` keeps its value when the text is
  // refused.
  if (auto it = kNamed.find(text); it != kNamed.end()) {
    color = it->second;
    return true;
  }
  int r = -1, g = -1, b = -1;
  char rest = 0;
  // The trailing %c makes the count 4 when anything follows the third number. Three digits at most
  // are read, so "1234,0,0" stops at the 4 and fails. The last test refuses blanks and signs,
  // which %d would accept.
  if (std::sscanf(text.c_str(), "%3d,%3d,%3d%c", &r, &g, &b, &rest) == 3 && r >= 0 && r <= 255 &&
      g >= 0 && g <= 255 && b >= 0 && b <= 255 &&
      text.find_first_not_of("0123456789,") == std::string::npos) {
    color = dxf::Rgb{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
    return true;
  }
  error = "expects dark, light, white, black or R,G,B (0 to 255 each)";
  return false;
}

std::string KeysHelp() { return kKeys; }

bool RunViewer(const ViewerOptions& options, std::string& error) {
  // Lives on this stack frame, so the window and SDL are closed by the time the caller gets the
  // result.
  Viewer viewer(options);
  return viewer.Run(error);
}

}  // namespace view
