/*
 * Loads SDL2 at run time and fills a table of function pointers that callers use in place of
 * linked functions. The first sdlLibrary() call does the work; its outcome, good or bad, is kept
 * for all later calls.
 */
#include "platform/frontends/sdl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace rs {

namespace {

// SDL2's stable library name; every SDL 2 release keeps it.
constexpr const char* kSoname = "libSDL2-2.0.so.0";

struct Loaded {
  SdlLibrary functions;
  bool ok = false;
  std::string why;
};

Loaded load() {
  Loaded l;
  // RTLD_NOW brings unresolved symbols to light here rather than in the middle of a later call.
  void* handle = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
#ifdef ROCKSIM_SDL2_LIBDIR
  if (!handle) handle = ::dlopen(ROCKSIM_SDL2_LIBDIR "/libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
#endif
  if (!handle) {
    const char* e = ::dlerror();
    l.why = std::string("cannot load SDL2: ") + (e ? e : kSoname);
    return l;
  }
  // The handle is kept to the end: SDL's threads and exit handlers live in it.
#define ROCKSIM_SDL_RESOLVE(name)                                                 \
  l.functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name)); \
  if (!l.functions.name) {                                                        \
    l.why = "the SDL2 library found lacks " #name "";                             \
    return l;                                                                     \
  }
  ROCKSIM_SDL_FUNCTIONS(ROCKSIM_SDL_RESOLVE)
#undef ROCKSIM_SDL_RESOLVE
  SDL_version v{};
  // Can be called only now that the table is filled.
  l.functions.SDL_GetVersion(&v);
  if (v.major != 2) {
    l.why = "the SDL library found is not SDL 2";
    return l;
  }
  l.ok = true;
  return l;
}

std::once_flag gOnce;
const Loaded* gLoaded = nullptr;

}  // namespace

const SdlLibrary* sdlLibrary(std::string* why) {
  // call_once makes threads that arrive together wait for one load. The result is never deleted,
  // so the pointers handed out stay valid even while static objects are destroyed.
  std::call_once(gOnce, [] { gLoaded = new Loaded(load()); });
  if (!gLoaded->ok) {
    if (why) *why = gLoaded->why;
    return nullptr;
  }
  return &gLoaded->functions;
}

}  // namespace rs
