/// @file ZimGlobals.h
/// The host's globals library: one function pointer per operation of the
/// display library, under the operation's own name, and its setter.
///
/// A host includes this header, links ZimGlobals, and loads vorerar: either by
/// linking it (the CMake target `vorerar::host` of the installed package, or
/// `vorerar_host` in the source tree, keeps the link although the module
/// exports nothing) or by calling ZimGLoadVorerar(). Loading registers every
/// operation; from then on the host calls them through these pointers, for
/// example zimShowAppendController(hwnd). What each operation does:
/// ZimOperations.h, one line above each entry of its table.
#pragma once

#include "ZimOperations.h"

extern "C" {

#define ZIM_DECLARE_POINTER(num, name, R, ARGS, kind, value) \
  typedef R(*name##_t) ARGS;                                 \
  extern name##_t name;                                      \
  void ZimGSet_##name(name##_t entry);
ZIM_OPERATIONS(ZIM_DECLARE_POINTER)
#undef ZIM_DECLARE_POINTER

/// Loads the display library (`path`; when null "libvorerar.so.1" from the
/// library search path, else from the folder of the globals library itself)
/// so that it registers its operations. Returns 1 when the module is loaded
/// and every operation is registered, else 0.
int ZimGLoadVorerar(const char* path);

/// Number of operations registered so far (0 to 154).
int ZimGRegisteredCount(void);

/// How many times the setter of operation `number` (1 to 154) was called:
/// 1 after one load; 0 for an operation the library did not register, and
/// for a number outside 1 to 154.
int ZimGSetterCalls(int number);

/// Where the latest call of the setter of operation `number` (1 to 154)
/// came among all setter calls, counted from 1: a library that registers in
/// the order of the table gives each operation its own number. 0 for an
/// operation not registered, and for a number outside 1 to 154.
int ZimGSetterOrder(int number);
}
