// Texts: creating 1,000 and 10,000 texts of 10 to 30 characters in 20 fonts
// (a fifth of them with Chinese characters; each font repeats a hundred
// labels, as dimension values repeat in a drawing), against building each
// distinct string's glyph outline alone, the floor of creation; the GDI and
// Direct3D refresh of a scene of polylines and points with and without
// 10,000 texts.
// Prints the cost per text, the ratios and the glyph vertices that sharing
// figures saves.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "content/text.h"
#include "controller/controller.h"
#include "host/entries.h"
#include "host/registry.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3dx9.h"
#include "platform/gdi/wingdi.h"
#include "platform/win/winbase.h"
#include "platform/win/winhost.h"
#include "ratio_reporter.h"

namespace {

namespace ops = vorerar::ops;

// The view is 1280 by 720 and is also the field the content is spread over: x is drawn from -640
// to 640 and y from -360 to 360, around the camera's target at the origin.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFonts = 20;
constexpr int kLabelsPerFont = 100;
constexpr int kSceneTexts = 10000;

// Twenty different blocks come from one index: the face changes with every step, the weight every
// five and the slant every ten. Font 7 is upright Courier New at 700, font 13 is italic SimSun at
// 400, and index 20 would repeat font 0. Height and width stay zero here; callers take the height
// from FontHeight.
LOGFONTA FontBlock(int i) {
  static const char* const kFaces[] = {"Arial", "Times New Roman", "Courier New", "SimSun",
                                       "SimHei"};
  LOGFONTA lf{};
  std::strcpy(lf.lfFaceName, kFaces[i % 5]);
  lf.lfWeight = (i / 5) % 2 == 0 ? 400 : 700;
  lf.lfItalic = static_cast<BYTE>((i / 10) % 2);
  return lf;
}

// Whole heights from 8 to 16 that repeat after nine fonts, so font 13 gets 12. Being whole, they
// lose nothing when cast to LONG.
double FontHeight(int i) { return 8.0 + i % 9; }

// The labels of each font: 10 to 30 characters, every fifth with two
// Chinese characters (code page 936) in it.
const std::vector<std::vector<std::string>>& Labels() {
  // Built on the first call and left unchanged afterwards, so the string pointers that Specs hands
  // out stay valid for the whole run. The fixed seed gives the same labels in each run.
  static const std::vector<std::vector<std::string>> labels = [] {
    std::mt19937 random(3);
    // An array rather than a pointer, because sizeof below must give the number of characters; the
    // 1 taken off there keeps the terminator out of the labels.
    const char alphabet[] = "ABCDEFGHJKLMNPRSTUVWXYZabcdefghkmnprstuvwxyz0123456789.,-+ ";
    const char* const chinese[] = {"\xD6\xD0\xCE\xC4", "\xB3\xDF\xB4\xE7", "\xB8\xD6\xBD\xEE",
                                   "\xC2\xA5\xB2\xE3"};
    std::vector<std::vector<std::string>> all(kFonts);
    for (auto& font : all) {
      for (int k = 0; k < kLabelsPerFont; ++k) {
        // The remainder runs from 0 to 20, which gives 10 to 30 bytes.
        const int n = 10 + static_cast<int>(random() % 21);
        std::string s;
        for (int c = 0; c < n; ++c) s += alphabet[random() % (sizeof alphabet - 1)];
        // Four bytes, two double-byte characters, replace four single ones, so the label keeps its
        // length in bytes. The shortest label has 10 bytes, so the bytes at positions 2 to 5
        // exist.
        if (k % 5 == 0) s.replace(2, 4, chinese[random() % 4]);
        font.push_back(s);
      }
    }
    return all;
  }();
  return labels;
}

// Text i: its font, its label and its place in the view.
struct TextSpec {
  int font;
  // Points into the table of Labels() and owns nothing. The address also serves as the label's
  // identity when distinct pairs are counted.
  const std::string* label;
  double position[3];
};

// Fonts are dealt in turn, so 1,000 texts put 50 in each font and 10,000 put 500, with labels
// drawn from that font's hundred. This caps the distinct pairs at 2,000 however many texts there
// are. The fixed seed gives the creation and the outline benchmarks the same texts for the same
// count.
std::vector<TextSpec> Specs(int count) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> x(-kWidth / 2.0, kWidth / 2.0),
      y(-kHeight / 2.0, kHeight / 2.0);
  std::vector<TextSpec> specs;
  for (int i = 0; i < count; ++i) {
    const int f = i % kFonts;
    // Braces evaluate their items from left to right, so the label, x and y take their random
    // draws in a fixed order.
    specs.push_back(
        TextSpec{f, &Labels()[f][random() % kLabelsPerFont], {x(random), y(random), 0}});
  }
  return specs;
}

