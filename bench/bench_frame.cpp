// Whole frames on a scene of 100,000 polylines and 10,000 points, on the GDI
// and the Direct3D renderers: the refresh (pick pass and saved frame), a
// paint with the frame cache on (restore and overlays) and off (the whole
// scene), against one memcpy of the frame; the Direct3D refresh on 1 to all
// rasterizer threads; and Mesa's llvmpipe drawing the same refresh as
// separate draw calls. Prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "gl_peer.h"
#include "host/entries.h"
#include "platform/d3d9/d3d9faults.h"
#include "platform/win/winhost.h"
#include "ratio_reporter.h"

namespace {

namespace ops = vorerar::ops;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kPolylines = 100000;
constexpr int kPoints = 10000;
constexpr int kPens = 3;

// The drawing: polylines of 4 points in world units (one per pixel at the
// camera's scale), each with one of the pens, and points.
struct Drawing {
  std::vector<float> lines;   // x, y of 4 points per polyline
  std::vector<float> points;  // x, y per point
  USHORT colors[kPens][3] = {{200, 30, 30}, {30, 120, 200}, {40, 160, 60}};
  static int PenOf(int polyline) { return polyline % kPens; }
};

const Drawing& TheDrawing() {
  static const Drawing d = [] {
    Drawing r;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(-kWidth / 2.0, kWidth / 2.0),
        y(-kHeight / 2.0, kHeight / 2.0);
    std::uniform_real_distribution<double> step(-20, 20);
    for (int i = 0; i < kPolylines; ++i) {
      double px = x(random), py = y(random);
      r.lines.insert(r.lines.end(), {static_cast<float>(px), static_cast<float>(py)});
      for (int k = 1; k < 4; ++k) {
        px += step(random);
        py += step(random);
        r.lines.insert(r.lines.end(), {static_cast<float>(px), static_cast<float>(py)});
      }
    }
    for (int i = 0; i < kPoints; ++i)
      r.points.insert(r.points.end(),
                      {static_cast<float>(x(random)), static_cast<float>(y(random))});
    return r;
  }();
  return d;
}

struct Scene {
  HWND window = nullptr;
  USHORT mode = 0xFFFF;
};

// Builds the scene once for each render mode and keeps it current.
Scene& SceneFor(USHORT mode) {
  static Scene scene;
  if (scene.mode == mode) return scene;
  if (scene.window == nullptr) {
    scene.window = zimHostCreateWindow(kWidth, kHeight);
    ops::zimShowAppendController(scene.window);
    ops::zimShowOnSize(scene.window, kWidth, kHeight);
    double eye[3] = {0, 0, 20000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    double scale = 1.0;
    ops::zimShowSetCameraData(eye, target, up, 0, 40000, kWidth, kHeight, scale, 0);
    ops::zimShowRefreshCamera(0);
    // Reserve first, as a host does before a large load.
    ops::zimShowAllocBuffer(0, 0, 0, 0, 0, 0, 400000, 0);
    Drawing d = TheDrawing();
    ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, d.colors[0], 0);  // the highlight pen
    for (USHORT* c : d.colors) ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, c, 0);
    for (int i = 0; i < kPolylines; ++i) {
      ops::zimShowAppendPen(1 + Drawing::PenOf(i));
      double p[12];
      for (int k = 0; k < 4; ++k) {
        p[3 * k] = d.lines[8 * i + 2 * k];
        p[3 * k + 1] = d.lines[8 * i + 2 * k + 1];
        p[3 * k + 2] = 0;
      }
      ops::zimShowAppendPolylines(ops::zimShowCreatePolylines(i, p, 4, 0));
    }
    ops::zimShowCreatePointShape(d.colors[2], 0, 300, 0);
    for (int i = 0; i < kPoints; ++i) {
      double p[3] = {d.points[2 * i], d.points[2 * i + 1], 0};
      ops::zimShowAppendPoint(ops::zimShowCreatePoint(p, 200000 + i), 1);
    }
  }
  ops::zimShowSetRender(mode);
  ops::zimShowPresent();
  scene.mode = mode;
  return scene;
}

