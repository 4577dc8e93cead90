// Recording the scene and drawing it in batches.
#include "platform/d3d9/scene.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>

#include "platform/d3d9/assembly.h"
#include "platform/d3d9/threads.h"

namespace platform::d3d9 {

namespace {

// Primitives a setup task takes on, at least (a task ends after the draw
// that reaches this) or at most (pieces of large draws).
constexpr std::size_t kTaskPrims = 1024;
// Draws with more vertices than this are processed in parallel pieces
// before their setup tasks; pieces small enough that a selection of
// 10,000 segments (20,000 vertices) is shared among several threads.
constexpr std::size_t kLargeVertices = 4096;
constexpr std::size_t kVertexPiece = 2048;
// Primitives set up before the tiles are drawn: bounds the memory of the
// set-up records.
constexpr std::size_t kBatchPrims = std::size_t{1} << 17;
// Batches of at most this many primitives are set up, and tiles of less
// pixel work than this (Bins::Work) drawn, on the calling thread: waking
// the workers costs more than such a share of the work.
constexpr std::size_t kSerialPrims = 4096;
constexpr std::size_t kSerialWork = 4096;
// A scene holding more than this is drawn at once. The records are
// bounded by their bytes rather than by their count, so that a whole pass
// of a large CAD scene (the pick pass of 100,000 polylines and 10,000 texts
// takes some 30 MB) stays one scene and can be deferred as one.
constexpr std::size_t kMaxScenePrims = std::size_t{1} << 24;
constexpr std::size_t kMaxRecordBytes = std::size_t{64} << 20;
constexpr std::size_t kMaxKeptBytes = std::size_t{64} << 20;
constexpr std::size_t kBlockBytes = std::size_t{64} << 10;

// Scratch for the vertices of small draws, one per thread.
struct VertexScratch {
  std::vector<ClipVertex> vertices;
  std::vector<std::uint16_t> outcodes;
  std::vector<ScreenVertex> screen;
};
thread_local VertexScratch tScratch;

}  // namespace

// ---------------------------------------------------------------------------
// Recording

std::uint64_t Scene::NewGeneration() {
  // One count for every scene: a device keeps a deferred scene beside the
  // one it records, and a buffer's mark must name one of them.
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void Scene::Bind(const Target& t) {
  target_ = t;
  grid_ = TileGrid(t.width, t.height);
}

const DrawState* Scene::AddState(const DrawState& s) {
  states_.push_back(s);
  return &states_.back();
}

// Draws with the same state and material, of lists of the same primitives
// from vertices that follow each other, are drawn as one: the same
// primitives in the same order.
bool Scene::Extend(const DrawCall& dc) {
  if (commands_.empty() || commands_.back().clear) return false;
  DrawCall& last = draws_[commands_.back().index];
  const bool list =
      dc.type == D3DPT_POINTLIST || dc.type == D3DPT_LINELIST || dc.type == D3DPT_TRIANGLELIST;
  if (!list || last.type != dc.type || last.state != dc.state || last.indices != nullptr ||
      dc.indices != nullptr || last.pretransformed != dc.pretransformed ||
      last.stride != dc.stride ||
      std::memcmp(&last.material, &dc.material, sizeof dc.material) != 0 ||
      last.vertices + last.vertexCount * last.stride != dc.vertices)
    return false;
  last.primCount += dc.primCount;
  last.vertexCount += dc.vertexCount;
  prims_ += dc.primCount;
  return true;
}

void Scene::AddDraw(const DrawCall& dc) {
  if (Extend(dc)) return;
  draws_.push_back(dc);
  try {
    commands_.push_back({false, static_cast<std::uint32_t>(draws_.size() - 1)});
  } catch (...) {
    draws_.pop_back();
    throw;
  }
  prims_ += dc.primCount;
}

void Scene::AddClear(const ClearRec& c) {
  clears_.push_back(c);
  try {
    commands_.push_back({true, static_cast<std::uint32_t>(clears_.size() - 1)});
  } catch (...) {
    clears_.pop_back();
    throw;
  }
  ++prims_;
}

const std::uint8_t* Scene::Keep(const void* data, std::size_t bytes, std::size_t room) {
  std::uint8_t* out = Room(room);
  if (bytes != 0) std::memcpy(out, data, bytes);
  return out;
}

std::uint8_t* Scene::Room(std::size_t bytes) {
  // Vertices and indices need four-byte alignment.
  const std::size_t size = (bytes + 3) & ~std::size_t{3};
  if (blocks_.empty() || blockUsed_ + size > blockSize_) {
    const std::size_t n = std::max(size, kBlockBytes);
    blocks_.push_back(std::make_unique<std::uint8_t[]>(n));
    blockSize_ = n;
    blockUsed_ = 0;
  }
  std::uint8_t* out = blocks_.back().get() + blockUsed_;
  blockUsed_ += size;
  kept_ += size;
  return out;
}

bool Scene::Full() const {
  const std::size_t records =
      draws_.size() * sizeof(DrawCall) + commands_.size() * sizeof(Command) +
      clears_.size() * sizeof(ClearRec) + states_.size() * sizeof(DrawState);
  return prims_ > kMaxScenePrims || records > kMaxRecordBytes || kept_ > kMaxKeptBytes;
}

void Scene::Discard() { Reset(); }

void Scene::Reset() {
  commands_.clear();
  draws_.clear();
  clears_.clear();
  states_.clear();
  processed_.clear();
  blocks_.clear();
  blockUsed_ = blockSize_ = kept_ = prims_ = 0;
  generation_ = NewGeneration();
}

// ---------------------------------------------------------------------------
// Drawing

bool Scene::Large(const DrawCall& dc) {
  return dc.vertexCount > kLargeVertices || dc.primCount > kTaskPrims;
}

void Scene::Flush() {
  try {
    if (!Empty() && target_.color != nullptr) DrawBatches();
  } catch (const std::bad_alloc&) {
    // Without memory to plan a batch the rest of the scene is left out.
  }
  Reset();
}

void Scene::DrawBatches() {
  Cursor cursor;
  while (cursor.command < commands_.size()) {
    PlanBatch(&cursor);
    ProcessLarge();
    if (bins_.size() < tasks_.size()) bins_.resize(tasks_.size());
    auto run = [&](std::size_t b, std::size_t e) {
      for (std::size_t i = b; i < e; ++i) RunTask(tasks_[i], bins_[i]);
    };
    // A few thousand primitives (an overlay over a restored frame) are set
    // up faster than the workers wake.
    if (batchPrims_ <= kSerialPrims) {
      run(0, tasks_.size());
    } else {
      ParallelFor(tasks_.size(), 1, run);
    }
    DrawTiles();
    // Large draws whose last piece is drawn give their vertices back.
    while (!processed_.empty() && processed_.front().command < cursor.command) {
      VertexStore& done = processed_.front().store;
      if (done.capacity > spare_.capacity) std::swap(spare_, done);
      processed_.pop_front();
    }
  }
}

// Plans the next batch from the cursor into pieces_ and tasks_.
void Scene::PlanBatch(Cursor* cursor) {
  pieces_.clear();
  tasks_.clear();
  std::size_t& batchPrims = batchPrims_;
  std::size_t taskPrims = 0;
  batchPrims = 0;
  auto closeTask = [&] {
    const std::size_t first = tasks_.empty() ? 0 : tasks_.back().last;
    if (pieces_.size() > first) tasks_.push_back({first, pieces_.size()});
    taskPrims = 0;
  };
  while (cursor->command < commands_.size() && batchPrims < kBatchPrims) {
    const Command& c = commands_[cursor->command];
    if (!c.clear && Large(draws_[c.index])) {
      closeTask();
      PlanLarge(cursor, draws_[c.index], &batchPrims);
      continue;
    }
    const std::size_t prims = c.clear ? 1 : draws_[c.index].primCount;
    pieces_.push_back({static_cast<std::uint32_t>(cursor->command), 0, prims});
    ++cursor->command;
    batchPrims += prims;
    taskPrims += prims;
    if (taskPrims >= kTaskPrims) closeTask();
  }
  closeTask();
}

// Plans the next pieces of a large draw, each a task of its own.
void Scene::PlanLarge(Cursor* cursor, const DrawCall& dc, std::size_t* batchPrims) {
  if (cursor->prim == 0) {
    processed_.emplace_back();
    processed_.back().command = cursor->command;
  }
  while (cursor->prim < dc.primCount && *batchPrims < kBatchPrims) {
    const std::size_t n = std::min(kTaskPrims, dc.primCount - cursor->prim);
    pieces_.push_back(
        {static_cast<std::uint32_t>(cursor->command), cursor->prim, cursor->prim + n});
    tasks_.push_back({pieces_.size() - 1, pieces_.size()});
    cursor->prim += n;
    *batchPrims += n;
  }
  if (cursor->prim == dc.primCount) {
    ++cursor->command;
    cursor->prim = 0;
  }
}

void Scene::VertexStore::Reserve(std::size_t n) {
  if (capacity >= n) return;
  capacity = 0;
  vertices.reset(new ClipVertex[n]);
  outcodes.reset(new std::uint16_t[n]);
  screen.reset(new ScreenVertex[n]);
  capacity = n;
}

Scene::Processed* Scene::ProcessedOf(std::size_t command) {
  for (Processed& p : processed_)
    if (p.command == command) return &p;
  return nullptr;
}

// Processes the vertices of the large draws planned for the first time.
void Scene::ProcessLarge() {
  struct Job {
    Processed* target;
    std::size_t begin, end;
  };
  std::vector<Job> jobs;
  for (Processed& p : processed_) {
    if (p.done) continue;
    p.done = true;
    const DrawCall& dc = draws_[commands_[p.command].index];
    try {
      if (spare_.capacity >= dc.vertexCount) std::swap(p.store, spare_);
      p.store.Reserve(dc.vertexCount);
      for (std::size_t b = 0; b < dc.vertexCount; b += kVertexPiece)
        jobs.push_back({&p, b, std::min(dc.vertexCount, b + kVertexPiece)});
    } catch (const std::bad_alloc&) {
      // Without memory for its vertices the draw is left out.
      p.failed = true;
    }
  }
  ParallelFor(jobs.size(), 1, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) {
      const Job& j = jobs[i];
      const DrawCall& dc = draws_[commands_[j.target->command].index];
      VertexStore& store = j.target->store;
      ClipVertex* v = store.vertices.get();
      std::uint16_t* oc = store.outcodes.get();
      ProcessVertices(dc, j.begin, j.end, v, oc);
      for (std::size_t k = j.begin; k < j.end; ++k)
        if (!(oc[k] & (kOutW | kOutBad))) store.screen[k] = ToScreen(v[k], dc.state->raster);
    }
  });
}

