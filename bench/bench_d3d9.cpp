// The software Direct3D 9 device against Mesa llvmpipe (OpenGL through EGL,
// surfaceless): the same lit, depth-tested mesh of 1M+ triangles drawn into
// 1920 x 1080, cleared every frame. Prints the time ratio at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9faults.h"
#include "platform/d3d9/d3dx9.h"
#include "platform/win/winhost.h"
#include "ratio_reporter.h"

#ifdef VORERAR_BENCH_GL
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kCols = 1024;  // quads across
constexpr int kRows = 512;   // quads down: 2 * 1024 * 512 = 1,048,576 triangles

struct Vertex {
  float x, y, z;
  float nx, ny, nz;
};

// A wavy height field seen from above, filling the window; z towards the
// viewer is negative (left-handed view space, camera looking down +z).
struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
};

const Mesh& TheMesh() {
  static Mesh m = [] {
    Mesh r;
    for (int j = 0; j <= kRows; ++j)
      for (int i = 0; i <= kCols; ++i) {
        const float u = static_cast<float>(i) / kCols, v = static_cast<float>(j) / kRows;
        const float x = (u - 0.5f) * 2.0f, y = (v - 0.5f) * 2.0f;
        const float h = 0.15f * std::sin(9.0f * x) * std::cos(7.0f * y);
        // Normal of z = h(x, y): (-dh/dx, -dh/dy, 1), facing the viewer at -z.
        const float dhx = 0.15f * 9.0f * std::cos(9.0f * x) * std::cos(7.0f * y);
        const float dhy = -0.15f * 7.0f * std::sin(9.0f * x) * std::sin(7.0f * y);
        float n[3] = {dhx, dhy, -1.0f};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        r.vertices.push_back({x, y, 0.5f + h, n[0] / len, n[1] / len, n[2] / len});
      }
    for (int j = 0; j < kRows; ++j)
      for (int i = 0; i < kCols; ++i) {
        const std::uint32_t a = j * (kCols + 1) + i, b = a + 1, c = a + kCols + 1, d = c + 1;
        r.indices.insert(r.indices.end(), {a, b, d, a, d, c});
      }
    return r;
  }();
  return m;
}

const float kLightDir[2][3] = {{-1.5f, -2.5f, 2.0f}, {1.5f, 2.5f, -2.0f}};
const float kLightDiffuse[2] = {1.0f, 0.05f};
const float kMaterial[4] = {0.6f, 0.7f, 0.9f, 1.0f};
const float kAmbient = 0.2f;

// ---------------------------------------------------------------------------

struct D3DScene {
  HWND window = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* dev = nullptr;
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;

  bool Open() {
    window = zimHostCreateWindow(kWidth, kHeight);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d == nullptr) return false;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x42, &pp, &dev))) return false;
    const Mesh& m = TheMesh();
    const UINT vbytes = static_cast<UINT>(m.vertices.size() * sizeof(Vertex));
    const UINT ibytes = static_cast<UINT>(m.indices.size() * 4);
    void* p = nullptr;
    if (FAILED(dev->CreateVertexBuffer(vbytes, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_NORMAL,
                                       D3DPOOL_DEFAULT, &vb, nullptr)) ||
        FAILED(vb->Lock(0, vbytes, &p, 0)))
      return false;
    std::memcpy(p, m.vertices.data(), vbytes);
    vb->Unlock();
    if (FAILED(dev->CreateIndexBuffer(ibytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX32, D3DPOOL_DEFAULT,
                                      &ib, nullptr)) ||
        FAILED(ib->Lock(0, ibytes, &p, 0)))
      return false;
    std::memcpy(p, m.indices.data(), ibytes);
    ib->Unlock();

    D3DXMATRIX world, view, proj;
    D3DXMatrixIdentity(&world);
    D3DXMatrixIdentity(&view);
    // x and y in [-1, 1] fill the window; z in [0, 1] is the depth.
    D3DXMatrixIdentity(&proj);
    dev->SetTransform(D3DTS_WORLD, &world);
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    for (int i = 0; i < 2; ++i) {
      D3DLIGHT9 l{};
      l.Type = D3DLIGHT_DIRECTIONAL;
      l.Diffuse = {kLightDiffuse[i], kLightDiffuse[i], kLightDiffuse[i], 1};
      l.Direction = {kLightDir[i][0], kLightDir[i][1], kLightDir[i][2]};
      dev->SetLight(i, &l);
      dev->LightEnable(i, TRUE);
    }
    D3DMATERIAL9 mat{};
    mat.Diffuse = {kMaterial[0], kMaterial[1], kMaterial[2], kMaterial[3]};
    mat.Ambient = {kAmbient, kAmbient, kAmbient, 1};
    dev->SetMaterial(&mat);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFFu);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    dev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    dev->SetStreamSource(0, vb, 0, sizeof(Vertex));
    dev->SetIndices(ib);
    return true;
  }

  void Frame() {
    const Mesh& m = TheMesh();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    dev->BeginScene();
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(m.vertices.size()), 0,
                              static_cast<UINT>(m.indices.size() / 3));
    dev->EndScene();
  }

  // Pixels of the last frame that are not background.
  int Covered() {
    IDirect3DSurface9* bb = nullptr;
    IDirect3DSurface9* copy = nullptr;
    int n = 0;
    if (SUCCEEDED(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb)) &&
        SUCCEEDED(dev->CreateRenderTarget(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0,
                                          TRUE, &copy, nullptr)) &&
        SUCCEEDED(D3DXLoadSurfaceFromSurface(copy, nullptr, nullptr, bb, nullptr, nullptr,
                                             D3DX_DEFAULT, 0))) {
      D3DLOCKED_RECT lr{};
      if (SUCCEEDED(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x)
            n += (static_cast<const std::uint32_t*>(lr.pBits)[y * (lr.Pitch / 4) + x] & 0xFFFFFF) !=
                 0;
        copy->UnlockRect();
      }
    }
    if (copy != nullptr) copy->Release();
    if (bb != nullptr) bb->Release();
    return n;
  }

  ~D3DScene() {
    if (vb != nullptr) vb->Release();
    if (ib != nullptr) ib->Release();
    if (dev != nullptr) dev->Release();
    if (d3d != nullptr) d3d->Release();
    if (window != nullptr) zimHostDestroyWindow(window);
  }
};