void BM_Refresh(benchmark::State& state) {
  SceneFor(static_cast<USHORT>(state.range(0)));
  for (auto _ : state) ops::zimShowRefreshScreen();
}

// The Direct3D refresh with a given number of rasterizer threads.
void BM_RefreshThreads(benchmark::State& state) {
  SceneFor(0);
  D3D9SetRasterThreads(static_cast<int>(state.range(0)));
  for (auto _ : state) ops::zimShowRefreshScreen();
  D3D9SetRasterThreads(0);
}

void BM_PaintCached(benchmark::State& state) {
  Scene& s = SceneFor(static_cast<USHORT>(state.range(0)));
  ops::zimShowRefreshCamera(0);
  for (auto _ : state) ops::zimShowRendering(s.window);
}

void BM_PaintWhole(benchmark::State& state) {
  Scene& s = SceneFor(static_cast<USHORT>(state.range(0)));
  ops::zimShowRefreshCamera(1);  // a drag: no frame cache
  for (auto _ : state) ops::zimShowRendering(s.window);
  ops::zimShowRefreshCamera(0);
}

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<std::uint32_t> a(kWidth * kHeight, 1), b(kWidth * kHeight);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
  }
}

void Modes(benchmark::internal::Benchmark* b) {
  b->ArgName("mode")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
}

int AllThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return static_cast<int>(n == 0 ? 1 : std::min(n, 16u));
}

void Threads(benchmark::internal::Benchmark* b) {
  b->ArgName("threads")->Unit(benchmark::kMillisecond);
  for (int n = 1; n < AllThreads(); n *= 2) b->Arg(n);
  b->Arg(AllThreads());
}

BENCHMARK(BM_Refresh)->Apply(Modes);
BENCHMARK(BM_RefreshThreads)->Apply(Threads);
BENCHMARK(BM_PaintCached)->Apply(Modes);
BENCHMARK(BM_PaintWhole)->Apply(Modes);
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond);

#ifdef VORERAR_BENCH_GL

// The Direct3D refresh as llvmpipe draws it: a pick pass of one draw call
// per polyline and per point, each with its own colour, copied to a pick
// framebuffer; a scene pass of one colour per pen and one draw call per
// polyline (100,000), the points in one draw, copied to a saved frame; and
// the frame read back as a present does.
class GlRefresh {
 public:
  bool Open() {
    if (!peer_.Open(kWidth, kHeight)) return false;
    scene_ = peer_.Framebuffer();
    pick_ = GlPeer::MakeFramebuffer(kWidth, kHeight);
    saved_ = GlPeer::MakeFramebuffer(kWidth, kHeight);
    if (pick_ == 0 || saved_ == 0) return false;
    const Drawing& d = TheDrawing();
    std::vector<float> v(d.lines);
    v.insert(v.end(), d.points.begin(), d.points.end());
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, v.size() * sizeof(float), v.data(), GL_STATIC_DRAW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
    // World units to pixels, y up, as the camera has it.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-kWidth / 2.0, kWidth / 2.0, -kHeight / 2.0, kHeight / 2.0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Flat colours through the ambient term, as the Direct3D renderer sets
    // its materials.
    glEnable(GL_LIGHTING);
    const GLfloat white[4] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
    glDisable(GL_DEPTH_TEST);
    glPointSize(3);
    frame_.resize(static_cast<std::size_t>(kWidth) * kHeight);
    return glGetError() == GL_NO_ERROR;
  }

