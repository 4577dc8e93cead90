// The software Direct3D 9 device against Mesa llvmpipe (OpenGL through EGL,
// surfaceless), side by side in one run:
// - one big draw: the same lit, depth-tested mesh of 1M+ triangles drawn
//   into 1920 x 1080, cleared every frame, on 1 to all rasterizer threads;
// - the cost of a draw call: 1,000,000 draw calls of one short line each,
//   with the same state throughout and with a colour change before each.
// Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gl_peer.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9faults.h"
#include "platform/d3d9/d3dx9.h"
#include "platform/win/winhost.h"
#include "ratio_reporter.h"

namespace {

// Generates one set of geometry, wave mesh and random lines, and feeds it to two renderers through
// scene objects with the same shape: Open uploads the data and fixes the render state, Frame
// issues the draws, Covered counts drawn pixels. A benchmark creates its scene on first use,
// outside the timed loop, and keeps it in a global with a flag that remembers a failed Open. The
// constants for lights, material and colours are shared, so a change to them reaches both sides.
// After the runs, main looks up times by name prefix, prints the ratios and deletes the scenes.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kCols = 1024;  // quads across
constexpr int kRows = 512;   // quads down: 2 * 1024 * 512 = 1,048,576 triangles

// Uploaded as raw bytes, so the layout is fixed: position at offset 0, normal at offset 12, 24
// bytes in total. D3DFVF_XYZ | D3DFVF_NORMAL and the OpenGL pointers both assume it.
struct Vertex {
  float x, y, z;
  float nx, ny, nz;
};

// A wavy height field seen from above, filling the window; z towards the
// viewer is negative (left-handed view space, camera looking down +z).
struct Mesh {
  // Row by row, (1024 + 1) * (512 + 1) = 525,825 vertices. That does not fit 16-bit indices, hence
  // the 32-bit ones below.
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
};

// Built by the first caller and kept. The scenes call it in Open, so the build falls outside the
// timing and the later calls in Frame only fetch the reference.
const Mesh& TheMesh() {
  static Mesh m = [] {
    Mesh r;
    for (int j = 0; j <= kRows; ++j)
      for (int i = 0; i <= kCols; ++i) {
        const float u = static_cast<float>(i) / kCols, v = static_cast<float>(j) / kRows;
        const float x = (u - 0.5f) * 2.0f, y = (v - 0.5f) * 2.0f;
        // The height stays within 0.15 of zero, so the stored z = 0.5 + h lies in [0.35, 0.65] and
        // the depth range [0, 1] clips nothing.
        const float h = 0.15f * std::sin(9.0f * x) * std::cos(7.0f * y);
        // Normal of z = h(x, y): (-dh/dx, -dh/dy, 1), facing the viewer at -z.
        const float dhx = 0.15f * 9.0f * std::cos(9.0f * x) * std::cos(7.0f * y);
        const float dhy = -0.15f * 7.0f * std::sin(9.0f * x) * std::sin(7.0f * y);
        // The negated form of the normal above: with z pointing away from the viewer, the side
        // that is seen has a normal with negative z.
        float n[3] = {dhx, dhy, -1.0f};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        r.vertices.push_back({x, y, 0.5f + h, n[0] / len, n[1] / len, n[2] / len});
      }
    for (int j = 0; j < kRows; ++j)
      for (int i = 0; i < kCols; ++i) {
        // Corners of one quad: a and b on row j, c and d below them on row j + 1. For i = j = 0
        // they are 0, 1, 1025 and 1026, giving the triangles 0, 1, 1026 and 0, 1026, 1025, which
        // share the diagonal a-d.
        const std::uint32_t a = j * (kCols + 1) + i, b = a + 1, c = a + kCols + 1, d = c + 1;
        r.indices.insert(r.indices.end(), {a, b, d, a, d, c});
      }
    return r;
  }();
  return m;
}

// Directions in which the light travels, as Direct3D wants them. OpenGL wants the vector towards
// the light, so GlScene negates them.
const float kLightDir[2][3] = {{-1.5f, -2.5f, 2.0f}, {1.5f, 2.5f, -2.0f}};
const float kLightDiffuse[2] = {1.0f, 0.05f};
const float kMaterial[4] = {0.6f, 0.7f, 0.9f, 1.0f};
const float kAmbient = 0.2f;

// ---------------------------------------------------------------------------

// A software device on a host window of the given size.
struct D3DDevice {
  HWND window = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* dev = nullptr;

