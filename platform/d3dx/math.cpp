// The matrix and vector helpers are plain single-precision arithmetic on the
// records of d3dx9.h: the same code as on Linux.
#include "platform/d3d9/d3dxmath.cpp"  // NOLINT(bugprone-suspicious-include)
