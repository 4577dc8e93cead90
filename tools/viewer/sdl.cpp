#include "tools/viewer/sdl.h"

#include <dlfcn.h>

namespace view {

namespace {

// By the names the runtime packages install (libsdl2-2.0-0, libsdl2-ttf-2.0-0).
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";
constexpr const char* kTtfLibrary = "libSDL2_ttf-2.0.so.0";

// `library` opened for the rest of the process; null, with the reason,
// when it cannot be.
void* OpenLibrary(const char* library, std::string& error) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = std::string("no window can be opened: ") + (why != nullptr ? why : library);
  }
  return handle;
}

// Every function of both lists; false, with the reason, at the first
// library or function that is missing.
bool Bind(Sdl& s, std::string& error) {
  void* sdl = OpenLibrary(kSdlLibrary, error);
  if (sdl == nullptr) return false;
  void* ttf = OpenLibrary(kTtfLibrary, error);
  if (ttf == nullptr) return false;
#define VIEWER_SDL_BIND(handle, file, name)                                     \
  s.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));           \
  if (s.name == nullptr) {                                                      \
    error = std::string("no window can be opened: ") + file + " has no " #name; \
    return false;                                                               \
  }
#define VIEWER_SDL_BIND_SDL(name) VIEWER_SDL_BIND(sdl, kSdlLibrary, name)
#define VIEWER_SDL_BIND_TTF(name) VIEWER_SDL_BIND(ttf, kTtfLibrary, name)
  VIEWER_SDL_FUNCTIONS(VIEWER_SDL_BIND_SDL)
  VIEWER_TTF_FUNCTIONS(VIEWER_SDL_BIND_TTF)
#undef VIEWER_SDL_BIND_TTF
#undef VIEWER_SDL_BIND_SDL
#undef VIEWER_SDL_BIND
  return true;
}

}  // namespace

const Sdl* OpenSdl(std::string& error) {
  static std::string failure;
  static Sdl sdl;
  static const bool ok = Bind(sdl, failure);
  if (ok) return &sdl;
  error = failure;
  return nullptr;
}

}  // namespace view