  // Returns false on failure and leaves whatever was created in the members; the destructor copes
  // with such a half-open state.
  bool OpenDevice(int width, int height) {
    window = zimHostCreateWindow(width, height);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d == nullptr) return false;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return SUCCEEDED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x42, &pp, &dev));
  }

  // Runs after the destructor of a derived scene, so the buffers are released before the device
  // that made them. The window goes last because the device was created on it.
  ~D3DDevice() {
    if (dev != nullptr) dev->Release();
    if (d3d != nullptr) d3d->Release();
    if (window != nullptr) zimHostDestroyWindow(window);
  }
};

struct D3DScene : D3DDevice {
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;

  // Sets all state once; Frame relies on it and sets none itself. The vertex and index buffers
  // stay bound to the device from here on.
  bool Open() {
    if (!OpenDevice(kWidth, kHeight)) return false;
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
    // With white global ambient and a material ambient of 0.2, a lit pixel gets at least about 51
    // of 255 in every channel. Covered depends on this: it tells the mesh from the black
    // background by colour alone.
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFFu);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    // The counterpart of GL_NORMALIZE in GlScene; keep the two alike, or one side does more work
    // per vertex.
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
    // The back buffer was not requested as lockable, so its pixels go through a render target
    // created as lockable (the TRUE argument). If a step fails the count stays 0, and the surfaces
    // obtained so far are still released below.
    if (SUCCEEDED(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb)) &&
        SUCCEEDED(dev->CreateRenderTarget(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0,
                                          TRUE, &copy, nullptr)) &&
        SUCCEEDED(D3DXLoadSurfaceFromSurface(copy, nullptr, nullptr, bb, nullptr, nullptr,
                                             D3DX_DEFAULT, 0))) {
      D3DLOCKED_RECT lr{};
      if (SUCCEEDED(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
        // Pitch is in bytes, hence the division by 4 for 32-bit pixels. The mask drops the top
        // byte: the clear colour 0xFF000000 becomes 0 and is not counted. The mesh spans the whole
        // window, so the result should be close to 1920 * 1080 = 2,073,600.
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
  }
};

// Created on first use and destroyed at the end of main, before the host
// windows' own statics go away.
D3DScene* gD3D = nullptr;
// Kept apart from the pointer: after a failed Open the object still exists, so later runs skip at
// once instead of trying again.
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
  // Back to the automatic choice, so that the thread count of this run does not carry over to the
  // draw-call benchmark, which sets none.
  D3D9SetRasterThreads(0);
  state.counters["triangles"] = static_cast<double>(TheMesh().indices.size() / 3);
  // Read back after the timed loop. Comparing it with the same counter of the llvmpipe run shows
  // whether both sides really drew the same area.
  state.counters["covered_px"] = scene.Covered();
}
int AllThreads() {
  // May return 0 when the number is unknown, which counts as one thread. The cap makes a machine
  // with 32 threads run at most 16.
  const unsigned n = std::thread::hardware_concurrency();
  return static_cast<int>(n == 0 ? 1 : std::min(n, 16u));
}

void Threads(benchmark::internal::Benchmark* b) {
  // The CPU column is that of all the threads: what the work costs
  // whatever else the machine runs.
  b->ArgName("threads")
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->UseRealTime()
      ->MinTime(2.0);
  b->Arg(0);  // the automatic choice
  // Powers of two strictly below the maximum, then the maximum itself, so it is not registered
  // twice. With 12 threads the arguments are 0, 1, 2, 4, 8, 12.
  for (int n = 1; n < AllThreads(); n *= 2) b->Arg(n);
  b->Arg(AllThreads());
}
BENCHMARK(BM_SoftwareD3D9)->Apply(Threads);

