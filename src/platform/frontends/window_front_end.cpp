#include "platform/frontends/window_front_end.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "platform/errors.h"
#include "platform/frontends/blink.h"
#include "platform/frontends/key_decoder.h"
#include "platform/frontends/quiet_stderr.h"
#include "platform/frontends/speaker.h"
#include "platform/machine.h"

namespace rs {

namespace {

// Window sizes to start with, the largest that fits the desktop comfortably.
constexpr int kStartSizes[][2] = {{1280, 960}, {960, 720}, {800, 600}, {640, 480}};
constexpr double kDesktopShare = 0.85;

// Two-code keys of SDL's key symbols (the keypad's keys when Num Lock is off).
uint8_t scanOf(SDL_Keycode k, Uint16 mod) {
  const bool numLock = mod & KMOD_NUM;
  switch (k) {
    case SDLK_UP: return scan::Up;
    case SDLK_DOWN: return scan::Down;
    case SDLK_LEFT: return scan::Left;
    case SDLK_RIGHT: return scan::Right;
    case SDLK_HOME: return scan::Home;
    case SDLK_END: return scan::End;
    case SDLK_PAGEUP: return scan::PgUp;
    case SDLK_PAGEDOWN: return scan::PgDn;
    case SDLK_INSERT: return scan::Ins;
    case SDLK_DELETE: return scan::Del;
    case SDLK_F1: case SDLK_F2: case SDLK_F3: case SDLK_F4: case SDLK_F5:
    case SDLK_F6: case SDLK_F7: case SDLK_F8: case SDLK_F9: case SDLK_F10:
      return static_cast<uint8_t>(scan::F1 + (k - SDLK_F1));
    case SDLK_F12: return 134;
    default: break;
  }
  if (numLock) return 0;
  switch (k) {
    case SDLK_KP_8: return scan::Up;
    case SDLK_KP_2: return scan::Down;
    case SDLK_KP_4: return scan::Left;
    case SDLK_KP_6: return scan::Right;
    case SDLK_KP_7: return scan::Home;
    case SDLK_KP_1: return scan::End;
    case SDLK_KP_9: return scan::PgUp;
    case SDLK_KP_3: return scan::PgDn;
    case SDLK_KP_0: return scan::Ins;
    case SDLK_KP_PERIOD: return scan::Del;
    default: return 0;
  }
}

// The PC's scan codes of Alt+letter (a..z) and Alt+digit (1..9, 0).
constexpr uint8_t kAltLetter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

void sleepSeconds(double s) {
  if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

}  // namespace

bool windowAvailable(std::string* why) {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if ((!x || !*x) && (!w || !*w) && (!driver || !*driver)) {
    if (why) *why = "no graphical display (DISPLAY and WAYLAND_DISPLAY are not set)";
    return false;
  }
  QuietStderr quiet;  // the drivers that do not fit say so on standard error
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (why) *why = std::string("cannot open the display: ") + SDL_GetError();
    return false;
  }
  // When the display cannot be reached SDL falls back to drawing into memory, which nobody would see.
  const std::string current = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const bool asked = driver && *driver;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (!asked && (current == "offscreen" || current == "dummy" || current.empty())) {
    if (why) *why = std::string("cannot open the display ") + (x && *x ? x : w ? w : "");
    return false;
  }
  return true;
}

WindowFrontEnd::WindowFrontEnd(const std::string& title, int width, int height) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");  // full screen stays when another window is used
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("cannot open the display: ") + SDL_GetError());
  if (width <= 0 || height <= 0) {
    width = 640;
    height = 480;
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(0, &dm) == 0) {
      for (const auto& s : kStartSizes) {
        if (s[0] <= dm.w * kDesktopShare && s[1] <= dm.h * kDesktopShare) {
          width = s[0];
          height = s[1];
          break;
        }
      }
    }
  }
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    const std::string e = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error("cannot open a window: " + e);
  }
  SDL_SetWindowMinimumSize(window_, 320, 240);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    const std::string e = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error("cannot draw in the window: " + e);
  }
  SDL_StartTextInput();
  speaker_ = std::make_unique<Speaker>();
}

WindowFrontEnd::~WindowFrontEnd() {
  speaker_.reset();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int WindowFrontEnd::outputWidth() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return w;
}

int WindowFrontEnd::outputHeight() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return h;
}

bool WindowFrontEnd::fullScreen() const { return SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP; }