void Scene::RunTask(const Task& task, Bins& bins) {
  bins.Reset(grid_);
  try {
    for (std::size_t i = task.first; i < task.last; ++i) SetUp(pieces_[i], bins);
    bins.Sort();
  } catch (const std::bad_alloc&) {
    // Without memory the task's share of the scene is left out.
    bins.Reset(grid_);
  }
}

// Clips, sets up and bins the primitives of one piece.
void Scene::SetUp(const Piece& piece, Bins& bins) {
  const Command& c = commands_[piece.command];
  if (c.clear) {
    bins.Add(clears_[c.index]);
    return;
  }
  const DrawCall& dc = draws_[c.index];
  const ClipVertex* v;
  const std::uint16_t* oc;
  const ScreenVertex* screen = nullptr;
  if (Processed* p = ProcessedOf(piece.command)) {
    if (p->failed) return;
    v = p->store.vertices.get();
    oc = p->store.outcodes.get();
    screen = p->store.screen.get();
  } else {
    VertexScratch& s = tScratch;
    if (s.vertices.size() < dc.vertexCount) {
      s.vertices.resize(dc.vertexCount);
      s.outcodes.resize(dc.vertexCount);
      s.screen.resize(dc.vertexCount);
    }
    ProcessVertices(dc, 0, dc.vertexCount, s.vertices.data(), s.outcodes.data());
    v = s.vertices.data();
    oc = s.outcodes.data();
    // A vertex is shared by several triangles of a mesh: each is brought
    // to the screen once.
    if (PrimOf(dc.type) != Prim::Points) {
      for (std::size_t k = 0; k < dc.vertexCount; ++k)
        if (!(oc[k] & (kOutW | kOutBad))) s.screen[k] = ToScreen(v[k], dc.state->raster);
      screen = s.screen.data();
    }
  }
  const RasterState& rs = dc.state->raster;
  const SetupInput in{dc, rs, v, oc, screen, GuardFactor(rs, true), GuardFactor(rs, false)};
  bins.SetUp(in, piece.begin, piece.end);
}

// Draws the tiles from the bins of the batch's tasks, in order.
void Scene::DrawTiles() {
  std::size_t records = 0, work = 0;
  for (std::size_t i = 0; i < tasks_.size(); ++i) {
    records += bins_[i].Records();
    work += bins_[i].Work();
  }
  if (records == 0) return;
  auto draw = [&](std::size_t b, std::size_t e) {
    for (std::size_t tile = b; tile < e; ++tile) {
      const TileRect r = grid_.Rect(static_cast<int>(tile));
      for (std::size_t i = 0; i < tasks_.size(); ++i)
        bins_[i].DrawTile(static_cast<int>(tile), target_, r);
    }
  };
  const std::size_t tiles = static_cast<std::size_t>(grid_.Count());
  if (work < kSerialWork) {
    draw(0, tiles);
  } else {
    ParallelFor(tiles, 1, draw);
  }
}

}  // namespace platform::d3d9