// ---------------------------------------------------------------------------
// The cost of a draw call

constexpr int kCallWidth = 1280, kCallHeight = 720;
constexpr int kCalls = 1000000;

// One short line per draw call, in pixels.
const std::vector<float>& CallLines() {
  // The fixed seed gives both renderers the same lines in every run. Like the mesh, they are
  // generated once, during Open.
  static const std::vector<float> v = [] {
    std::vector<float> r;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> x(0, kCallWidth), y(0, kCallHeight), step(-8, 8);
    for (int i = 0; i < kCalls; ++i) {
      const float px = x(random), py = y(random);
      // Two vertices of three floats per line, so line i starts at vertex 2 * i. A braced list is
      // evaluated left to right, which keeps the order of the random draws fixed. An end point may
      // fall up to 8 pixels outside the window.
      r.insert(r.end(), {px, py, 0, px + step(random), py + step(random), 0});
    }
    return r;
  }();
  return v;
}

// Flat colours through the ambient term, as the library sets its pens.
D3DMATERIAL9 FlatMaterial(int i) {
  D3DMATERIAL9 m{};
  // Red takes the low 8 bits of i and green the next 8, so consecutive calls always differ: i =
  // 300 gives red 44/255 and green 1/255. The constant blue keeps every line visible on black.
  m.Ambient = {(i & 255) / 255.0f, ((i >> 8) & 255) / 255.0f, 0.5f, 1};
  m.Diffuse = {0, 0, 0, 1};
  return m;
}

struct D3DCalls : D3DDevice {
  IDirect3DVertexBuffer9* vb = nullptr;

  bool Open() {
    if (!OpenDevice(kCallWidth, kCallHeight)) return false;
    const std::vector<float>& v = CallLines();
    const UINT bytes = static_cast<UINT>(v.size() * sizeof(float));
    void* p = nullptr;
    if (FAILED(dev->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_DEFAULT, &vb,
                                       nullptr)) ||
        FAILED(vb->Lock(0, bytes, &p, 0)))
      return false;
    std::memcpy(p, v.data(), bytes);
    vb->Unlock();
    // Pixel coordinates: x right, y down.
    D3DXMATRIX world(2.0f / kCallWidth, 0, 0, 0, 0, -2.0f / kCallHeight, 0, 0, 0, 0, 1, 0, -1, 1, 0,
                     1),
        id;
    D3DXMatrixIdentity(&id);
    // Vectors are rows here, so the translation sits in the last row. Pixel (0, 0) maps to (-1, 1)
    // and (1280, 720) to (1, -1), the corners of clip space.
    dev->SetTransform(D3DTS_WORLD, &world);
    dev->SetTransform(D3DTS_VIEW, &id);
    dev->SetTransform(D3DTS_PROJECTION, &id);
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // No light is enabled, so the ambient product of white and the material's ambient is the whole
    // colour.
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFFu);
    dev->SetFVF(D3DFVF_XYZ);
    dev->SetStreamSource(0, vb, 0, 12);
    const D3DMATERIAL9 m = FlatMaterial(1);
    dev->SetMaterial(&m);
    return true;
  }

  // Without colourEach the material is whatever was set last: the one from Open, or the one of the
  // final call of an earlier run with colour changes.
  void Frame(bool colourEach) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    dev->BeginScene();
    for (int i = 0; i < kCalls; ++i) {
      if (colourEach) {
        const D3DMATERIAL9 m = FlatMaterial(i);
        dev->SetMaterial(&m);
      }
      // The second argument is the first vertex and the third counts primitives, not vertices.
      dev->DrawPrimitive(D3DPT_LINELIST, 2 * static_cast<UINT>(i), 1);
    }
    dev->EndScene();
  }

  ~D3DCalls() {
    if (vb != nullptr) vb->Release();
  }
};

D3DCalls* gCalls = nullptr;
bool gCallsOk = false;