void WindowFrontEnd::toggleFullScreen() {
  SDL_SetWindowFullscreen(window_, fullScreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  dirty_ = true;
}

void WindowFrontEnd::handleEvent(Machine& m, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      throw ProgramExit{0};
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) throw ProgramExit{0};
      dirty_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      dirty_ = true;
      break;
    case SDL_TEXTINPUT: {
      // Alt combinations came as two-code keys with their key press.
      if (SDL_GetModState() & KMOD_LALT) break;
      const DecodedInput d = decodeTerminalInput(e.text.text, true);
      for (Key k : d.keys) m.keyTyped(k);
      break;
    }
    case SDL_KEYDOWN: {
      const SDL_Keycode k = e.key.keysym.sym;
      const Uint16 mod = e.key.keysym.mod;
      const bool alt = mod & KMOD_ALT, ctrl = mod & KMOD_CTRL, shift = mod & KMOD_SHIFT;
      if (k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER))) {
        if (!e.key.repeat) toggleFullScreen();
        break;
      }
      if (k == SDLK_RETURN || k == SDLK_KP_ENTER) {
        m.keyTyped(Key::character(keycode::Enter));
      } else if (k == SDLK_BACKSPACE) {
        m.keyTyped(Key::character(keycode::Backspace));
      } else if (k == SDLK_ESCAPE) {
        m.keyTyped(Key::character(keycode::Esc));
      } else if (k == SDLK_TAB) {
        m.keyTyped(shift ? Key::extended(15) : Key::character(keycode::Tab));
      } else if (const uint8_t sc = scanOf(k, mod)) {
        m.keyTyped(Key::extended(sc));
      } else if (ctrl && !alt && k >= SDLK_a && k <= SDLK_z) {
        if (k == SDLK_c) throw ProgramExit{128 + 2};  // as Ctrl+C in the terminal
        m.keyTyped(Key::character(static_cast<uint8_t>(k - SDLK_a + 1)));
      } else if ((mod & KMOD_LALT) && !ctrl && k >= SDLK_a && k <= SDLK_z) {
        m.keyTyped(Key::extended(kAltLetter[k - SDLK_a]));
      } else if ((mod & KMOD_LALT) && !ctrl && k >= SDLK_0 && k <= SDLK_9) {
        m.keyTyped(Key::extended(static_cast<uint8_t>(k == SDLK_0 ? 129 : 120 + (k - SDLK_1))));
      }
      break;
    }
    default:
      break;
  }
}

void WindowFrontEnd::pumpEvents(Machine& m) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handleEvent(m, e);
}

void WindowFrontEnd::draw(const Machine& m, bool charBlink, bool cursorBlink) {
  const Picture p = renderPicture(m, charBlink, cursorBlink);
  if (!texture_ || textureWidth_ != p.width || textureHeight_ != p.height) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, p.width, p.height);
    textureWidth_ = p.width;
    textureHeight_ = p.height;
  }
  if (texture_) SDL_UpdateTexture(texture_, nullptr, p.rgb.data(), p.width * 3);
  SDL_SetRenderDrawColor(renderer_, p.border.r, p.border.g, p.border.b, 255);
  SDL_RenderClear(renderer_);
  const Rect r = pictureRect(outputWidth(), outputHeight());
  const SDL_Rect dst{r.x, r.y, r.w, r.h};
  if (texture_) SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
}

void WindowFrontEnd::present(Machine& m, bool force) {
  const double now = m.clock().now();
  const bool text = !m.graphicsOrNull();
  const bool charBlink = charBlinkOn(now);
  const bool cursorBlink = cursorBlinkOn(now);
  const bool blinkChanged = text && ((charBlink != shownCharBlink_ && hasBlinkingText(m)) ||
                                     (cursorBlink != shownCursorBlink_ && m.cursorVisible()));
  if (!force && !dirty_ && m.generation() == shownGeneration_ && !blinkChanged) return;
  draw(m, charBlink, cursorBlink);
  SDL_RenderPresent(renderer_);
  shownGeneration_ = m.generation();
  shownCharBlink_ = charBlink;
  shownCursorBlink_ = cursorBlink;
  dirty_ = false;
}

Picture WindowFrontEnd::screenshot(Machine& m) {
  const double now = m.clock().now();
  draw(m, charBlinkOn(now), cursorBlinkOn(now));
  Picture shot;
  shot.width = outputWidth();
  shot.height = outputHeight();
  shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
  SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, shot.rgb.data(), shot.width * 3);
  SDL_RenderPresent(renderer_);
  return shot;
}

void WindowFrontEnd::poll(Machine& m) {
  const double now = m.clock().now();
  if (now < nextFrame_) return;
  nextFrame_ = now + kFrameSeconds;
  pumpEvents(m);
  present(m, false);
}

void WindowFrontEnd::block(Machine& m, bool wantsKey) {
  pumpEvents(m);
  present(m, false);
  nextFrame_ = m.clock().now() + kFrameSeconds;
  if (wantsKey && !m.keys().empty()) return;
  const double now = m.clock().now();
  // Wake for the timer and the next change of blinking; at the latest after a second.
  double until = now + 1.0;
  if (m.timerRunning()) until = std::min(until, m.nextTimerDue());
  if (!m.graphicsOrNull()) {
    if (hasBlinkingText(m)) until = std::min(until, nextCharBlinkChange(now));
    if (m.cursorVisible()) until = std::min(until, nextCursorBlinkChange(now));
  }
  const int ms = std::max(0, static_cast<int>(std::ceil((until - now) * 1000)));
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, ms)) handleEvent(m, e);
  pumpEvents(m);
  present(m, false);
}

void WindowFrontEnd::pause(Machine& m, double seconds) {
  const double until = m.clock().now() + seconds;
  for (;;) {
    poll(m);
    const double now = m.clock().now();
    if (now >= until) return;
    sleepSeconds(std::min(until - now, std::max(0.0, nextFrame_ - now)));
  }
}

void WindowFrontEnd::tone(Machine& m, int frequencyHz, double ticks) {
  // A tone waits for the one before it to end, as the PC's speaker does, so the run is held up by at most
  // one tone's length.
  const double busy = speaker_->busySeconds();
  if (busy > 0) pause(m, busy);
  speaker_->play(frequencyHz, ticks * kTickSeconds);
}

void WindowFrontEnd::ended(Machine&, int) {
  if (window_) SDL_HideWindow(window_);
}

}  // namespace rs