// Null when no controller is current, and also when the container found is missing or of another
// type, since dynamic_cast passes null through.
vorerar::zimShowTextBufferContainer* CurrentTexts() {
  vorerar::zimShowController* c = vorerar::CurrentController();
  return c != nullptr ? dynamic_cast<vorerar::zimShowTextBufferContainer*>(
                            c->Container(vorerar::kTextContainer))
                      : nullptr;
}

// Works on the current controller, so a window must have been chosen and its text colours created
// first, as both callers do. The font is appended again for every text, which makes finding a
// known font part of the measured cost; neighbouring texts are in different fonts.
void CreateTexts(const std::vector<TextSpec>& specs) {
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const TextSpec& s = specs[i];
    LOGFONTA lf = FontBlock(s.font);
    const ULONG font = ops::zimShowAppendFont(&lf, FontHeight(s.font));
    // Ids start at 500000, clear of the scene's polylines (0 to 99999) and points (200000 to
    // 209999).
    const LONG id = static_cast<LONG>(500000 + i);
    const ULONG t =
        ops::zimShowCreateText(id, s.label->c_str(), s.position, 24, font, s.position, nullptr, 0);
    ops::zimShowAppendText(t);
  }
}

// The eye stands on the z axis, 20000 in front of the plane z = 0 that holds all the content, and
// looks straight at it.
void Camera() {
  double eye[3] = {0, 0, 20000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  double scale = 1.0;
  ops::zimShowSetCameraData(eye, target, up, 0, 40000, kWidth, kHeight, scale, 0);
  ops::zimShowRefreshCamera(0);
}

// The window is made once and kept for the run. Making it current happens on every call, because
// SceneWindow may have switched to another controller in between.
HWND CreationWindow() {
  static HWND window = [] {
    HWND w = zimHostCreateWindow(kWidth, kHeight);
    ops::zimShowAppendController(w);
    ops::zimShowOnSize(w, kWidth, kHeight);
    Camera();
    return w;
  }();
  ops::zimShowSetCurrentController(window);
  return window;
}

void BM_CreateTexts(benchmark::State& state) {
  CreationWindow();
  const std::vector<TextSpec> specs = Specs(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    // Emptying the scene and creating the colours again fall in the paused part, so each iteration
    // times the creation of the same texts from nothing. Nothing is cleared after the loop: main
    // counts the figures of the last iteration's texts.
    ops::zimShowClearBufofData();
    ops::zimShowClearDirs();
    USHORT black[3] = {0, 0, 0};
    ops::zimShowCreateTextColor(black, 0);
    ops::zimShowCreateTextColor(black, 0);
    state.ResumeTiming();
    CreateTexts(specs);
  }
  // The rate is texts per unit of time and the inversion turns it into time per text: 10,000 texts
  // in 50 ms come out as 5 microseconds.
  state.counters["us_per_text"] = benchmark::Counter(
      static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The floor: each distinct (font, label) pair's glyph mesh built once by
// D3DXCreateTextW on a device of its own, the fonts made and the labels
// converted beforehand.
void BM_GlyphOutlinesAlone(benchmark::State& state) {
  const std::vector<TextSpec> specs = Specs(static_cast<int>(state.range(0)));
  HWND window = zimHostCreateWindow(64, 64);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 64;
  pp.BackBufferHeight = 64;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  pp.hDeviceWindow = window;
  IDirect3DDevice9* device = nullptr;
  d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x42, &pp, &device);
  HDC dc = CreateCompatibleDC(nullptr);
  std::vector<HFONT> fonts;
  for (int f = 0; f < kFonts; ++f) {
    LOGFONTA lf = FontBlock(f);
    lf.lfHeight = static_cast<LONG>(FontHeight(f));
    fonts.push_back(CreateFontIndirectA(&lf));
  }
  // Keyed by the font and the label's address, so a repeated pick of the same label is dropped
  // while the order of first appearance is kept in the vector.
  std::set<std::pair<int, const std::string*>> seen;
  std::vector<std::pair<int, std::u16string>> distinct;
  for (const TextSpec& s : specs) {
    if (!seen.insert({s.font, s.label}).second) continue;
    char16_t wide[512] = {};
    // Done before the loop to keep the conversion out of the timing. The length of -1 converts the
    // terminator too; a label of at most 30 bytes fits easily in 512 units.
    MultiByteToWideChar(936, 0, s.label->c_str(), -1, reinterpret_cast<LPWSTR>(wide), 512);
    distinct.emplace_back(s.font, wide);
  }
  // The DC's own font is kept so that it can be put back before the created fonts are deleted.
  HGDIOBJ original = SelectObject(dc, fonts[0]);
  for (auto _ : state) {
    for (const auto& [font, text] : distinct) {
      // D3DXCreateTextW takes the face and size from the font selected in the DC, so the selection
      // must come before the call.
      SelectObject(dc, fonts[static_cast<std::size_t>(font)]);
      ID3DXMesh* mesh = nullptr;
      D3DXCreateTextW(device, dc, reinterpret_cast<LPCWSTR>(text.c_str()), 0.1f, 10.0f, &mesh,
                      nullptr, nullptr);
      if (mesh != nullptr) mesh->Release();
    }
  }
  state.counters["distinct"] = static_cast<double>(distinct.size());
  // GDI does not delete a font that is still selected, so the original goes back first. The device
  // is released before the Direct3D object and the window it was made on.
  SelectObject(dc, original);
  for (HFONT f : fonts) DeleteObject(f);
  DeleteDC(dc);
  device->Release();
  d3d->Release();
  zimHostDestroyWindow(window);
}

// Two scenes of 100,000 polylines and 10,000 points (the scene of
// bench_frame), one with 10,000 texts over them.
HWND SceneWindow(bool withTexts, USHORT mode) {
  // Index 1 is the scene with texts. Each scene is built on its first use and reused by later
  // runs, so its cost falls outside the timed loops.
  static HWND windows[2] = {nullptr, nullptr};
  // 0xFFFF stands for no mode set yet and differs from both modes used here, 0 for Direct3D and 1
  // for GDI, so the first call sets the mode.
  static USHORT modes[2] = {0xFFFF, 0xFFFF};
  HWND& w = windows[withTexts ? 1 : 0];
  if (w == nullptr) {
    w = zimHostCreateWindow(kWidth, kHeight);
    ops::zimShowAppendController(w);
    ops::zimShowOnSize(w, kWidth, kHeight);
    Camera();
    // The same seed for both scenes gives them identical polylines and points, which leaves the
    // texts as the one difference between them.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(-kWidth / 2.0, kWidth / 2.0),
        y(-kHeight / 2.0, kHeight / 2.0), step(-20, 20);
    USHORT colors[3][3] = {{200, 30, 30}, {30, 120, 200}, {40, 160, 60}};
    ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, colors[0], 0);
    for (USHORT* c : colors) ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, c, 0);
    ops::zimShowAllocBuffer(0, 0, 0, 0, 0, 0, 400000, 0);
    for (int i = 0; i < 100000; ++i) {
      ops::zimShowAppendPen(1 + i % 3);
      double p[12];
      p[0] = x(random), p[1] = y(random), p[2] = 0;
      for (int k = 1; k < 4; ++k) {
        // Vertex k is vertex k - 1 moved by up to 20 in x and y: for k = 1, p[3] comes from p[0]
        // and p[4] from p[1].
        p[3 * k] = p[3 * k - 3] + step(random);
        p[3 * k + 1] = p[3 * k - 2] + step(random);
        p[3 * k + 2] = 0;
      }
      ops::zimShowAppendPolylines(ops::zimShowCreatePolylines(i, p, 4, 0));
    }
    ops::zimShowCreatePointShape(colors[2], 0, 300, 0);
    for (int i = 0; i < 10000; ++i) {
      double p[3] = {x(random), y(random), 0};
      ops::zimShowAppendPoint(ops::zimShowCreatePoint(p, 200000 + i), 1);
    }
    if (withTexts) {
      USHORT yellow[3] = {255, 255, 0}, white[3] = {230, 230, 230};
      ops::zimShowCreateTextColor(yellow, 0);
      ops::zimShowCreateTextColor(white, 0);
      CreateTexts(Specs(kSceneTexts));
    }
  }
  // Needed for a reused scene as well, since another benchmark may have made a different
  // controller current.
  ops::zimShowSetCurrentController(w);
  int index = withTexts ? 1 : 0;
  // The mode is remembered per scene, so the switch and its present run when the mode changes,
  // before the caller starts timing.
  if (modes[index] != mode) {
    ops::zimShowSetRender(mode);
    ops::zimShowPresent();
    modes[index] = mode;
  }
  return w;
}

