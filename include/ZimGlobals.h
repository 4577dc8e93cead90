/// @file ZimGlobals.h
/// The host's globals library: one function pointer per operation of the
/// display library, under the operation's own name, and its setter.
///
/// A host includes this header, links ZimGlobals, and loads vorerar: either by
/// linking it (the CMake target `vorerar::host` of the installed package, or
/// `vorerar_host` in the source tree, keeps the link although the module
/// exports nothing) or by calling ZimGLoadVorerar(). Loading registers every
/// operation; from then on the host calls them through these pointers, for
/// example zimShowAppendController(hwnd). What each operation does and what
/// each of its arguments is: ZimOperations.h, above each entry of its table,
/// and the operations' pages of the API documentation.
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
/// and every operation is registered, else 0. The thread's last error
/// (GetLastError) then says why: 126 (ERROR_MOD_NOT_FOUND) when the module
/// could not be loaded, 127 (ERROR_PROC_NOT_FOUND) when it did not register
/// every operation, 0 after a load that did.
ZIMG_API int ZimGLoadVorerar(const char* path);

/// Number of operations registered so far (0 to 154).
ZIMG_API int ZimGRegisteredCount(void);

/// How many times the setter of operation `number` (1 to 154) was called: 1
/// for every operation after the library was loaded once; 0 for a number
/// outside 1 to 154.
ZIMG_API int ZimGSetterCalls(int number);

/// Where the latest call of the setter of operation `number` (1 to 154) came
/// among all setter calls, counting from 1: a library loaded once registers
/// in table order, so operation n answers n. 0 for a setter never called or
/// a number outside 1 to 154.
ZIMG_API int ZimGSetterOrder(int number);
}
