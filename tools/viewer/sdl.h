// SDL2 and SDL2_ttf, opened when a viewer starts rather than when the
// program does. Linked, they and the libraries they bring (X11, Wayland,
// sound, some fifty in all) would be loaded at every start of the command,
// which is the larger part of a short render's start-up.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>

namespace view {

// The functions the viewer calls (SDL_BlitSurface is a macro for
// SDL_UpperBlit).
// clang-format off
#define VIEWER_SDL_FUNCTIONS(X)         \
  X(SDL_Init)                           \
  X(SDL_Quit)                           \
  X(SDL_GetError)                       \
  X(SDL_GetCurrentVideoDriver)          \
  X(SDL_SetHint)                        \
  X(SDL_CreateWindow)                   \
  X(SDL_DestroyWindow)                  \
  X(SDL_SetWindowTitle)                 \
  X(SDL_GetWindowSurface)               \
  X(SDL_UpdateWindowSurface)            \
  X(SDL_CreateRGBSurfaceWithFormatFrom) \
  X(SDL_FreeSurface)                    \
  X(SDL_UpperBlit)                      \
  X(SDL_FillRect)                       \
  X(SDL_MapRGB)                         \
  X(SDL_WaitEvent)                      \
  X(SDL_GetMouseState)                  \
  X(SDL_GetModState)
#define VIEWER_TTF_FUNCTIONS(X) \
  X(TTF_Init)                   \
  X(TTF_Quit)                   \
  X(TTF_WasInit)                \
  X(TTF_OpenFont)               \
  X(TTF_CloseFont)              \
  X(TTF_RenderUTF8_Blended)     \
  X(TTF_SizeUTF8)
// clang-format on

// Each function under its own name.
struct Sdl {
#define VIEWER_SDL_POINTER(name) decltype(&::name) name = nullptr;
  VIEWER_SDL_FUNCTIONS(VIEWER_SDL_POINTER)
  VIEWER_TTF_FUNCTIONS(VIEWER_SDL_POINTER)
#undef VIEWER_SDL_POINTER
};

// The functions, the libraries opened on the first call; null, with a
// one-line reason in `error`, when a library or a function is missing.
const Sdl* OpenSdl(std::string& error);

}  // namespace view
