// The scene (internal): the draws and clears issued since something last
// needed the pixels, kept in submission order, and the drawing of them.
//
// Nothing is rasterized when it is issued. When the pixels are needed the
// scene is drawn in batches: the vertices of large draws are processed in
// parallel pieces; then setup tasks, each a run of small draws or a piece
// of a large one, process the vertices of their small draws, clip and set
// up the primitives and sort them into the tiles of the target; then the
// tiles are drawn in parallel, each from the tasks in order. Every pixel is
// written by one thread in submission order, so the result does not depend
// on the number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/d3d9/bin.h"
#include "platform/d3d9/drawcall.h"

namespace platform::d3d9 {

class Scene {
 public:
  // The target the recorded commands draw into; its depth may be null.
  // Binding is only allowed while the scene is empty.
  void Bind(const Target& t);
  // The colour pixels of the bound target, given when the scene is drawn.
  void BindColor(std::uint32_t* color) { target_.color = color; }
  // The depth pixels of a target bound with depth, given again when a
  // deferred scene is drawn into depth of its own.
  void BindDepth(std::uint16_t* depth) { target_.depth = depth; }
  bool HasDepth() const { return target_.depth != nullptr; }
  bool Empty() const { return commands_.empty(); }
  // A mark of the commands recorded since the scene was last flushed or
  // discarded, new at each of those and unlike the mark of any other scene.
  std::uint64_t Generation() const { return generation_; }

  // Keeps a copy of a draw state for the draws recorded after it; the copy
  // lives until the scene is drawn. May throw std::bad_alloc, as may the
  // other calls that record.
  const DrawState* AddState(const DrawState& s);
  // Records a draw. What its vertex and index sources point to must stay
  // as it is until the scene is drawn; Keep copies caller memory for it.
  void AddDraw(const DrawCall& dc);
  void AddClear(const ClearRec& c);
  // A copy of `bytes` of caller memory in `room` bytes that live as long as
  // the scene; consecutive copies lie one after the other.
  const std::uint8_t* Keep(const void* data, std::size_t bytes, std::size_t room);
  std::uint8_t* Room(std::size_t bytes);
  // Whether the scene has grown large enough to be drawn now.
  bool Full() const;

  // Draws everything recorded into the bound target and empties the scene.
  void Flush();
  // Empties the scene without drawing.
  void Discard();

 private:
  struct Command {
    bool clear;
    std::uint32_t index;  // into draws_ or clears_
  };
  // Primitives [begin, end) of a draw, or a clear.
  struct Piece {
    std::uint32_t command;
    std::size_t begin, end;
  };
  // Pieces [first, last) set up by one task.
  struct Task {
    std::size_t first, last;
  };
  // Room for the processed vertices of a large draw: in clip space, their
  // outcodes, and their screen positions where they are on the screen side
  // of w (its vertices are shared by several primitives).
  struct VertexStore {
    std::size_t capacity = 0;
    std::unique_ptr<ClipVertex[]> vertices;
    std::unique_ptr<std::uint16_t[]> outcodes;
    std::unique_ptr<ScreenVertex[]> screen;
    void Reserve(std::size_t n);  // may throw std::bad_alloc
  };
  // The vertices of a large draw, processed before its setup tasks.
  struct Processed {
    std::size_t command = 0;
    bool done = false;
    bool failed = false;
    VertexStore store;
  };
  // Where the planning of batches stands: a command, and a primitive in it.
  struct Cursor {
    std::size_t command = 0, prim = 0;
  };

  static bool Large(const DrawCall& dc);
  void DrawBatches();
  bool Extend(const DrawCall& dc);
  void PlanBatch(Cursor* cursor);
  void PlanLarge(Cursor* cursor, const DrawCall& dc, std::size_t* batchPrims);
  Processed* ProcessedOf(std::size_t command);
  void ProcessLarge();
  void RunTask(const Task& task, Bins& bins);
  void SetUp(const Piece& piece, Bins& bins);
  void DrawTiles();
  void Reset();

  static std::uint64_t NewGeneration();

  Target target_;
  TileGrid grid_;
  std::uint64_t generation_ = NewGeneration();
  std::vector<Command> commands_;
  std::vector<DrawCall> draws_;
  std::vector<ClearRec> clears_;
  std::deque<DrawState> states_;
  std::size_t prims_ = 0;
  // Caller memory kept for the draws.
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::size_t blockUsed_ = 0, blockSize_ = 0, kept_ = 0;
  // The batch being drawn.
  std::vector<Piece> pieces_;
  std::vector<Task> tasks_;
  std::size_t batchPrims_ = 0;  // primitives of the planned batch
  std::vector<Bins> bins_;
  std::deque<Processed> processed_;
  // The largest store given back, kept for the next large draw, so that a
  // mesh drawn frame after frame does not map fresh memory each time.
  VertexStore spare_;
};

}  // namespace platform::d3d9