// Argument: 1 for a colour change before every draw call.
void BM_SoftwareD3D9Calls(benchmark::State& state) {
  // Opening also generates and uploads the two million vertices, so it has to stay ahead of the
  // timed loop.
  if (gCalls == nullptr) {
    gCalls = new D3DCalls;
    gCallsOk = gCalls->Open();
  }
  if (!gCallsOk) {
    state.SkipWithError("device creation failed");
    return;
  }
  for (auto _ : state) gCalls->Frame(state.range(0) != 0);
  state.counters["calls"] = kCalls;
}
BENCHMARK(BM_SoftwareD3D9Calls)
    ->ArgName("colour_each")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef VORERAR_BENCH_GL

struct GlScene {
  GlPeer peer;
  GLuint vbo = 0, ibo = 0;

  bool Open() {
    if (!peer.Open(kWidth, kHeight)) return false;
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
    // With a buffer bound to GL_ARRAY_BUFFER these pointers are byte offsets into it: positions at
    // 0, normals at 12. The binding must therefore come first.
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), nullptr);
    glNormalPointer(GL_FLOAT, sizeof(Vertex), reinterpret_cast<void*>(12));

    // The same transform: clip x, y as given, depth z mapped from [0, 1].
    glMatrixMode(GL_PROJECTION);
    // Stored by columns: z becomes 2z - 1, which takes Direct3D's depth range [0, 1] to OpenGL's
    // [-1, 1]. A z of 0.35 becomes -0.3.
    const GLfloat proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};
    glLoadMatrixf(proj);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    // Matches Direct3D's default depth comparison, less or equal; OpenGL's own default is less.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    const GLfloat globalAmbient[4] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, globalAmbient);
    for (int i = 0; i < 2; ++i) {
      // The fourth component 0 makes the light directional. OpenGL transforms the position by the
      // modelview matrix current at the glLightfv call, so the identity has to be loaded before
      // this loop.
      const GLfloat towards[4] = {-kLightDir[i][0], -kLightDir[i][1], -kLightDir[i][2], 0};
      const GLfloat diffuse[4] = {kLightDiffuse[i], kLightDiffuse[i], kLightDiffuse[i], 1};
      const GLfloat zero[4] = {0, 0, 0, 1};
      glEnable(GL_LIGHT0 + i);
      glLightfv(GL_LIGHT0 + i, GL_POSITION, towards);
      glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, diffuse);
      glLightfv(GL_LIGHT0 + i, GL_AMBIENT, zero);
      // Light 0 starts with white specular in OpenGL, unlike the other lights; setting it to zero
      // makes both lights alike.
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
    // Rows of 1920 * 4 bytes need no padding at the default alignment, so they fill the vector
    // exactly. Rows arrive bottom up, which does not matter for a count.
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int n = 0;
    for (std::uint32_t p : px) n += (p & 0xFFFFFF) != 0;
    return n;
  }

  void Frame() {
    const Mesh& m = TheMesh();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Takes the number of indices, where the Direct3D call takes triangles. The null pointer means
    // offset 0 in the bound index buffer.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m.indices.size()), GL_UNSIGNED_INT, nullptr);
    // OpenGL may return before the drawing is done; waiting here puts the whole frame inside the
    // timing.
    glFinish();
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
  // GlCalls has a context of its own and may have been the last one made current, so the scene
  // selects its context before any drawing.
  scene.peer.MakeCurrent();
  state.SetLabel(scene.peer.Renderer());
  for (auto _ : state) scene.Frame();
  state.counters["triangles"] = static_cast<double>(TheMesh().indices.size() / 3);
  state.counters["covered_px"] = scene.Covered();
}
BENCHMARK(BM_MesaLlvmpipe)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The same draw calls on llvmpipe, in a context of their own.
struct GlCalls {
  GlPeer peer;
  GLuint vbo = 0;

  bool Open() {
    if (!peer.Open(kCallWidth, kCallHeight)) return false;
    const std::vector<float>& v = CallLines();
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, v.size() * sizeof(float), v.data(), GL_STATIC_DRAW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is 720 and top is 0, which turns y downwards and gives the same pixel coordinates as
    // the world matrix in D3DCalls.
    glOrtho(0, kCallWidth, kCallHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_LIGHTING);
    const GLfloat white[4] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
    Colour(FlatMaterial(1));
    glDisable(GL_DEPTH_TEST);
    return glGetError() == GL_NO_ERROR;
  }

