// Plays arbitrary bytes as a host's sequence of operations over two windows:
// controllers made and deleted, styles and entities (texts too) created and
// changed, overlays and their colours, the camera and the window sizes
// changed, render modes switched, buffers cleared, frames painted, picked
// and printed, scene files saved, opened and their thumbnails read (only
// inside a folder of the process's own: scenes, links to them, cut and
// foreign files, a folder where a file is expected). Arguments are mostly what a careful host would
// pass and sometimes hostile (extreme integers, NaN and infinite coordinates,
// indices and counts far beyond the data, stale handles), and the Direct3D
// device sometimes fails. Shared by the libFuzzer target and the regression
// tests that keep its findings. Sanitizers report what goes wrong.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "controller/settings.h"
#include "host/entries.h"
#include "platform/d3d9/d3d9faults.h"
#include "platform/gdi/gdihost.h"
#include "platform/win/winhost.h"

namespace vorerar::fuzzing {

// The input, read from the front; past its end every value is 0.
class HostBytes {
 public:
  // Borrows the bytes without copying them, so they must outlive this object.
  HostBytes(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
  bool Empty() const { return n_ == 0; }
  std::uint8_t U8() {
    // Running out is no error: a step begun on the last byte still finishes, with zeros. The other
    // readers build on this and then give fixed values, such as -20 from Int(), 0 from Index() and
    // -96 from Coord().
    if (n_ == 0) return 0;
    --n_;
    return *p_++;
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    // The first byte ends up highest: 01 02 03 04 gives 0x01020304 on every machine, so an input
    // does not depend on byte order here.
    for (int i = 0; i < 4; ++i) v = v << 8 | U8();
    return v;
  }
  // True for `in256` of the 256 byte values, so Chance(240) holds in about 94 percent of them. At
  // the end of the input the byte is 0 and any positive argument holds, which picks the usual
  // branch.
  bool Chance(int in256) { return U8() < in256; }
  // A count or size: mostly small, sometimes an extreme.
  int Int() {
    const std::uint8_t kind = U8();
    // A second byte gives -20 to 235, so small negative counts are common too. The 56 kinds from
    // 200 up are shared out among the six cases below; kind 200, for example, is 2 modulo 6 and
    // gives -1.
    if (kind < 200) return static_cast<int>(U8()) - 20;
    switch (kind % 6) {
      case 0:
        return INT_MIN;
      case 1:
        return INT_MAX;
      case 2:
        return -1;
      case 3:
        return static_cast<int>(U32());
      case 4:
        return 1000 + U8() * 40;
      default:
        return 0;
    }
  }
  // A window pixel: mostly inside a small window.
  int Pixel() { return Chance(230) ? U8() % 160 : Int(); }
  // An index or handle: mostly one of the first few, sometimes far out.
  ULONG Index() {
    const std::uint8_t kind = U8();
    // One byte serves both as the choice and as the value, 0 to 11, so that inputs often hit
    // handles made a few steps before.
    if (kind < 220) return kind % 12;
    switch (kind % 4) {
      case 0:
        return 0xFFFFFFFFu;
      case 1:
        return 0x7FFFFFFFu;
      case 2:
        return U32();
      default:
        // Kind is 3 modulo 4 here, so 3, 7, 11 or 15 is added. The result lies just under 2^32 and
        // turns into -13, -9, -5 or -1 where a caller casts it to LONG.
        return 0xFFFFFFF0u + (kind & 15);
    }
  }
  // A world coordinate: mostly within the view, sometimes not a number.
  double Coord() {
    const std::uint8_t kind = U8();
    // Quarter units from -96 to 96: kind 2 and byte 130 give 2 * 0.75 + 2 * 0.25 = 2.
    if (kind < 220) return (static_cast<int>(U8()) - 128) * 0.75 + (kind & 3) * 0.25;
    switch (kind % 8) {
      case 0:
        return std::numeric_limits<double>::quiet_NaN();
      case 1:
        return std::numeric_limits<double>::infinity();
      case 2:
        return -std::numeric_limits<double>::infinity();
      case 3:
        return 1e300;
      case 4:
        return -1e12;
      case 5:
        return 1e-300;
      case 6:
        return static_cast<double>(static_cast<std::int32_t>(U32())) * 1e3;
      default:
        // Near the top of what a float can hold, about 3.4e38, so a sum or a product in single
        // precision overflows easily.
        return 3e38;
    }
  }
  // A camera or print scale.
  double Scale() {
    const std::uint8_t kind = U8();
    // 0.05 to 4.03 in steps of 0.02. From 200 up the kind picks one of the eight extremes by its
    // remainder, so 200 gives 0 and 207 gives NaN.
    if (kind < 200) return 0.05 + kind * 0.02;
    const double extreme[] = {0.0, -1.0,   1e12,  1e-12,
                              1e6, 1000.0, 1e300, std::numeric_limits<double>::quiet_NaN()};
    return extreme[kind % 8];
  }
  float Float() { return static_cast<float>(Coord()); }
  USHORT U16() { return static_cast<USHORT>(U8() << 8 | U8()); }

 private:
  const std::uint8_t* p_;
  std::size_t n_;
};

// Plays one input from start to finish. The library's data, its settings and the Direct3D fault
// switches outlive the player, so a run resets them at both ends; otherwise what one input does
// would depend on the inputs played before it.
class HostPlayer {
 public:
  explicit HostPlayer(HostBytes& in) : in_(in) {}

