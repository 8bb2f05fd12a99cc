#pragma once
// SDL2, loaded when a window or the sound device is first wanted rather than when the program starts: a
// program in the terminal or headless never loads SDL and the dozens of libraries SDL brings with it.
// Only SDL's headers are used at build time; the functions come from the shared library at run time, each
// with the type its header declares.
#include <SDL.h>

#include <string>

namespace rs {

// clang-format off
#define ROCKSIM_SDL_FUNCTIONS(X)                                                                      \
  X(SDL_GetVersion) X(SDL_GetError) X(SDL_SetHint) X(SDL_InitSubSystem) X(SDL_QuitSubSystem)           \
  X(SDL_GetCurrentVideoDriver) X(SDL_GetDesktopDisplayMode) X(SDL_CreateWindow) X(SDL_DestroyWindow)   \
  X(SDL_SetWindowMinimumSize) X(SDL_SetWindowFullscreen) X(SDL_GetWindowFlags) X(SDL_HideWindow)       \
  X(SDL_SetWindowTitle) X(SDL_GetWindowSurface) X(SDL_UpdateWindowSurface)                             \
  X(SDL_UpdateWindowSurfaceRects) X(SDL_MapRGB) X(SDL_GetRGB)             \
  X(SDL_LockSurface) X(SDL_UnlockSurface) X(SDL_ConvertPixels) X(SDL_StartTextInput) X(SDL_PollEvent)                       \
  X(SDL_WaitEventTimeout) X(SDL_PushEvent) X(SDL_GetModState) X(SDL_OpenAudioDevice)                   \
  X(SDL_CloseAudioDevice) X(SDL_PauseAudioDevice) X(SDL_QueueAudio)
// clang-format on

struct SdlLibrary {
#define ROCKSIM_SDL_MEMBER(name) decltype(&::name) name = nullptr;
  ROCKSIM_SDL_FUNCTIONS(ROCKSIM_SDL_MEMBER)
#undef ROCKSIM_SDL_MEMBER
};

// SDL's functions, the library loaded on the first call (from the system's library path, else from the
// folder it was found in at build time). nullptr, with the reason in *why, when it cannot be loaded or
// lacks a function; later calls give the same answer without trying again.
const SdlLibrary* sdlLibrary(std::string* why = nullptr);

}  // namespace rs
