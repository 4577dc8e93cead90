// The entry points of the 154 operations, declared from the operation table.
// Each is defined in the host/ops_*.cpp file of its family; none throws.
#pragma once

#include "ZimOperations.h"

namespace vorerar::ops {

#define ZIM_DECLARE_ENTRY(num, name, R, ARGS, kind, value) R name ARGS noexcept;
ZIM_OPERATIONS(ZIM_DECLARE_ENTRY)
#undef ZIM_DECLARE_ENTRY

}  // namespace vorerar::ops