  void Play() {
    Start();
    // Ends with the input or at the step limit, whichever comes first. Every step draws at least
    // its own selecting byte, so the loop always gets nearer to the end of the input.
    for (int step = 0; step < kMaxSteps && !in_.Empty(); ++step) Step();
    Finish();
  }

 private:
  // Bounds the time of one run however long the input is; bytes left over are ignored.
  static constexpr int kMaxSteps = 120;

  // Brings files, library, faults and settings to a known state before the first window exists.
  // The faults have to be off by then, or one left by an earlier run could strike the setup
  // itself.
  void Start() {
    ClearFiles();
    ops::zimShowClear();
    D3D9FaultsClear();
    Settings() = zimShowSettings{};
    for (HWND& w : windows_) {
      // The added 1 keeps both sides above zero. The controller is then told 160 by 120 whatever
      // the window's real size is, so the two may disagree from the first step on.
      w = zimHostCreateWindow(1 + in_.U8() % 160, 1 + in_.U8() % 120);
      ops::zimShowAppendController(w);
      ops::zimShowOnSize(w, 160, 120);
      Camera(1.0, 160, 120);
    }
    printer_ = zimHostCreatePrinterDC(1 + in_.U8() % 100, 1 + in_.U8() % 100);
    // Ties the printer to the first window once, so that the print area and print scale steps have
    // a device to refer to.
    ops::zimShowSetPrintInfo(printer_, windows_[0], 0, in_.U8() % 2);
  }

  // Clears the library while its windows and the printer device still exist, and only then gives
  // up the handles.
  void Finish() {
    ops::zimShowClear();
    D3D9FaultsClear();
    Settings() = zimShowSettings{};
    for (HWND w : windows_) zimHostDestroyWindow(w);
    zimHostDeletePrinterDC(printer_);
  }

  // Both windows exist for the whole run. Step 0 deletes controllers but not windows, so the
  // handle returned may belong to a window that has no controller at the time.
  HWND Window() { return windows_[in_.U8() % 2]; }