void BM_Refresh(benchmark::State& state) {
  SceneWindow(state.range(1) != 0, static_cast<USHORT>(state.range(0)));
  for (auto _ : state) ops::zimShowRefreshScreen();
}

// A refresh and the pick that follows it, as a host highlighting what lies
// under the cursor does: the Direct3D pick pass is drawn when the pick
// surface is first read.
void BM_RefreshAndPick(benchmark::State& state) {
  SceneWindow(state.range(1) != 0, static_cast<USHORT>(state.range(0)));
  for (auto _ : state) {
    ops::zimShowRefreshScreen();
    // Picking at the centre of the view after every refresh makes each iteration pay for the pick
    // pass; DoNotOptimize keeps the result in use.
    benchmark::DoNotOptimize(ops::zimShowPick(kWidth / 2, kHeight / 2));
  }
}

// The argument name becomes part of the run's name, as in BM_CreateTexts/texts:1000. main looks
// the times up by these names, so a change here must be made there too.
BENCHMARK(BM_CreateTexts)->ArgName("texts")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphOutlinesAlone)
    ->ArgName("texts")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh)
    ->ArgNames({"mode", "texts"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshAndPick)
    ->ArgNames({"mode", "texts"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* n : {"1000", "10000"}) {
    std::string c = std::string("BM_CreateTexts/texts:") + n;
    std::string g = std::string("BM_GlyphOutlinesAlone/texts:") + n;
    std::printf("%s texts: creation / building the glyph outlines alone = %.2f\n", n,
                reporter.Ratio(c, g));
  }
  // What creation costs beyond the glyph outlines grows with the texts; the
  // outlines grow with the distinct strings.
  for (const char* n : {"1000", "10000"}) {
    // Indexing the map gives 0 for a benchmark that was filtered out. The times are in
    // milliseconds, the unit set at registration.
    const double c = reporter.times[std::string("BM_CreateTexts/texts:") + n];
    const double g = reporter.times[std::string("BM_GlyphOutlinesAlone/texts:") + n];
    // Milliseconds over the count, times 1000, is microseconds: 60 ms against 10 ms for 10,000
    // texts prints 5.0.
    std::printf("%s texts: creation beyond the glyph outlines = %.1f us per text\n", n,
                (c - g) / std::atof(n) * 1e3);
  }
  std::printf("GDI refresh with texts / without = %.2f\n",
              reporter.Ratio("BM_Refresh/mode:1/texts:1", "BM_Refresh/mode:1/texts:0"));
  std::printf("Direct3D refresh with texts / without = %.2f\n",
              reporter.Ratio("BM_Refresh/mode:0/texts:1", "BM_Refresh/mode:0/texts:0"));
  for (const char* t : {"0", "1"}) {
    const std::string args = std::string("/mode:0/texts:") + t;
    std::printf("Direct3D refresh and a pick / the refresh alone, %s texts = %.2f\n",
                *t == '1' ? "10,000" : "no",
                reporter.Ratio("BM_RefreshAndPick" + args, "BM_Refresh" + args));
  }
  // The texts the last creation run left.
  CreationWindow();
  if (vorerar::zimShowTextBufferContainer* t = CurrentTexts();
      t != nullptr && t->TextCount() != 0) {
    std::uint64_t unshared = 0;
    for (ULONG i = 0; i < t->TextCount(); ++i) {
      const LONG f = t->Text(i)->figure;
      // Adds a figure's vertices once per text that uses it, as if every text had its own copy.
      // Ten texts on one figure of 600 vertices count 6,000 against 600 stored, or 10.0x. A
      // negative index means the text has no figure.
      if (f >= 0) unshared += t->figureRecords[static_cast<std::size_t>(f)].meshVertexCount;
    }
    std::printf(
        "%u texts share %zu figures: %u glyph vertices stored, %llu without sharing (%.1fx)\n",
        t->TextCount(), t->figureRecords.size(), t->meshVertices.count,
        static_cast<unsigned long long>(unshared),
        t->meshVertices.count != 0 ? static_cast<double>(unshared) / t->meshVertices.count : 0.0);
  }
  ops::zimShowClear();
  benchmark::Shutdown();
  return 0;
}
