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

// On Windows the pointers and functions are imported from ZimGlobals.dll.
#if defined(_WIN32) && defined(ZIMGLOBALS_BUILD)
#define ZIMG_API __declspec(dllexport)
#elif defined(_WIN32)
#define ZIMG_API __declspec(dllimport)
#else
#define ZIMG_API
#endif

extern "C" {

#define ZIM_DECLARE_POINTER(num, name, R, ARGS, kind, value) \
  typedef R(*name##_t) ARGS;                                 \
  extern ZIMG_API name##_t name;                             \
  ZIMG_API void ZimGSet_##name(name##_t entry);
ZIM_OPERATIONS(ZIM_DECLARE_POINTER)
#undef ZIM_DECLARE_POINTER

/// Loads the display library (`path`; when null "libvorerar.so.1" from the
/// library search path, else from the folder of the globals library itself;
/// on Windows "vorerar.dll" from the folder of ZimGlobals.dll, else from the
/// application's and the system's folders)
/// so that it registers its operations. Returns 1 when the module is loaded
/// and every operation is registered, else 0.
ZIMG_API int ZimGLoadVorerar(const char* path);

/// Number of operations registered so far (0 to 154).
ZIMG_API int ZimGRegisteredCount(void);

/// For operation number 1..154: how many times its setter was called, and the
/// position (1-based) of its latest call among all setter calls.
ZIMG_API int ZimGSetterCalls(int number);
ZIMG_API int ZimGSetterOrder(int number);
}