  // A plain view for the start: the eye 20000 above the origin, looking straight down the Z axis
  // with Y up. The refresh comes after the data it is to take up.
  static void Camera(double scale, LONG w, LONG h) {
    double eye[3] = {0, 0, 20000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    ops::zimShowSetCameraData(eye, target, up, 0, 40000, w, h, scale, 0);
    ops::zimShowRefreshCamera(0);
  }

  // Makes room for at least one point, so the pointer can be read even for n = 0: n = 4 gives 12
  // doubles, n = 0 gives 3. Callers that pass a single point rely on this.
  void Points(std::vector<double>& xyz, int n) {
    xyz.resize(3 * static_cast<std::size_t>(std::max(n, 1)));
    for (double& v : xyz) v = in_.Coord();
  }

  // Starts from the identity, whose diagonal is at 0, 5, 10 and 15. Half of the time four draws
  // overwrite entries, possibly the same one twice, so the matrix can be singular, have an unusual
  // last row or hold NaN.
  void Matrix(double* m) {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
    if (in_.Chance(128)) {
      for (int i = 0; i < 4; ++i) m[in_.U8() % 16] = in_.Coord();
    }
  }

  // Channels are 16 bits wide. Most stay within 0 to 255, and about one in sixteen is drawn from
  // the full range.
  void Colour(USHORT* rgb) {
    for (int i = 0; i < 3; ++i) rgb[i] = in_.Chance(240) ? in_.U8() : in_.U16();
  }

  // One byte selects the operation, and 43 falls to the default. The numbering is part of the
  // input format: changing the modulus, the order of the cases or the draws inside one makes every
  // stored input play something else.
  void Step() {
    std::vector<double> xyz;
    USHORT rgb[3];
    double m[16];
    LONG* ids = nullptr;
    switch (in_.U8() % 44) {
      case 0: {  // controllers
        // Drawn before the inner switch, so the byte is used up even by the branches that ignore
        // the window.
        HWND w = Window();
        switch (in_.U8() % 6) {
          case 0:
            ops::zimShowAppendController(w);
            break;
          case 1:
            ops::zimShowSetCurrentController(w);
            break;
          case 2:
            // Only the controller goes. Later steps can still paint or resize the window, or
            // append it again.
            ops::zimShowDeleteController(w);
            break;
          case 3:
            ops::zimShowAppendController(nullptr);
            break;
          case 4:
            // This value does not come from zimHostCreateWindow; like the null above, it tests
            // handles the library has to check for itself.
            ops::zimShowSetCurrentController(reinterpret_cast<HWND>(0x5150));
            break;
          default:
            ops::zimShowAppendController(reinterpret_cast<HWND>(0x5150));
            break;
        }
        break;
      }
      case 1:
        // Tells the controller a size without changing the window; step 25 resizes the window
        // without telling the controller. Between them the two sizes drift apart, and either
        // reported side may be zero, negative or huge.
        ops::zimShowOnSize(Window(), in_.Int(), in_.Int());
        break;
      case 2: {
        double eye[3] = {in_.Coord(), in_.Coord(), 20000 + in_.Coord()};
        double target[3] = {in_.Coord(), in_.Coord(), in_.Coord()};
        double up[3] = {0, 1, 0};
        // Tilts the up vector in about one of six cameras; Y stays 1, while X and Z may be any
        // coordinate, NaN included.
        if (in_.Chance(40)) up[0] = in_.Coord(), up[2] = in_.Coord();
        double scale = in_.Scale();
        ops::zimShowSetCameraData(eye, target, up, in_.Int(), in_.Chance(200) ? 40000 : in_.Int(),
                                  in_.Chance(200) ? 160 : in_.Int(),
                                  in_.Chance(200) ? 120 : in_.Int(), scale, in_.U8() % 2);
        break;
      }
      case 3:
        ops::zimShowRefreshCamera(in_.U8() % 3 == 0 ? 1 : 0);
        break;
      case 4: {
        float dashes[4];
        for (float& d : dashes) d = in_.Float();
        // Runs from -1 to 4, so it never exceeds the four dashes. For -1 and 0 the pattern pointer
        // is null as well.
        int count = in_.U8() % 6 - 1;
        Colour(rgb);
        ops::zimShowCreatePen(count > 0 ? dashes : nullptr, std::min(count, 4), in_.Float(),
                              static_cast<SHORT>(in_.U16()), rgb, in_.U8() % 3);
        break;
      }
      case 5:
        ops::zimShowAppendPen(in_.Index());
        break;
      case 6: {
        int n = in_.U8() % 9;
        Points(xyz, n);
        // The count never exceeds the points given (that would be the host
        // reading past its own array), but may be negative.
        int count = in_.Chance(240) ? n : std::min(in_.Int(), n);
        // The null pointer is drawn apart from the count, so null can come with a positive count.
        ULONG p = ops::zimShowCreatePolylines(static_cast<LONG>(in_.Index()),
                                              in_.Chance(240) ? xyz.data() : nullptr, count,
                                              in_.U8() % 3);
        // Most new polylines are appended at once; the rest stay created but not appended, and a
        // later step may reach them by index.
        if (in_.Chance(200)) ops::zimShowAppendPolylines(p);
        break;
      }
      case 7:
        ops::zimShowAppendPolylines(in_.Index());
        break;
      case 8:
        Colour(rgb);
        if (in_.Chance(128)) {
          ops::zimShowCreatePointShape(rgb, in_.U8(), in_.Chance(240) ? in_.U8() * 10 : in_.U32(),
                                       in_.U8() % 3);
        } else {
          ops::zimShowAppendPointShape(in_.Index());
        }
        break;
      case 9: {
        Points(xyz, 1);
        ULONG p = ops::zimShowCreatePoint(in_.Chance(240) ? xyz.data() : nullptr,
                                          static_cast<LONG>(in_.Index()));
        if (in_.Chance(200)) ops::zimShowAppendPoint(p, 1);
        break;
      }
      case 10:
        ops::zimShowAppendPoint(in_.Index(), in_.Chance(200) ? in_.U8() % 8 : in_.Index());
        break;
      case 11: {
        Colour(rgb);
        float a[4] = {in_.Float(), in_.Float(), in_.Float(), 1.0f};
        float d[4] = {0.5f, 0.5f, 0.5f, in_.Chance(200) ? 1.0f : 0.5f};
        LONG mat = ops::zimShowCreateMaterial(static_cast<SHORT>(in_.U8() % 2), rgb, a, d, nullptr,
                                              nullptr, in_.Float(), in_.U8() % 3);
        // Mostly the material just made, otherwise an arbitrary number that can be negative or far
        // too large.
        if (in_.Chance(128)) ops::zimShowAppendMaterial(in_.Chance(200) ? mat : in_.Int());
        break;
      }
      case 12: {
        // The calls that add vertices, wires, a normal and a polygon take no mesh handle, so they
        // follow the creation directly, in the order in which a host builds a mesh.
        ULONG mesh = ops::zimShowCreateMesh(static_cast<LONG>(in_.Index()));
        if (in_.Chance(200)) ops::zimShowAppendMesh(mesh);
        int n = 3 + in_.U8() % 6;
        Points(xyz, n);
        ops::zimShowAppendVertexs(xyz.data(), n);
        std::vector<ULONG> corners(static_cast<std::size_t>(n));
        // Most corners name one of the n vertices, often the same one twice, which gives
        // degenerate polygons; the others may lie far outside. The array itself always holds the n
        // entries announced.
        for (ULONG& c : corners) c = in_.Chance(230) ? in_.U8() % n : in_.Index();
        ops::zimShowAppendWires(corners.data(), n);
        if (in_.Chance(128)) {
          double normal[3] = {in_.Coord(), in_.Coord(), in_.Coord()};
          ops::zimShowAppendNormal(normal);
        }
        ULONG polygon = ops::zimShowAppendPolygon(corners.data(), nullptr, n, in_.U8() % 3);
        if (in_.Chance(60)) {
          // The first two corners exist, since n is at least 3; the third is arbitrary. The hole
          // goes to the polygon just made or to any index.
          ULONG hole[3] = {0, 1, in_.Index()};
          ops::zimShowAppendHole(in_.Chance(200) ? polygon : in_.Index(), hole, 3);
        }
        break;
      }
      case 13:
        ops::zimShowSetRender(static_cast<USHORT>(in_.Chance(240) ? in_.U8() % 3 : in_.U16()));
        break;
      case 14:
        ops::zimShowPresent();
        break;
      case 15:
        ops::zimShowRendering(Window());
        break;
      case 16:
        ops::zimShowPick(in_.Chance(20) ? -1000 : in_.Pixel(), in_.Pixel());
        break;
      case 17:
        ops::zimShowPicks(ids, in_.Pixel(), in_.Pixel());
        break;
      case 18:
        // Width and height may be negative, which makes a rectangle drawn from right to left or
        // upwards, as well as extreme.
        ops::zimShowRectPick(ids, in_.Pixel(), in_.Pixel(), in_.Int(), in_.Int());
        break;
      case 19: {
        LONG x = 0, y = 0;
        ops::zimShowW2S(x, y, in_.Coord(), in_.Coord(), in_.Coord());
        double wx = 0, wy = 0, wz = 0;
        ops::zimShowS2W(wx, wy, wz, in_.Int(), in_.Int());
        break;
      }
      // After one of these clears, the small indices drawn by later steps may name entities that
      // are gone.
      case 20:
        switch (in_.U8() % 5) {
          case 0:
            ops::zimShowClearBufofData();
            break;
          case 1:
            ops::zimShowClearDirs();
            break;
          case 2:
            ops::zimShowClearDir(in_.Int(), in_.Index(), in_.Index(), in_.Index());
            break;
          case 3:
            ops::zimShowClearBufofRender();
            break;
          default:
            ops::zimShowDirEmpty();
            break;
        }
        break;
      case 21:
        ops::zimShowUpdatePickSurface(static_cast<USHORT>(in_.U8() % 3));
        break;
      case 22:
        ops::zimShowSetState(static_cast<USHORT>(in_.Chance(240) ? in_.U8() % 2 : in_.U16()));
        break;
      case 23:
        // 0 to 17 covers the Direct3D 9 sample types, which end at 16, and the first value beyond
        // them.
        ops::zimShowSetd3dMultiSampleType(in_.Chance(230) ? in_.U8() % 18 : in_.U32());
        ops::zimShowd3dMultiSampleType();
        ops::zimShowmaxd3dMultiSampleType();
        break;
      case 24:
        // Nothing keeps the usual order: a frame may be recorded or shown before any count is set,
        // or with an index beyond the count.
        switch (in_.U8() % 5) {
          case 0:
            ops::zimShowSetCountofFrameSurfaces(in_.Index());
            break;
          case 1:
            ops::zimShowTranceRecoderFrameSurface(in_.Index());
            break;
          case 2:
            ops::zimShowRenderFrameSurface(in_.Index());
            break;
          case 3:
            ops::zimShowSaveFrameBackSurface();
            break;
          default:
            ops::zimShowClearFrameSurfaces();
            break;
        }
        break;
      case 25:
        zimHostResizeWindow(Window(), 1 + in_.U8() % 200, 1 + in_.U8() % 150);
        break;
      case 26: {
        // Mostly -2 to 2, so that counters of showing and hiding are moved both ways, and
        // sometimes an extreme.
        int show = in_.Chance(200) ? static_cast<int>(in_.U8() % 5) - 2 : in_.Int();
        switch (in_.U8() % 6) {
          case 0:
            ops::zimShowShowDir(in_.Int(), in_.Index(), in_.Index(), in_.Index(), show);
            break;
          case 1:
            ops::zimShowScreenCoordDir(in_.Int(), in_.Index(), in_.Index(), in_.Index(), show);
            break;
          case 2:
            ops::zimShowShowPolylines(in_.Index(), show);
            break;
          case 3:
            ops::zimShowShowPoint(in_.Index(), show);
            break;
          case 4:
            ops::zimShowShowMesh(in_.Index(), show);
            break;
          default:
            ops::zimShowModifyPen(in_.Index(), nullptr, 0, in_.Float(),
                                  static_cast<SHORT>(in_.U16()), nullptr, in_.U8() % 3);
            break;
        }
        break;
      }
      case 27:
        Matrix(m);
        switch (in_.U8() % 4) {
          case 0:
            ops::zimShowTransformPolylineBy(static_cast<LONG>(in_.Index()), in_.Index(), m);
            break;
          case 1:
            ops::zimShowTransformPointBy(static_cast<LONG>(in_.Index()), in_.Index(), m);
            break;
          case 2:
            ops::zimShowTransformMeshBy(static_cast<LONG>(in_.Index()), in_.Index(), m);
            break;
          default:
            ops::zimShowCopyMesh(in_.Index(), static_cast<LONG>(in_.Index()), m);
            break;
        }
        break;
      case 28: {
        int n = in_.U8() % 6;
        // Drawn before the inner switch, so every branch uses up these bytes, and even n = 0
        // leaves a pointer that can be read.
        Points(xyz, n);
        switch (in_.U8() % 6) {
          case 0:
            ops::zimShowClearTempData();
            break;
          case 1: {
            Colour(rgb);
            float dashes[2] = {in_.Float(), -in_.Float()};
            // Neither draw modulo 3 can exceed 2, the length of `dashes`.
            ops::zimShowSetTempPen(in_.U8() % 3, in_.Float(), dashes, in_.U8() % 3, in_.Float(),
                                   static_cast<SHORT>(in_.U16()), rgb, in_.U8() % 2);
            break;
          }
          case 2:
            ops::zimShowAppendTempPoints(xyz.data(), n);
            break;
          case 3:
            ops::zimShowAppendTempPolylines(xyz.data(), n, in_.U8() % 3);
            break;
          case 4:
            Colour(rgb);
            ops::zimShowSetTempPointShape(in_.Float(), rgb);
            ops::zimShowSetTempPenByIndex(in_.Index());
            ops::zimShowSetTempPointShapeByIndex(in_.Index());
            break;
          default:
            ops::zimShowAppendTempMesh(in_.Index());
            ops::zimShowPresentTempData();
            break;
        }
        break;
      }
      case 29: {
        int n = in_.U8() % 5;
        Points(xyz, n);
        switch (in_.U8() % 4) {
          case 0:
            ops::zimShowAppendGripPoints(xyz.data(), static_cast<ULONG>(n));
            break;
          case 1:
            ops::zimShowSetSelectGripPoint(in_.Index());
            ops::zimShowSetOverGripPoint(in_.Index());
            break;
          case 2:
            // Passes one point for an arbitrary index. The point exists even when n is 0, since
            // Points() never makes fewer.
            ops::zimShowModifyGripPoint(in_.Index(), xyz.data());
            break;
          default:
            ops::zimShowClearGripPoints();
            break;
        }
        break;
      }
      case 30:
        // Begin and end are drawn independently, so they can be nested or unpaired, and whatever
        // the steps in between create falls into the open section.
        switch (in_.U8() % 4) {
          case 0:
            ops::zimShowBeginCreateShortLifeData();
            break;
          case 1:
            ops::zimShowEndCreateShortLifeData();
            break;
          case 2:
            Matrix(m);
            ops::zimShowShortLifeDataTransFormby(m);
            break;
          default:
            ops::zimShowClearShortLifeData();
            break;
        }
        break;
      case 31:
        if (in_.Chance(128)) {
          // The corners are unordered: a rectangle can be empty, inverted or wide enough for its
          // width to overflow an int.
          ops::zimShowSetPrintArea(CRect(in_.Int(), in_.Int(), in_.Int(), in_.Int()),
                                   CRect(in_.Int(), in_.Int(), in_.Int(), in_.Int()));
        } else {
          ops::zimShowSetPrintViewScale(in_.Scale());
        }
        break;
      case 32:
        if (in_.Chance(128)) {
          ops::zimShowKillCurrentControllerFocus();
        } else {
          ops::zimShowRecoverCurrentControllerFocus();
        }
        break;
      case 33:
        switch (in_.U8() % 4) {
          case 0:
            ops::zimShowReSetup();
            break;
          case 1:
            ops::zimShowRefreshScreen();
            break;
          case 2:
            ops::zimShowTrianglize();
            break;
          default:
            ops::zimShowCameraModelToFit(in_.U8() % 2);
            break;
        }
        break;
      case 34: {
        // A reservation is the host's to size; it is bounded here only so
        // that a run does not fill the machine's memory.
        UINT c[8];
        // Each of the eight sizes is a multiple of 16 up to 4080.
        for (UINT& v : c) v = in_.U8() * 16u;
        ops::zimShowAllocBuffer(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
        break;
      }
      case 35:
        switch (in_.U8() % 4) {
          case 0:
            ops::zimShowOpenAxis(in_.U8() % 2);
            break;
          case 1:
            ops::zimShowShowUCSAxis(in_.U8() % 2);
            break;
          case 2:
            Matrix(m);
            ops::zimShowSetUCSAxis(m);
            break;
          default: {
            float size[3] = {in_.Float(), in_.Float(), in_.Float()};
            ops::zimShowSetSizeofCoordAxis(size);
            break;
          }
        }
        break;
      case 36:
        switch (in_.U8() % 6) {
          case 0:
            ops::zimShowSetColorofBackground(0, in_.U8(), in_.U8(), in_.U8());
            break;
          case 1:
            ops::zimShowShowLineWidth(in_.U8() % 2);
            ops::zimShowSetShowScaleofLineWidth(static_cast<SHORT>(in_.U16()));
            break;
          case 2:
            ops::zimShowShowPointSize(in_.U8() % 2);
            ops::zimShowSetShowScaleofPointSize(static_cast<SHORT>(in_.U16()));
            break;
          case 3:
            ops::zimShowHideInVisible(in_.U8() % 2);
            ops::zimShowSetColorModel(in_.U8() % 2);
            break;
          case 4:
            ops::zimShowuseDirectXShow(in_.U8() % 2);
            break;
          default: {
            // Four free integers: an order may repeat a kind, leave one out or name one that does
            // not exist.
            int order[4] = {in_.Int(), in_.Int(), in_.Int(), in_.Int()};
            if (in_.Chance(128)) {
              ops::zimShowSetShowOrder(order);
            } else {
              ops::zimShowSetSelectOrder(order);
            }
            break;
          }
        }
        break;
      case 37: {
        if (in_.Chance(128)) {
          int w = 1 + in_.U8() % 64, h = 1 + in_.U8() % 64;
          // Exactly four bytes a pixel, so that the address sanitizer catches a write past the
          // picture asked for.
          std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 4);
          ops::zimShowGetBitmap(pixels.data(), w, h);
        } else {
          int size = 0;
          // The first call, without a buffer, asks for the size, and the second fills a buffer of
          // that size. Above 16 MiB (1 << 24) the second call is skipped to bound the memory of a
          // run.
          int needed = ops::zimShowGetDrawSurfaceData(nullptr, size);
          if (needed > 0 && needed <= (1 << 24)) {
            std::vector<unsigned char> pixels(static_cast<std::size_t>(needed));
            ops::zimShowGetDrawSurfaceData(pixels.data(), size);
          }
        }
        break;
      }
      case 38:
        switch (in_.U8() % 4) {
          case 0:
            // A fault set here can strike in later steps, in whatever operation next uses the
            // device. Start() and Finish() clear the faults so that none reaches another run.
            D3D9FaultLoseDeviceAtNextPresent(in_.U8() % 2 != 0);
            break;
          case 1:
            D3D9FaultSurfaceCopyFails(in_.U8() % 2 != 0);
            break;
          case 2:
            D3D9FaultLockFails(in_.U8() % 2 != 0);
            break;
          default:
            D3D9FaultResourceCreationFails(in_.U8() % 2 != 0);
            break;
        }
        break;
      case 39:
        Text();
        break;
      case 40:
        File();
        break;
      case 41:
        OverlayColours();
        break;
      case 42:
        Modify();
        break;
      default: {
        char text[256] = {};
        ops::zimShowCalStatistic(text);
        // Reused from one getter to the next and never read through, since the indices need not
        // name anything.
        void* v = nullptr;
        ops::zimShowGetVertexsofLine(in_.Index(), v);
        ops::zimShowGetVertexsofPoint(in_.Index(), v);
        ops::zimShowGetVertexsofMesh(in_.Index(), v);
        ops::zimShowGetWiresofMesh(in_.Index(), v);
        ops::zimShowGetTriangleIndexsofMesh(in_.Index(), v);
        ops::zimShowGetCurRender();
        ops::zimShowGetCurState();
        break;
      }
    }
  }

  // A string of up to 24 bytes, code page 936 pairs among them, terminated.
  std::vector<char> String() {
    // The word that is a lone \xd6 stops after the first byte of a pair: a reader that takes two
    // bytes there would step over the terminator.
    static const char* const kWords[] = {"", "A", "Text 12.5", "\xd6\xd0\xce\xc4", "\xd6", " "};
    std::vector<char> text;
    if (in_.Chance(160)) {
      const char* w = kWords[in_.U8() % 6];
      text.assign(w, w + std::strlen(w));
    } else {
      int n = in_.U8() % 25;
      // Setting the lowest bit keeps every byte from being zero, 0x40 becoming 0x41, so the text
      // ends at the terminator added below and nowhere sooner.
      for (int i = 0; i < n; ++i) text.push_back(static_cast<char>(in_.U8() | 1));
    }
    text.push_back('\0');
    return text;
  }

  // Fonts, text colours and texts, also of the temporary data set.
  void Text() {
    USHORT rgb[3];
    double m[16];
    // Both points are drawn before the kind of operation is known, so each text step uses up their
    // bytes whether or not it needs them.
    double position[3] = {in_.Coord(), in_.Coord(), in_.Coord()};
    double anchor[3] = {in_.Coord(), in_.Coord(), in_.Coord()};
    // Two labels each for fonts and for texts make these twice as frequent as the rest; 7 goes to
    // the default.
    switch (in_.U8() % 9) {
      case 8:
        Colour(rgb);
        if (in_.Chance(128)) {
          ops::zimShowModifyTextColor(in_.Index(), in_.Chance(240) ? rgb : nullptr, in_.U8() % 3);
        } else {
          ops::zimShowSetColorofTempTexts(in_.Chance(240) ? rgb : nullptr, in_.Int());
        }
        break;
      case 0:
      case 1: {
        static const char* const kFaces[] = {"Arial", "SimSun", "", "No Such Face",
                                             "\xcb\xce\xcc\xe5"};
        LOGFONTA lf{};
        lf.lfHeight = in_.Chance(200) ? static_cast<int>(in_.U8() % 60) - 10 : in_.Int();
        lf.lfWidth = in_.Chance(220) ? 0 : in_.Int();
        // In tenths of a degree, so up to 3825, a little more than a full turn of 3600.
        lf.lfEscapement = in_.Chance(200) ? in_.U8() * 15 : in_.Int();
        lf.lfWeight = in_.Chance(128) ? 400 : 700;
        lf.lfItalic = in_.U8() % 2;
        lf.lfCharSet = in_.Chance(128) ? 134 : 0;
        // The structure starts zeroed and at most all but its last byte is copied, so the face
        // name is always terminated.
        std::strncpy(lf.lfFaceName, kFaces[in_.U8() % 5], sizeof lf.lfFaceName - 1);
        double height = in_.Chance(200) ? 1 + in_.U8() / 4.0 : in_.Coord();
        if (in_.Chance(200)) {
          ops::zimShowAppendFont(&lf, height);
        } else {
          ops::zimShowAppendTempFont(&lf, height);
        }
        break;
      }
      case 2:
        Colour(rgb);
        ops::zimShowCreateTextColor(rgb, in_.U8() % 3);
        ops::zimShowAppendTextColor(in_.Index());
        break;
      case 3:
      case 4: {
        std::vector<char> text = String();
        // The arguments are settled before the choice below, so a text of the scene and one of the
        // temporary set are made from the same values.
        const LONG id = static_cast<LONG>(in_.Index());
        Matrix(m);
        const bool withMatrix = in_.Chance(128);
        const USHORT align = static_cast<USHORT>(in_.Chance(230) ? in_.U8() % 12 : in_.U16());
        const ULONG font = in_.Index();
        const USHORT type = static_cast<USHORT>(in_.U8() % 3);
        ULONG t;
        if (in_.Chance(200)) {
          t = ops::zimShowCreateText(id, text.data(), position, align, font, anchor,
                                     withMatrix ? m : nullptr, type);
          if (in_.Chance(220)) ops::zimShowAppendText(t);
        } else {
          t = ops::zimShowAppendTempText(id, text.data(), position, align, font, anchor,
                                         withMatrix ? m : nullptr, type);
          ops::zimShowGetTempTextLength(t);
        }
        break;
      }
      case 5:
        Matrix(m);
        if (in_.Chance(128)) {
          ops::zimShowTransformTextBy(static_cast<LONG>(in_.Index()), in_.Index(), m);
        } else {
          ops::zimShowCopyText(static_cast<LONG>(in_.Index()), in_.Index(), 0, in_.Coord(),
                               in_.Coord(), in_.Chance(200) ? anchor : nullptr,
                               in_.Chance(128) ? m : nullptr);
        }
        break;
      case 6:
        ops::zimShowShowText(in_.Index(),
                             in_.Chance(200) ? static_cast<int>(in_.U8() % 7) - 3 : in_.Int());
        ops::zimShowGetTextLength(in_.Index());
        ops::zimShowGetTextMatrix(in_.Index());
        ops::zimShowCopyTextToTempData(in_.Index());
        break;
      default:
        if (in_.Chance(128)) {
          ops::zimShowSetTextScale(in_.Float());
        } else {
          ops::zimShowSetPrecisionofD3DText(static_cast<SHORT>(in_.U16()));
        }
        break;
    }
  }

  // The folder of this process's files, made once and removed at exit. Every
  // path played lies inside it, and so does whatever a save writes beside
  // its target.
  static const std::string& Folder() {
    // Never destroyed: the handler that removes the folder at exit runs after
    // the destructors of statics made before it was registered.
    static const std::string* const folder = [] {
      // An empty TMPDIR counts as unset, since it would put the folder at the root of the file
      // system.
      const char* tmp = std::getenv("TMPDIR");
      auto* name = new std::string(std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") +
                                   "/vorerar-fuzz-host-XXXXXX");
      // mkdtemp writes the unique ending into the string itself, which is why it gets the mutable
      // buffer. Without a folder of its own the process stops, as every path played is built on
      // this name.
      if (mkdtemp(name->data()) == nullptr) std::abort();
      // The handler calls Folder() again, which is fine because it runs only at exit, long after
      // this initialiser is done. rmdir takes only an empty folder, so the files go first.
      std::atexit([] {
        ClearFiles();
        rmdir(Folder().c_str());
      });
      return name;
    }();
    return *folder;
  }

  static const char* const* FileNames() {
    // File() also uses some of these names directly: it reads scene.kx and makes cut.kx,
    // foreign.kx, link.kx and folder.kx. As Path() draws from the same list, saves and opens meet
    // what it made.
    static const char* const kNames[] = {"scene.kx", "other.kx",   "drawing.dwg", "drawing.kx",
                                         "cut.kx",   "foreign.kx", "link.kx",     "folder.kx"};
    return kNames;
  }
  // Must equal the number of names above: Path() draws below it, so a larger value would read past
  // the array.
  static constexpr int kFileNames = 8;

  // Empties the folder (files, links, and the folder made under a scene's name).
  static void ClearFiles() {
    // The names are collected first and removed after closedir, so the folder does not change
    // while readdir is walking it.
    std::vector<std::string> left;
    if (DIR* d = opendir(Folder().c_str())) {
      while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
          left.push_back(Folder() + "/" + e->d_name);
      }
      closedir(d);
    }
    for (const std::string& f : left) {
      // unlink takes files and links, and for a link the link itself, never its target. It fails
      // on a folder, which rmdir then removes if it is empty.
      if (unlink(f.c_str()) != 0) rmdir(f.c_str());
    }
  }