  // Takes the Direct3D material so that both renderers get their colours from FlatMaterial. Only
  // the ambient part matters, as no light is enabled here either.
  static void Colour(const D3DMATERIAL9& m) {
    const GLfloat c[4] = {m.Ambient.r, m.Ambient.g, m.Ambient.b, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
  }

  void Frame(bool colourEach) {
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < kCalls; ++i) {
      if (colourEach) Colour(FlatMaterial(i));
      // The count is in vertices, so 2 draws one line.
      glDrawArrays(GL_LINES, 2 * i, 2);
    }
    glFinish();
  }
};

GlCalls* gGlCalls = nullptr;
bool gGlCallsOk = false;

void BM_MesaLlvmpipeCalls(benchmark::State& state) {
  if (gGlCalls == nullptr) {
    gGlCalls = new GlCalls;
    gGlCallsOk = gGlCalls->Open();
  }
  if (!gGlCallsOk) {
    state.SkipWithError("no EGL surfaceless OpenGL context");
    return;
  }
  gGlCalls->peer.MakeCurrent();
  state.SetLabel(gGlCalls->peer.Renderer());
  for (auto _ : state) gGlCalls->Frame(state.range(0) != 0);
  state.counters["calls"] = kCalls;
}
BENCHMARK(BM_MesaLlvmpipeCalls)
    ->ArgName("colour_each")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Returns the first time whose name starts with the prefix, or 0 if that benchmark did not run,
  // for instance because of a filter or a build without OpenGL. The callers print nothing for a 0.
  auto time = [&](const std::string& name) {
    for (const auto& [n, t] : reporter.times)
      if (n.rfind(name, 0) == 0) return t;
    return 0.0;
  };
  // The closing slash matters: without it threads:1 would also match threads:16, and
  // BM_MesaLlvmpipe the draw-call benchmark. It can be relied on because the MinTime and
  // UseRealTime settings append further parts to these names.
  const double ours = time("BM_SoftwareD3D9/threads:0/"), mesa = time("BM_MesaLlvmpipe/");
  if (ours > 0 && mesa > 0)
    std::printf("one big draw: software Direct3D 9 / llvmpipe = %.2f (goal: at most 0.25)\n",
                ours / mesa);
  const double one = time("BM_SoftwareD3D9/threads:1/");
  const double all = time("BM_SoftwareD3D9/threads:" + std::to_string(AllThreads()) + "/");
  if (one > 0 && all > 0)
    std::printf("one big draw, 1 to %d threads: %.1fx faster (goal: at least 8x)\n", AllThreads(),
                one / all);
  for (const char* arg : {"0", "1"}) {
    // These times are taken as milliseconds, the unit the benchmarks are registered with. A frame
    // of 250 ms gives 250 * 1e6 / 1,000,000 = 250 ns per call.
    const double d3d = time(std::string("BM_SoftwareD3D9Calls/colour_each:") + arg);
    const double gl = time(std::string("BM_MesaLlvmpipeCalls/colour_each:") + arg);
    const char* what = arg[0] == '1' ? "a colour change before each" : "the same state";
    if (d3d > 0)
      std::printf("draw calls with %s: software Direct3D 9 %.0f ns per call", what,
                  d3d * 1e6 / kCalls);
    if (d3d > 0 && gl > 0)
      std::printf(", llvmpipe %.0f ns, ratio %.2f", gl * 1e6 / kCalls, d3d / gl);
    if (d3d > 0) std::printf("\n");
  }
  // A scene whose benchmark was filtered out is still null, and deleting null does nothing.
  delete gD3D;
  delete gCalls;
#ifdef VORERAR_BENCH_GL
  delete gGl;
  delete gGlCalls;
#endif
  benchmark::Shutdown();
  return 0;
}
