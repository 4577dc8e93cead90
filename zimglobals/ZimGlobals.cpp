// Storage for the 154 operation pointers and their setters.
#include "ZimGlobals.h"

#include <string>

#include "platform/win/winbase.h"

#ifdef _WIN32
#include <windows.h>
#define ZIM_VISIBLE __declspec(dllexport)
#define VORERAR_MODULE_SONAME "vorerar.dll"
#else
#include <dlfcn.h>
#define ZIM_VISIBLE __attribute__((visibility("default")))
// The module's soname, set by the build.
#ifndef VORERAR_MODULE_SONAME
#define VORERAR_MODULE_SONAME "libvorerar.so.1"
#endif
#endif

extern "C" {

// How often and in which position each setter was called, for hosts that
// check the registration.
static int gSetterCalls[ZIM_OPERATION_COUNT + 1];
static int gSetterOrder[ZIM_OPERATION_COUNT + 1];
static int gSetterSequence;

static void NoteSetter(int number) {
  ++gSetterCalls[number];
  gSetterOrder[number] = ++gSetterSequence;
}

#define ZIM_DEFINE_POINTER(num, name, R, ARGS, kind, value) \
  ZIM_VISIBLE name##_t name = nullptr;                      \
  ZIM_VISIBLE void ZimGSet_##name(name##_t entry) {         \
    name = entry;                                           \
    NoteSetter(num);                                        \
  }
ZIM_OPERATIONS(ZIM_DEFINE_POINTER)
#undef ZIM_DEFINE_POINTER

ZIM_VISIBLE int ZimGSetterCalls(int number) {
  return number >= 1 && number <= ZIM_OPERATION_COUNT ? gSetterCalls[number] : 0;
}

ZIM_VISIBLE int ZimGSetterOrder(int number) {
  return number >= 1 && number <= ZIM_OPERATION_COUNT ? gSetterOrder[number] : 0;
}

ZIM_VISIBLE int ZimGRegisteredCount(void) {
  int n = 0;
#define ZIM_COUNT_POINTER(num, name, R, ARGS, kind, value) n += name != nullptr ? 1 : 0;
  ZIM_OPERATIONS(ZIM_COUNT_POINTER)
#undef ZIM_COUNT_POINTER
  return n;
}

#ifdef _WIN32
// The module from the folder of this DLL, where a host installs both; else
// by name from the application's folder and the system folders (never from
// the current folder, where a planted DLL could wait).
static HMODULE OpenModuleByName() {
  HMODULE self = nullptr;
  char path[MAX_PATH];
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&ZimGLoadVorerar), &self) != 0) {
    const DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
      std::string beside(path, n);
      const std::size_t slash = beside.find_last_of("\\/");
      if (slash != std::string::npos) {
        beside.replace(slash + 1, std::string::npos, VORERAR_MODULE_SONAME);
        if (HMODULE module = LoadLibraryA(beside.c_str())) return module;
      }
    }
  }
  return LoadLibraryExA(VORERAR_MODULE_SONAME, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

ZIM_VISIBLE int ZimGLoadVorerar(const char* path) {
  // The module stays loaded for the life of the process.
  HMODULE module = path != nullptr ? LoadLibraryA(path) : OpenModuleByName();
  if (module == nullptr) return 0;  // LoadLibrary has said why
  const bool whole = ZimGRegisteredCount() == ZIM_OPERATION_COUNT;
  SetLastError(whole ? ERROR_SUCCESS : ERROR_PROC_NOT_FOUND);
  return whole ? 1 : 0;
}
#else
// The module by its soname from the library search path, else from the
// folder this library was loaded from, where an install puts both. (The
// search path alone covers that folder only through this library's RUNPATH,
// which dlopen does not consult when a preloaded library such as a
// sanitizer's runtime makes the call on its behalf.)
static void* OpenModuleBySoname() {
  void* module = dlopen(VORERAR_MODULE_SONAME, RTLD_NOW | RTLD_GLOBAL);
  if (module != nullptr) return module;
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&ZimGLoadVorerar), &self) == 0 || self.dli_fname == nullptr) {
    return nullptr;
  }
  std::string beside = self.dli_fname;
  const std::size_t slash = beside.rfind('/');
  if (slash == std::string::npos) return nullptr;
  beside.replace(slash + 1, std::string::npos, VORERAR_MODULE_SONAME);
  return dlopen(beside.c_str(), RTLD_NOW | RTLD_GLOBAL);
}

ZIM_VISIBLE int ZimGLoadVorerar(const char* path) {
  // The module stays loaded for the life of the process, as a host's DLL does.
  void* module = path != nullptr ? dlopen(path, RTLD_NOW | RTLD_GLOBAL) : OpenModuleBySoname();
  if (module == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  const bool whole = ZimGRegisteredCount() == ZIM_OPERATION_COUNT;
  SetLastError(whole ? ERROR_SUCCESS : ERROR_PROC_NOT_FOUND);
  return whole ? 1 : 0;
}
#endif
}