  std::string Path() { return Folder() + "/" + FileNames()[in_.U8() % kFileNames]; }

  // Does nothing, but gives the library a real function to call. Being static, it stays valid
  // after the player that registered it is gone.
  static void Progress(LONG, LONG) {}

  // Saves, opens and thumbnails of files in the folder, and the files a
  // host may meet there: a scene cut short, bytes that are no scene, a link
  // to another scene, a folder under a scene's name.
  void File() {
    // Drawn for every case, also for those that work on fixed names.
    const std::string path = Path();
    switch (in_.U8() % 7) {
      case 0:
        ops::zimShowSave(path.c_str());
        break;
      case 1:
        ops::zimShowOpen(in_.Chance(250) ? path.c_str() : nullptr);
        break;
      case 2: {
        // Room for 256 by 256 pixels of four bytes, whatever the scene in the file was drawn at.
        std::vector<unsigned char> thumbnail(256 * 256 * 4);
        ops::zimShowGetThumbnails(in_.Chance(250) ? path.c_str() : nullptr, thumbnail.data());
        break;
      }
      case 3: {  // a copy of a scene, cut
        const std::string from = Folder() + "/scene.kx", to = Folder() + "/cut.kx";
        std::vector<unsigned char> bytes;
        if (FILE* f = std::fopen(from.c_str(), "rb")) {
          // An int, so that the end of the file stays distinct from a byte 0xFF.
          int c;
          while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
          std::fclose(f);
        }
        // The remainder is always less than the size, so the copy really is shorter: of 1000
        // bytes, a draw of 2500 keeps 500. With no scene saved yet there is nothing to divide by,
        // and cut.kx becomes an empty file.
        if (!bytes.empty()) bytes.resize(in_.U32() % bytes.size());
        // Damages up to three of the bytes kept. The check for empty guards the remainder below
        // against division by zero after a cut to nothing.
        for (int i = 0, n = in_.U8() % 4; i < n && !bytes.empty(); ++i)
          bytes[in_.U32() % bytes.size()] = in_.U8();
        if (FILE* f = std::fopen(to.c_str(), "wb")) {
          if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
          std::fclose(f);
        }
        break;
      }
      case 4:  // bytes that are no scene
        if (FILE* f = std::fopen((Folder() + "/foreign.kx").c_str(), "wb")) {
          // 0 to 1020 bytes; once the input runs out the rest of the file is zeros.
          for (int i = 0, n = in_.U8() * 4; i < n; ++i) std::fputc(in_.U8(), f);
          std::fclose(f);
        }
        break;
      case 5: {
        const std::string link = Folder() + "/link.kx";
        // symlink fails on a name already taken, so the old link or file is removed first. Both
        // targets are relative and therefore resolve inside the folder, even for a save that
        // follows the link.
        unlink(link.c_str());
        // A link to a scene or to nothing; when it cannot be made, the
        // name stays free.
        const int made = symlink(in_.Chance(128) ? "scene.kx" : "missing.kx", link.c_str());
        (void)made;
        break;
      }
      default:
        if (in_.Chance(128)) {
          // If the name is already in use, by a scene saved under it or an earlier folder, this
          // fails and leaves things as they are.
          mkdir((Folder() + "/folder.kx").c_str(), 0700);
        } else {
          ops::zimShowSetProgressCallBackFunc(in_.Chance(200) ? Progress : nullptr);
        }
        break;
    }
  }