  void Frame() {
    const Drawing& d = TheDrawing();
    glBindFramebuffer(GL_FRAMEBUFFER, scene_);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int i = 0; i < kPolylines; ++i) {
      Colour(static_cast<GLubyte>(i), static_cast<GLubyte>(i >> 8), static_cast<GLubyte>(i >> 16));
      glDrawArrays(GL_LINE_STRIP, 4 * i, 4);
    }
    for (int i = 0; i < kPoints; ++i) {
      Colour(static_cast<GLubyte>(i), 1, 2);
      glDrawArrays(GL_POINTS, 4 * kPolylines + i, 1);
    }
    Copy(scene_, pick_);
    glBindFramebuffer(GL_FRAMEBUFFER, scene_);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int pen = 0; pen < kPens; ++pen) {
      Colour(d.colors[pen][0], d.colors[pen][1], d.colors[pen][2]);
      for (int i = pen; i < kPolylines; i += kPens) glDrawArrays(GL_LINE_STRIP, 4 * i, 4);
    }
    Colour(d.colors[2][0], d.colors[2][1], d.colors[2][2]);
    glDrawArrays(GL_POINTS, 4 * kPolylines, kPoints);
    Copy(scene_, saved_);
    glBindFramebuffer(GL_FRAMEBUFFER, scene_);
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, frame_.data());
  }

  const std::string& Renderer() const { return peer_.Renderer(); }

 private:
  static void Colour(GLubyte r, GLubyte g, GLubyte b) {
    const GLfloat c[4] = {r / 255.0f, g / 255.0f, b / 255.0f, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
  }
  static void Copy(GLuint from, GLuint to) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
  }

  GlPeer peer_;
  GLuint scene_ = 0, pick_ = 0, saved_ = 0, vbo_ = 0;
  std::vector<std::uint32_t> frame_;
};

GlRefresh* gGl = nullptr;
bool gGlOk = false;

void BM_LlvmpipeRefresh(benchmark::State& state) {
  if (gGl == nullptr) {
    gGl = new GlRefresh;
    gGlOk = gGl->Open();
  }
  if (!gGlOk) {
    state.SkipWithError("no EGL surfaceless OpenGL context");
    return;
  }
  state.SetLabel(gGl->Renderer());
  for (auto _ : state) gGl->Frame();
}
BENCHMARK(BM_LlvmpipeRefresh)->Unit(benchmark::kMillisecond);

#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double gdi = reporter.times["BM_Refresh/mode:1"], d3d = reporter.times["BM_Refresh/mode:0"];
  const double peer = reporter.times["BM_LlvmpipeRefresh"];
  if (gdi > 0 && d3d > 0) {
    std::printf("Direct3D refresh / GDI refresh = %.2f (goal: at most 1)\n", d3d / gdi);
    std::printf("GDI refresh / Direct3D refresh = %.2f (goal: at most 0.8)\n", gdi / d3d);
  }
  if (peer > 0 && d3d > 0)
    std::printf("Direct3D refresh / llvmpipe refresh = %.2f (goal: at most 1)\n", d3d / peer);
  const double one = reporter.times["BM_RefreshThreads/threads:1"];
  const std::string all = "BM_RefreshThreads/threads:" + std::to_string(AllThreads());
  if (one > 0 && reporter.times[all] > 0)
    std::printf("Direct3D refresh, 1 to %d threads: %.1fx faster\n", AllThreads(),
                one / reporter.times[all]);
  for (const char* mode : {"1", "0"}) {
    std::string m = std::string("/mode:") + mode;
    const char* name = mode[0] == '1' ? "GDI" : "Direct3D";
    std::printf("%s: cached paint / memcpy of the frame = %.2f%s\n", name,
                reporter.Ratio("BM_PaintCached" + m, "BM_MemcpyFrame"),
                mode[0] == '0' ? " (goal: at most 1.5)" : "");
    std::printf("%s: whole paint / cached paint = %.2f\n", name,
                reporter.Ratio("BM_PaintWhole" + m, "BM_PaintCached" + m));
  }
  ops::zimShowClear();
#ifdef VORERAR_BENCH_GL
  delete gGl;
#endif
  benchmark::Shutdown();
  return 0;
}
