// Setup in parallel chunks, binning into row bands, rasterization of the
// bands in parallel.
#include "platform/d3d9/bin.h"

#include <algorithm>
#include <vector>

#include "platform/d3d9/assembly.h"
#include "platform/d3d9/rast.h"
#include "platform/d3d9/setup.h"
#include "platform/d3d9/threads.h"

namespace d3d9sw {

namespace {

constexpr int kBandRows = 16;
constexpr std::size_t kBatch = 1 << 16;
constexpr std::size_t kChunk = 4096;
constexpr std::size_t kSerialRecords = 64;

template <typename Rec>
struct ChunkOut {
  std::vector<Rec> recs;
  std::vector<std::vector<std::uint32_t>> bins;
};

int RowMin(const Tri& t) { return t.rowMin; }
int RowMax(const Tri& t) { return t.rowMax; }
int RowMin(const Line& l) { return l.rowMin; }
int RowMax(const Line& l) { return l.rowMax; }

template <typename Rec, typename EmitFn, typename RasterFn>
void RunBatches(const SetupInput& s, std::size_t count, int bands, EmitFn emit, RasterFn raster) {
  const std::size_t chunksPerBatch = (kBatch + kChunk - 1) / kChunk;
  // Scratch kept between draws; the device is used from one thread.
  static std::vector<ChunkOut<Rec>> scratch;
  std::vector<ChunkOut<Rec>>& chunks = scratch;
  if (chunks.size() < chunksPerBatch) chunks.resize(chunksPerBatch);
  for (std::size_t begin = 0; begin < count; begin += kBatch) {
    const std::size_t end = std::min(count, begin + kBatch);
    const std::size_t nChunks = (end - begin + kChunk - 1) / kChunk;
    ParallelFor(nChunks, 1, [&](std::size_t c0, std::size_t c1) {
      for (std::size_t c = c0; c < c1; ++c) {
        ChunkOut<Rec>& out = chunks[c];
        out.recs.clear();
        out.bins.resize(bands);
        for (auto& b : out.bins) b.clear();
        const std::size_t p0 = begin + c * kChunk, p1 = std::min(end, p0 + kChunk);
        for (std::size_t p = p0; p < p1; ++p) emit(s, p, out.recs);
        for (std::size_t r = 0; r < out.recs.size(); ++r) {
          const int b0 = RowMin(out.recs[r]) / kBandRows, b1 = RowMax(out.recs[r]) / kBandRows;
          for (int b = b0; b <= b1; ++b) out.bins[b].push_back(static_cast<std::uint32_t>(r));
        }
      }
    });
    auto rasterBands = [&](std::size_t b0, std::size_t b1) {
      for (std::size_t b = b0; b < b1; ++b) {
        const int row0 = static_cast<int>(b) * kBandRows, row1 = row0 + kBandRows - 1;
        for (std::size_t c = 0; c < nChunks; ++c)
          for (std::uint32_t r : chunks[c].bins[b]) raster(chunks[c].recs[r], row0, row1);
      }
    };
    // Waking the workers costs more than a few primitives take: draw calls
    // of a handful of them (a polyline, a marker) stay on this thread. The
    // bands are independent, so the pixels are the same either way.
    std::size_t records = 0;
    for (std::size_t c = 0; c < nChunks; ++c) records += chunks[c].recs.size();
    if (records < kSerialRecords) {
      rasterBands(0, static_cast<std::size_t>(bands));
    } else {
      ParallelFor(static_cast<std::size_t>(bands), 1, rasterBands);
    }
  }
}

}  // namespace

void Draw(const Target& t, const DrawCall& dc, const ClipVertex* v, const std::uint16_t* oc) {
  const RasterState& rs = dc.state->raster;
  const std::size_t count = dc.primCount;
  const Prim prim = PrimOf(dc.type);
  if (t.color == nullptr || t.width <= 0 || t.height <= 0 || count == 0) return;
  if (rs.clipX0 >= rs.clipX1 || rs.clipY0 >= rs.clipY1) return;
  FragOps f;
  f.t = t;
  f.zTest = rs.zTest && t.depth != nullptr;
  f.zWrite = rs.zTest && rs.zWrite && t.depth != nullptr;
  f.zFunc = rs.zFunc;
  f.blend = rs.blend && !(rs.srcBlend == BlendFactor::One && rs.dstBlend == BlendFactor::Zero);
  f.sb = rs.srcBlend;
  f.db = rs.dstBlend;
  f.multisample = rs.multisample && t.samples > 1;
  if (!rs.zTest) f.t.depth = nullptr;
  SetupInput s{dc, rs, v, oc, GuardFactor(rs, true), GuardFactor(rs, false)};
  const int bands = (rs.clipY1 + kBandRows - 1) / kBandRows;
  switch (prim) {
    case Prim::Triangles:
      RunBatches<Tri>(s, count, bands, EmitTriangles,
                      [&](const Tri& tr, int r0, int r1) { RasterTriRows(tr, f, r0, r1); });
      break;
    case Prim::Points:
      RunBatches<Tri>(s, count, bands, EmitPoint,
                      [&](const Tri& tr, int r0, int r1) { RasterTriRows(tr, f, r0, r1); });
      break;
    case Prim::Lines:
      RunBatches<Line>(s, count, bands, EmitLine,
                       [&](const Line& l, int r0, int r1) { RasterLineRows(l, f, rs, r0, r1); });
      break;
  }
}

}  // namespace d3d9sw