// Created on first use and destroyed at the end of main, before the host
// windows' own statics go away.
D3DScene* gD3D = nullptr;
bool gD3DOk = false;

void BM_SoftwareD3D9(benchmark::State& state) {
  if (gD3D == nullptr) {
    gD3D = new D3DScene;
    gD3DOk = gD3D->Open();
  }
  D3DScene& scene = *gD3D;
  if (!gD3DOk) {
    state.SkipWithError("device creation failed");
    return;
  }
  // Argument: rasterizer threads, 0 for the automatic choice.
  D3D9SetRasterThreads(static_cast<int>(state.range(0)));
  for (auto _ : state) scene.Frame();
  D3D9SetRasterThreads(0);
  state.counters["triangles"] = static_cast<double>(TheMesh().indices.size() / 3);
  state.counters["covered_px"] = scene.Covered();
}
BENCHMARK(BM_SoftwareD3D9)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

#ifdef VORERAR_BENCH_GL

struct GlScene {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint fbo = 0, color = 0, depth = 0, vbo = 0, ibo = 0;
  std::string renderer;

  bool Open() {
    // Mesa's software rasterizer, without a window system.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) return false;
    display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return false;
    if (!eglBindAPI(EGL_OPENGL_API)) return false;
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config;
    EGLint n = 0;
    // Surfaceless displays may offer no configs; a context without one
    // (EGL_KHR_no_config_context) renders into framebuffer objects.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &n) || n == 0)
      config = EGL_NO_CONFIG_KHR;
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) return false;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return false;
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    renderer = r != nullptr ? r : "?";

    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    glViewport(0, 0, kWidth, kHeight);

    const Mesh& m = TheMesh();
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, m.vertices.size() * sizeof(Vertex), m.vertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, m.indices.size() * 4, m.indices.data(), GL_STATIC_DRAW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), nullptr);
    glNormalPointer(GL_FLOAT, sizeof(Vertex), reinterpret_cast<void*>(12));

    // The same transform: clip x, y as given, depth z mapped from [0, 1].
    glMatrixMode(GL_PROJECTION);
    const GLfloat proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};
    glLoadMatrixf(proj);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    const GLfloat globalAmbient[4] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, globalAmbient);
    for (int i = 0; i < 2; ++i) {
      const GLfloat towards[4] = {-kLightDir[i][0], -kLightDir[i][1], -kLightDir[i][2], 0};
      const GLfloat diffuse[4] = {kLightDiffuse[i], kLightDiffuse[i], kLightDiffuse[i], 1};
      const GLfloat zero[4] = {0, 0, 0, 1};
      glEnable(GL_LIGHT0 + i);
      glLightfv(GL_LIGHT0 + i, GL_POSITION, towards);
      glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, diffuse);
      glLightfv(GL_LIGHT0 + i, GL_AMBIENT, zero);
      glLightfv(GL_LIGHT0 + i, GL_SPECULAR, zero);
    }
    const GLfloat matAmbient[4] = {kAmbient, kAmbient, kAmbient, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kMaterial);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, matAmbient);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    return glGetError() == GL_NO_ERROR;
  }

  int Covered() {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(kWidth) * kHeight);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int n = 0;
    for (std::uint32_t p : px) n += (p & 0xFFFFFF) != 0;
    return n;
  }

  void Frame() {
    const Mesh& m = TheMesh();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m.indices.size()), GL_UNSIGNED_INT, nullptr);
    glFinish();
  }

  ~GlScene() {
    if (display != EGL_NO_DISPLAY) {
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
      eglTerminate(display);
    }
  }
};

GlScene* gGl = nullptr;
bool gGlOk = false;

void BM_MesaLlvmpipe(benchmark::State& state) {
  if (gGl == nullptr) {
    gGl = new GlScene;
    gGlOk = gGl->Open();
  }
  GlScene& scene = *gGl;
  if (!gGlOk) {
    state.SkipWithError("no EGL surfaceless OpenGL context");
    return;
  }
  state.SetLabel(scene.renderer);
  for (auto _ : state) scene.Frame();
  state.counters["triangles"] = static_cast<double>(TheMesh().indices.size() / 3);
  state.counters["covered_px"] = scene.Covered();
}
BENCHMARK(BM_MesaLlvmpipe)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double ours = 0, mesa = 0;
  for (const auto& [name, t] : reporter.times) {
    if (name.rfind("BM_SoftwareD3D9/threads:0", 0) == 0) ours = t;
    if (name.rfind("BM_MesaLlvmpipe", 0) == 0) mesa = t;
  }
  if (ours > 0 && mesa > 0)
    std::printf("software Direct3D 9 / llvmpipe time ratio: %.2f (goal: at most 3)\n", ours / mesa);
  else
    std::printf("ratio not available (llvmpipe benchmark missing or failed)\n");
  delete gD3D;
#ifdef VORERAR_BENCH_GL
  delete gGl;
#endif
  benchmark::Shutdown();
  return 0;
}