  // The colours and materials of the temporary data set and of the axis.
  void OverlayColours() {
    USHORT rgb[3];
    Colour(rgb);
    float values[9];
    // Mostly colour parts from 0 to 1, at times a coordinate outside that range or NaN. The second
    // half of the material starts at values + 4, which leaves five floats behind it.
    for (float& v : values) v = in_.Chance(230) ? in_.U8() / 255.0f : in_.Float();
    switch (in_.U8() % 4) {
      case 0:
        ops::zimShowSetColorofTempWires(in_.Chance(240) ? rgb : nullptr);
        break;
      case 1:
        ops::zimShowSetMaterialofTempTriangles(in_.Chance(240) ? values : nullptr,
                                               in_.Chance(240) ? values + 4 : nullptr);
        break;
      case 2:
        ops::zimShowSetColorofCoordAxis(
            static_cast<USHORT>(in_.Chance(230) ? in_.U8() % 2 : in_.U16()),
            in_.Chance(240) ? values : nullptr);
        break;
      default:
        ops::zimShowGetTempPen();
        ops::zimShowGetTempPointShape();
        break;
    }
  }

  // Styles changed after their use, and the getters of settings and views.
  void Modify() {
    USHORT rgb[3];
    Colour(rgb);
    switch (in_.U8() % 4) {
      case 0: {
        float a[4] = {in_.Float(), in_.Float(), in_.Float(), 1.0f};
        float d[4] = {0.5f, 0.5f, 0.5f, in_.Chance(200) ? 1.0f : 0.5f};
        // Colour and the two float arrays are null independently of each other, so a change may
        // give any mixture of them.
        ops::zimShowModifyMaterial(static_cast<LONG>(in_.Index()), static_cast<SHORT>(in_.U8() % 2),
                                   in_.Chance(240) ? rgb : nullptr, in_.Chance(200) ? a : nullptr,
                                   in_.Chance(200) ? d : nullptr, nullptr, nullptr, in_.Float(),
                                   static_cast<USHORT>(in_.U8() % 3));
        break;
      }
      case 1:
        ops::zimShowModifyPointShape(
            in_.Index(), in_.Chance(240) ? rgb : nullptr, in_.U8(),
            static_cast<USHORT>(in_.Chance(240) ? in_.U8() * 10 : in_.U16()),
            static_cast<USHORT>(in_.U8() % 3));
        break;
      case 2: {
        // Room for the getter's results, which are not looked at: the point is that the call
        // itself writes within these arrays.
        double eye[3], target[3], up[3], scale = 0;
        double view[4];
        LONG a = 0, b = 0, c = 0, d = 0;
        USHORT projection = 0;
        ops::zimShowGetCameraData(eye, target, up, view, a, b, c, d, scale, projection);
        ops::zimShowGetPolylineType(in_.Index());
        ops::zimShowGetShowOrder();
        ops::zimShowGetSelectOrder();
        break;
      }
      default:
        // The values returned are dropped; the calls are here to run in whatever state the earlier
        // steps left, such as after a clear or with no controller.
        ops::zimShowGetShowScaleofLineWidth();
        ops::zimShowGetShowScaleofPointSize();
        ops::zimShowGetSurfaceHDC();
        ops::zimShowGetVertexBufofMesh();
        ops::zimShowGetTriangleVertexBufofMesh();
        ops::zimShowIsOpenAxis();
        ops::zimShowIsShowLineWidth();
        ops::zimShowIsShowPointSize();
        ops::zimShowIsShowUCSAxis();
        ops::zimShowcolorModel();
        ops::zimShowcolorofBackground();
        ops::zimShowisUseDirectXShow();
        break;
    }
  }

  // The caller's reader, not a copy: drawing here moves the caller's position too, and the reader
  // must outlive the player.
  HostBytes& in_;
  HWND windows_[2] = {nullptr, nullptr};
  HDC printer_ = nullptr;
};

// The entry for a whole input. The bytes are only read during the call, and any input is valid,
// also an empty one, which plays no step but still sets up and tears down the windows.
inline void ExerciseHost(const std::uint8_t* data, std::size_t size) {
  HostBytes in(data, size);
  HostPlayer(in).Play();
}

}  // namespace vorerar::fuzzing
