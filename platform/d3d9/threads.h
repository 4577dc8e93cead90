// Worker threads of the software device (internal).
#pragma once

#include <cstddef>
#include <functional>

namespace platform::d3d9 {

// Runs fn(begin, end) over [0, n) in pieces of about `grain`, on the worker
// threads when there is enough work.
void ParallelFor(std::size_t n, std::size_t grain,
                 const std::function<void(std::size_t, std::size_t)>& fn);

// Number of threads the rasterizer uses; 0 restores the automatic choice.
void SetThreadCount(int n);
int ThreadCount();

}  // namespace platform::d3d9
