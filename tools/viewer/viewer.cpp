/*
 * Shows a scene or drawing in an SDL window and turns mouse and keyboard input into calls on the
 * display library. The library draws into a host window of its own; Frame runs and times one
 * library step, and Show then copies the host window's pixels to the SDL window. Start has to
 * create the host window, its controller and the SDL window before the first Frame, because Show
 * reads from one and writes to the other. Loop then dispatches events until the window closes. The
 * camera, the display state and the set of picked ids are shared by the handlers and carry over
 * from one event to the next.
 */
#include "tools/viewer/viewer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ZimGlobals.h"
#include "platform/gdi/gdihost.h"
#include "platform/win/winhost.h"
#include "tools/dxf/import.h"
#include "tools/png.h"
#include "tools/viewer/camera.h"

namespace view {

namespace {

using Clock = std::chrono::steady_clock;

constexpr dxf::Rgb kBackground{33, 40, 48};
constexpr int kClickSlop = 3;  // pixels a click may move and stay a click

// Compares the last four characters in lower case, so "PLAN.DXF" counts. A shorter path returns
// first, since size() - 4 would wrap around. The cast to unsigned char is needed because tolower
// is undefined for negative char values.
bool EndsWithDxf(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".dxf";
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Host (x, y, z) points of a polyline's stored (x, z, y) floats.
std::vector<double> PolylinePoints(ULONG polyline) {
  void* v = nullptr;
  ULONG n = zimShowGetVertexsofLine(polyline, v);
  std::vector<double> xyz;
  const float* f = static_cast<const float*>(v);
  for (ULONG i = 0; i < n && f != nullptr; ++i) {
    // A vertex stored as (1, 5, 2) comes out as (1, 2, 5): the second and third floats change
    // places.
    xyz.insert(xyz.end(), {f[3 * i], f[3 * i + 2], f[3 * i + 1]});
  }
  return xyz;
}

// Owns both windows and serves one Run. The options are held by reference, so they must outlive
// the viewer.
class Viewer {
 public:
  explicit Viewer(const ViewerOptions& o) : o_(o), width_(o.width), height_(o.height) {}
  // Start can fail at several points, so either window may still be null here. The library's data
  // is cleared while the host window it draws into still exists, and SDL is shut down last.
  ~Viewer() {
    zimShowClear();
    if (hwnd_ != nullptr) zimHostDestroyWindow(hwnd_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  // Blocks until the window closes. `error` is overwritten either way, so a successful run leaves
  // it empty.
  bool Run(std::string& error) {
    bool ok = Start();
    error = error_;
    return ok;
  }

 private:
  bool Start() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error_ = std::string("no window can be opened: ") + SDL_GetError();
      return false;
    }
    // The frames come from the library as pixels. On X11 the window's own
    // framebuffer takes them without an OpenGL renderer, for which SDL would
    // make the window anew; elsewhere (Wayland) SDL's framebuffer goes
    // through a renderer of its own.
    const char* driver = SDL_GetCurrentVideoDriver();
    // The hint must be set before Show first asks for the window surface, as SDL chooses the kind
    // of framebuffer then.
    if (driver != nullptr && std::string(driver) == "x11") {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    hwnd_ = zimHostCreateWindow(width_, height_);
    if (hwnd_ == nullptr || zimShowAppendController(hwnd_) == nullptr) {
      error_ = "the display library could not start";
      return false;
    }
    zimShowOnSize(hwnd_, width_, height_);
    zimShowSetColorofBackground(0, kBackground.r, kBackground.g, kBackground.b);
    // Loading comes before the SDL window is made, so an unreadable input fails without a window
    // appearing.
    if (!Load()) return false;
    window_ = SDL_CreateWindow(Title().c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               width_, height_, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (window_ == nullptr) {
      error_ = std::string("no window can be opened: ") + SDL_GetError();
      return false;
    }
    // Everything in view, from the side the scene's camera looks.
    camera_ = CurrentCamera();
    // Both calls end in Show and so need the SDL window. SetRender goes first because it rereads
    // the camera, from which Fit takes its direction and up vector.
    SetRender(o_.gdi ? 1 : 0);
    Fit();
    // Flushed because Loop blocks next: a program reading this through a pipe would otherwise not
    // see it yet.
    std::printf("ready\n");
    std::fflush(stdout);
    Loop();
    return true;
  }

  bool Load() {
    std::string error;
    if (EndsWithDxf(o_.input)) {
      dxf::ImportReport report;
      if (!dxf::ImportFile(o_.input, report, error, dxf::ImportOptions{},
                           dxf::TerminalProgress(BaseName(o_.input)))) {
        error_ = o_.input + ": " + error;
        return false;
      }
      zimShowPresent();
      return true;
    }
    // Opened only to tell a file that cannot be read from one that is read but holds no scene; the
    // two get different messages.
    std::FILE* f = std::fopen(o_.input.c_str(), "rb");
    if (f == nullptr) {
      error_ = o_.input + ": cannot be opened";
      return false;
    }
    std::fclose(f);
    zimShowOpen(o_.input.c_str());
    // The outcome of opening is judged by what the controller holds afterwards. The load fails
    // only if both tests find nothing: a nonzero zimShowDirEmpty and an extent without vertices.
    if (zimShowDirEmpty() != 0 && SceneExtent().Empty()) {
      error_ = o_.input + ": not a scene file";
      return false;
    }
    zimShowPresent();
    return true;
  }

  // ---- frames ----
  // Shows what the library last put on its window.
  void Show() {
    // The window surface is fetched anew for each frame, since SDL invalidates it when the window
    // is resized. If either side is missing, the old picture and title stay.
    int w = 0, h = 0, pitch = 0;
    const std::uint32_t* px = zimHostWindowPixels(hwnd_, &w, &h, &pitch);
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (px == nullptr || target == nullptr) return;
    // This surface only wraps the host's pixels without copying them, so freeing it leaves them
    // alone. The const_cast is there for SDL's signature; the blit just reads from the source.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(px), w, h,
                                                             32, pitch, SDL_PIXELFORMAT_RGB888);
    if (source != nullptr) {
      SDL_BlitSurface(source, nullptr, target, nullptr);
      SDL_FreeSurface(source);
    }
    SDL_UpdateWindowSurface(window_);
    SDL_SetWindowTitle(window_, Title().c_str());
  }
  // Runs one library step and shows its frame, timing the step.
  template <typename Step>
  void Frame(Step step) {
    // The time covers the library step but not the copy to the SDL window. It is stored before
    // Show, which writes it into the title.
    auto start = Clock::now();
    step();
    frameMs_ = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    Show();
  }
  void Redraw() {
    Frame([&] {
      zimShowPresent();
      zimShowRendering(hwnd_);
    });
  }
  void SetCamera(const Camera& c, int interactive) {
    // With `interactive` 0, ApplyCamera redraws the window itself; during a drag the rendering has
    // to be asked for here.
    camera_ = c;
    Frame([&] {
      ApplyCamera(c, interactive);
      if (interactive != 0) zimShowRendering(hwnd_);
    });
  }
  // Keeps the side the camera looks from and changes only target and scale to suit the extent. The
  // view:: prefix is needed because this method hides the free function of the same name.
  void Fit() { SetCamera(view::Fit(SceneExtent(), width_, height_, Direction(), camera_.up), 0); }
  Vec3 Direction() const {
    Vec3 d = camera_.eye - camera_.target;
    // When eye and target coincide there is no direction to keep, so the view falls back to
    // looking down from above. The result is not normalized.
    return dxf::Length(d) > 0 ? d : Vec3{0, 0, 1};
  }
  // The display state is applied again after the switch, and the camera is read back so that later
  // drags start from what the controller now holds.
  void SetRender(USHORT mode) {
    Frame([&] {
      zimShowSetRender(mode);
      zimShowSetState(state_);
    });
    camera_ = CurrentCamera();
  }
  void SetState(USHORT s) {
    // Set before the frame, because the title written at its end reads state_.
    state_ = s;
    Frame([&] { zimShowSetState(s); });
  }

  // The renderer is asked of the library rather than remembered, so the title tells the one really
  // in use. Ids stop after twelve: with 14 picked it shows twelve, then " ..." and "(14)".
  std::string Title() const {
    USHORT render = zimShowGetCurRender();
    std::string t = "vorerar view - " + BaseName(o_.input) + " - " +
                    (render == 0   ? "Direct3D"
                     : render == 1 ? "GDI"
                                   : "print") +
                    (state_ == 1 ? ", shaded" : ", wire frame");
    char ms[32];
    std::snprintf(ms, sizeof ms, " - %.1f ms", frameMs_);
    t += ms;
    t += " - picked:";
    if (selection_.empty()) t += " none";
    int shown = 0;
    for (LONG id : selection_) {
      if (++shown > 12) {
        t += " ...";
        break;
      }
      t += " " + std::to_string(id);
    }
    if (selection_.size() > 1) t += " (" + std::to_string(selection_.size()) + ")";
    return t;
  }

  // ---- selection ----
  void Highlight(LONG id, bool on) {
    // An id carries both its container and its handle there. Containers 0, 1 and 2 are meshes,
    // polylines and texts; the rest are handled as points, for which switching off does nothing
    // here.
    ULONG h = dxf::IdHandle(id);
    switch (dxf::IdContainer(id)) {
      case 0:
        if (on) {
          zimShowAppendMaterial(1);  // the first opaque material highlights
          zimShowAppendMesh(h);
        } else {
          zimShowShowMesh(h, 1);
        }
        break;
      case 1:
        zimShowShowPolylines(h, on ? -1 : 1);
        if (on) {
          zimShowAppendPen(0);
          zimShowAppendPolylines(h);
        }
        break;
      case 2:
        if (on) {
          zimShowAppendTextColor(0);
          zimShowAppendText(h);
        } else {
          zimShowShowText(h, 1);
        }
        break;
      default:
        if (on) {
          zimShowAppendPointShape(0);
          zimShowAppendPoint(h, 1);
        }
        break;
    }
  }
  // The old ids are switched off before the new ones are switched on, so an id in both sets ends
  // up highlighted. The first loop therefore has to run before selection_ is replaced. An empty
  // set clears the selection and still prints "selected 0:".
  void Select(std::set<LONG> ids) {
    zimShowClearDir(1, 0, 0, 0);
    for (LONG id : selection_) Highlight(id, false);
    selection_ = std::move(ids);
    for (LONG id : selection_) Highlight(id, true);
    std::printf("selected %zu:", selection_.size());
    for (LONG id : selection_) std::printf(" %d", id);
    std::printf("\n");
    std::fflush(stdout);
    Redraw();
  }
  // With `add`, a picked id is toggled: from {4, 9}, picking 9 leaves {4}. A negative id means
  // nothing was hit, which clears the selection without `add` and keeps it with `add`.
  void Pick(int x, int y, bool add) {
    LONG id = zimShowPick(x, y);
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
    // The sign of the width carries the direction of the band. From x 10 to 30 it is 20; from 30
    // to 10 it is -21. The height has no sign and is at least 1.
    LONG n = x1 >= x0 ? zimShowRectPick(ids, x0, top, x1 - x0, height)
                      : zimShowRectPick(ids, x0, top, x1 - x0 - 1, height);
    std::set<LONG> picked;
    for (LONG i = 0; i < n && ids != nullptr; ++i) picked.insert(ids[i]);
    Select(std::move(picked));
  }
  // Depends on the camera in force at the time of the call, so two points may be subtracted only
  // if the camera has not changed between them.
  Vec3 World(int x, int y) const {
    double wx = 0, wy = 0, wz = 0;
    zimShowS2W(wx, wy, wz, x, y);
    return {wx, wy, wz};
  }
  void DrawBand(int x0, int y0, int x1, int y1) {
    Frame([&] {
      // The band of the previous mouse motion is dropped first, so that one outline at a time is
      // up.
      zimShowClearTempData();
      bool crossing = x1 < x0;
      USHORT color[3] = {crossing ? USHORT(120) : USHORT(80), crossing ? USHORT(220) : USHORT(160),
                         crossing ? USHORT(120) : USHORT(255)};
      // The scale is in pixels per world unit, so dividing by it keeps the dash at 6 pixels at
      // each zoom: at scale 2 it is 3 units long.
      float dash = static_cast<float>(6 / camera_.scale);
      float dashes[2] = {dash, -dash};
      zimShowSetTempPen(0, 0, crossing ? dashes : nullptr, crossing ? 2 : 0, 1, 100, color, 0);
      // Five points for four corners: the first is repeated to close the outline.
      int xs[5] = {x0, x1, x1, x0, x0}, ys[5] = {y0, y0, y1, y1, y0};
      std::vector<double> xyz;
      for (int i = 0; i < 5; ++i) {
        Vec3 p = World(xs[i], ys[i]);
        xyz.insert(xyz.end(), {p.x, p.y, p.z});
      }
      zimShowAppendTempPolylines(xyz.data(), 5, 0);
      zimShowPresentTempData();
      zimShowRendering(hwnd_);
    });
  }
  // Leaves the SDL window untouched; the caller goes on to SelectBand, whose Redraw shows the
  // result.
  void EndBand() {
    zimShowClearTempData();
    zimShowRendering(hwnd_);
  }

  // The selection as short-life data, moved while Shift drags it; on release
  // the entities themselves move.
  void BeginMove() {
    zimShowBeginCreateShortLifeData();
    USHORT color[3] = {255, 170, 0};
    zimShowSetTempPen(0, 0, nullptr, 0, 1, 100, color, 0);
    for (LONG id : selection_) {
      // Only polylines get a moving preview. Meshes and points stay put during the drag and move
      // on release.
      if (dxf::IdContainer(id) != 1) continue;
      std::vector<double> xyz = PolylinePoints(dxf::IdHandle(id));
      if (!xyz.empty()) {
        zimShowAppendTempPolylines(xyz.data(), static_cast<int>(xyz.size() / 3), 0);
      }
    }
    zimShowEndCreateShortLifeData();
  }
  // A 4x4 matrix for row vectors, with the translation in the last row: a delta of (5, 0, 2) goes
  // into elements 12 to 14.
  static std::vector<double> Translation(Vec3 d) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, d.x, d.y, d.z, 1};
  }
  // `delta` is the whole way from the press, not the step since the last motion.
  void DragMove(Vec3 delta) {
    std::vector<double> m = Translation(delta);
    Frame([&] {
      zimShowShortLifeDataTransFormby(m.data());
      zimShowRendering(hwnd_);
    });
  }
  // The preview is dropped before the entities move. Meshes, polylines and points are transformed
  // in place and their ids stay selected.
  void EndMove(Vec3 delta) {
    zimShowClearShortLifeData();
    std::vector<double> m = Translation(delta);
    for (LONG id : selection_) {
      ULONG h = dxf::IdHandle(id);
      switch (dxf::IdContainer(id)) {
        case 0:
          zimShowTransformMeshBy(0, h, m.data());
          break;
        case 1:
          zimShowTransformPolylineBy(0, h, m.data());
          break;
        case 3:
          zimShowTransformPointBy(0, h, m.data());
          break;
        default:
          break;
      }
    }
    Redraw();
  }

  // ---- output ----
  void WritePictures() {
    int w = 0, h = 0, pitch = 0;
    const std::uint32_t* px = zimHostWindowPixels(hwnd_, &w, &h, &pitch);
    if (WritePng(o_.picturePath, px, w, h, pitch)) {
      std::printf("wrote %s\n", o_.picturePath.c_str());
    }
    // A landscape page of twice the window's size.
    USHORT render = zimShowGetCurRender();
    HDC printer = zimHostCreatePrinterDC(2 * width_, 2 * height_);
    zimShowSetPrintInfo(printer, hwnd_, 0, 0);
    zimShowSetPrintArea(CRect(0, 0, 0, 0), CRect(0, 0, 2 * width_, 2 * height_));
    // The page has twice the pixels each way, so doubling the scale shows the same part of the
    // world: 1280 pixels at scale 10 and 2560 at scale 20 are both 128 units.
    zimShowSetPrintViewScale(camera_.scale * 2);
    zimShowSetRender(2);
    // The page is written only if the switch to the print renderer, mode 2, took effect.
    if (zimShowGetCurRender() == 2) {
      const std::uint32_t* page = zimHostPrinterPixels(printer, &w, &h, &pitch);
      if (WritePng(o_.pagePath, page, w, h, pitch)) {
        std::printf("printed %s\n", o_.pagePath.c_str());
      }
    }
    // The library must let go of the printer context before it is deleted. The renderer in use
    // before is put back last, which also refreshes the window.
    zimShowSetPrintInfo(nullptr, nullptr, 0, 0);
    zimHostDeletePrinterDC(printer);
    std::fflush(stdout);
    SetRender(render);
  }

  void Resize(int w, int h) {
    // Empty sizes and repeats of the current one are ignored, which saves a needless redraw.
    if (w <= 0 || h <= 0 || (w == width_ && h == height_)) return;
    width_ = w;
    height_ = h;
    zimHostResizeWindow(hwnd_, w, h);
    Frame([&] { zimShowOnSize(hwnd_, w, h); });
    // The camera is read back after the library has taken the new size, then applied as a finished
    // move so that the pick surface is redrawn too.
    camera_ = CurrentCamera();
    SetCamera(camera_, 0);
  }

  void Key(SDL_Keycode key) {
    switch (key) {
      case SDLK_f:
        Fit();
        break;
      // The digit keycodes are consecutive, so subtracting SDLK_0 gives the view number: SDLK_3
      // gives 3, the front view.
      case SDLK_1:
      case SDLK_2:
      case SDLK_3:
      case SDLK_4:
      case SDLK_5:
      case SDLK_6:
        SetCamera(StandardView(SceneExtent(), width_, height_, key - SDLK_0), 0);
        break;
      case SDLK_w:
        SetState(0);
        break;
      case SDLK_s:
        SetState(1);
        break;
      case SDLK_g:
        SetRender(1);
        break;
      case SDLK_d:
        SetRender(0);
        break;
      case SDLK_p:
        WritePictures();
        break;
      case SDLK_ESCAPE:
        Select({});
        break;
      default:
        break;
    }
  }

  // One drag runs at a time, from press to release. Pan and orbit are worked out from the camera
  // at the press and not from the last motion, so rounding does not add up and returning the mouse
  // returns the view.
  void Loop() {
    enum class Drag { kNone, kPan, kOrbit, kBand, kMove } drag = Drag::kNone;
    int x0 = 0, y0 = 0;
    Camera start;
    Vec3 moveFrom;
    bool moved = false;
    for (;;) {
      SDL_Event e;
      if (!SDL_WaitEvent(&e)) return;
      switch (e.type) {
        case SDL_QUIT:
          return;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            Resize(e.window.data1, e.window.data2);
          } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            // Nothing has changed in the scene, so the last frame is copied again without a
            // library step.
            Show();
          }
          break;
        case SDL_KEYDOWN:
          // Keys are ignored during a drag, so that the camera and selection it began with do not
          // change under it.
          if (drag == Drag::kNone) Key(e.key.keysym.sym);
          break;
        case SDL_MOUSEWHEEL: {
          int mx = 0, my = 0;
          SDL_GetMouseState(&mx, &my);
          double steps = e.wheel.preciseY != 0 ? e.wheel.preciseY : e.wheel.y;
          if (drag == Drag::kNone && steps != 0) {
            // Each wheel step is a factor of 1.25: two steps in give 1.5625, one step out gives
            // 0.8. Fractional steps from smooth scrolling work the same way.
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
            drag = Drag::kPan;
          } else if (e.button.button == SDL_BUTTON_RIGHT) {
            drag = Drag::kOrbit;
          } else if (e.button.button == SDL_BUTTON_LEFT) {
            bool shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
            // Shift with nothing selected draws a band, as there is nothing to move.
            drag = shift && !selection_.empty() ? Drag::kMove : Drag::kBand;
            if (drag == Drag::kMove) {
              moveFrom = World(x0, y0);
              BeginMove();
            }
          }
          break;
        case SDL_MOUSEMOTION: {
          int x = e.motion.x, y = e.motion.y;
          // Stays true once set, so a drag that returns to its start does not turn into a click.
          // Three pixels on either axis is still a click, four is a drag.
          if (std::abs(x - x0) > kClickSlop || std::abs(y - y0) > kClickSlop) moved = true;
          if (!moved) break;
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
          switch (was) {
            case Drag::kPan:
            case Drag::kOrbit:
              // Applies the last dragged camera once more as not interactive, which ends the drag
              // and brings the pick surface up to date.
              if (moved) SetCamera(camera_, 0);
              break;
            case Drag::kBand:
              if (moved) {
                EndBand();
                SelectBand(x0, y0, x, y);
              } else {
                Pick(x, y, (SDL_GetModState() & KMOD_CTRL) != 0);
              }
              break;
            case Drag::kMove:
              // Needed even without movement, because BeginMove has already made the preview at
              // the press. A zero delta then leaves the entities where they are.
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

  const ViewerOptions& o_;
  std::string error_;
  int width_, height_;
  HWND hwnd_ = nullptr;
  SDL_Window* window_ = nullptr;
  Camera camera_;
  USHORT state_ = 1;
  double frameMs_ = 0;
  std::set<LONG> selection_;
};

}  // namespace

// The viewer closes its windows on return; Run has copied the error text out by then.
bool RunViewer(const ViewerOptions& options, std::string& error) {
  Viewer viewer(options);
  return viewer.Run(error);
}

}  // namespace view
