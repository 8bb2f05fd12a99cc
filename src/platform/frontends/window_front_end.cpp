/*
 * Shows the machine's screen in a resizable SDL window, passes key presses to the machine and
 * sounds its tones. The machine's calls to poll, block and pause drain SDL's event queue and then
 * present the screen, which is drawn only if its content, a visible blink phase or the window has
 * changed. Drawing renders a frame of colour numbers, compares it with the last one drawn and
 * sends only the differing parts to the window, unless the layout or colours changed. Closing the
 * window or pressing Ctrl+C throws ProgramExit out through whichever of those calls was handling
 * events.
 */
#include "platform/frontends/window_front_end.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/errors.h"
#include "platform/frontends/blink.h"
#include "platform/frontends/key_decoder.h"
#include "platform/frontends/quiet_stderr.h"
#include "platform/frontends/screen_file.h"
#include "platform/frontends/sdl_library.h"
#include "platform/frontends/speaker.h"
#include "platform/machine.h"

namespace rs {

namespace {

// Window sizes to start with, the largest that fits the desktop comfortably.
constexpr int kStartSizes[][2] = {{1280, 960}, {960, 720}, {800, 600}, {640, 480}};
// On a 1920 x 1080 desktop the limits are 1632 and 918, so 1280 x 960 is too tall and 960 x 720 is
// taken.
constexpr double kDesktopShare = 0.85;

// Two-code keys of SDL's key symbols (the keypad's keys when Num Lock is off).
uint8_t scanOf(SDL_Keycode k, Uint16 mod) {
  // Returns 0 for a key that has no two-code form, which handleEvent takes as the sign to try its
  // other cases.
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
    case SDLK_F1:
    case SDLK_F2:
    case SDLK_F3:
    case SDLK_F4:
    case SDLK_F5:
    case SDLK_F6:
    case SDLK_F7:
    case SDLK_F8:
    case SDLK_F9:
    // Relies on F1 to F10 being consecutive both in SDL's symbols and in the scan codes: F3 gives
    // scan::F1 + 2.
    case SDLK_F10: return static_cast<uint8_t>(scan::F1 + (k - SDLK_F1));
    default: break;
  }
  // With Num Lock on, the keypad types digits, which arrive as text input; a scan code here as
  // well would make two keys of one press.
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

// Source rows compared and drawn together when looking for what changed.
constexpr int kBandRows = 16;

// Video drivers that show a window to a person; any other (SDL's offscreen and dummy drivers, a bare
// graphics card) is taken only when SDL_VIDEODRIVER asks for it.
bool showsWindows(const std::string& driver) { return driver == "x11" || driver == "wayland"; }

void sleepSeconds(double s) {
  if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

}  // namespace

// The environment is looked at first, so without any display setting SDL is not even loaded. A
// true result does not promise a window: the constructor can still throw. The reason is written
// only if why is not null.
bool windowAvailable(std::string* why) {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if ((!x || !*x) && (!w || !*w) && (!driver || !*driver)) {
    if (why) *why = "no graphical display (DISPLAY and WAYLAND_DISPLAY are not set)";
    return false;
  }
  return sdlLibrary(why) != nullptr;
}

// Throws std::runtime_error when no usable window can be had. The destructor does not run for a
// constructor that throws, so each failure after SDL_InitSubSystem first undoes by hand what was
// already set up.
WindowFrontEnd::WindowFrontEnd(const std::string& title, int width, int height, ScaleMode scale)
    : title_(title), scale_(scale) {
  std::string why;
  sdl_ = sdlLibrary(&why);
  if (!sdl_) throw std::runtime_error(why);
  const SdlLibrary& sdl = *sdl_;
  sdl.SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");  // full screen stays when another window is used
  {
    QuietStderr quiet;  // the drivers that do not fit say so on standard error
    if (sdl.SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
      throw std::runtime_error(std::string("cannot open the display: ") + sdl.SDL_GetError());
  }
  // SDL may have settled on a driver that draws into memory or onto a bare screen nobody looks at.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // SDL returns null when no driver is active, and a std::string must not be built from null.
  const char* got = sdl.SDL_GetCurrentVideoDriver();
  const std::string driver = got ? got : "";
  if (!showsWindows(driver) && !(asked && *asked && driver == asked)) {
    sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    throw std::runtime_error("cannot open the display " +
                             std::string(x && *x   ? x
                                         : w && *w ? w
                                                   : "") +
                             (driver.empty() ? std::string(": no video driver")
                                             : ": SDL offers only its " + driver + " driver, which shows no window"));
  }
  // On X11 the window's pixels go to the display as they are (shared memory), only the parts that changed;
  // a texture of the whole window drawn by OpenGL at every update would cost far more, most of all where
  // OpenGL is done in software. Other drivers have no such path and keep SDL's texture.
  if (driver == "x11") sdl.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A width or height of zero or less asks for an automatic size. 640 x 480 remains if the desktop
  // size cannot be read or none of the start sizes fits.
  if (width <= 0 || height <= 0) {
    width = 640;
    height = 480;
    SDL_DisplayMode dm;
    if (sdl.SDL_GetDesktopDisplayMode(0, &dm) == 0) {
      for (const auto& s : kStartSizes) {
        if (s[0] <= dm.w * kDesktopShare && s[1] <= dm.h * kDesktopShare) {
          width = s[0];
          height = s[1];
          break;
        }
      }
    }
  }
  window_ = sdl.SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                 SDL_WINDOW_RESIZABLE);
  if (!window_) {
    const std::string e = sdl.SDL_GetError();
    sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error("cannot open a window: " + e);
  }
  sdl.SDL_SetWindowMinimumSize(window_, 320, 240);
  // The surface is asked for here so that a window that cannot be drawn in fails at the start and
  // not at the first frame.
  if (!sdl.SDL_GetWindowSurface(window_)) {
    const std::string e = sdl.SDL_GetError();
    sdl.SDL_DestroyWindow(window_);
    sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error("cannot draw in the window: " + e);
  }
  // Ordinary characters reach the machine only through SDL_TEXTINPUT events, which SDL sends while
  // text input is on.
  sdl.SDL_StartTextInput();
  speaker_ = std::make_unique<Speaker>();
}

WindowFrontEnd::~WindowFrontEnd() {
  // Reset by hand because members are otherwise destroyed only after this body, when the SDL
  // subsystems have already been shut down.
  speaker_.reset();
  if (window_) sdl_->SDL_DestroyWindow(window_);
  sdl_->SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int WindowFrontEnd::outputWidth() const {
  // Asked for anew at each call, since SDL replaces the surface when the window changes size and
  // an old pointer would then be invalid.
  const SDL_Surface* s = sdl_->SDL_GetWindowSurface(window_);
  return s ? s->w : 0;
}

int WindowFrontEnd::outputHeight() const {
  const SDL_Surface* s = sdl_->SDL_GetWindowSurface(window_);
  return s ? s->h : 0;
}

// The desktop flag includes SDL's plain full-screen bit, so either kind of full screen counts.
bool WindowFrontEnd::fullScreen() const { return sdl_->SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP; }

void WindowFrontEnd::toggleFullScreen() {
  sdl_->SDL_SetWindowFullscreen(window_, fullScreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  // The window's content must be drawn whole again after the switch.
  dirty_ = true;
}

void WindowFrontEnd::saveScreen(const Machine& m) {
  // The picture as the window shows it now: the blink phases of the last frame.
  try {
    lastSaved_ = saveScreenPicture(m, shownCharBlink_, shownCursorBlink_, ".", title_);
    // Only a "./" at the very start is cut off, so the title shows the bare file name.
    if (lastSaved_.rfind("./", 0) == 0) lastSaved_.erase(0, 2);
    sdl_->SDL_SetWindowTitle(window_, (title_ + " - saved " + lastSaved_).c_str());
  } catch (const std::runtime_error& e) {
    // A failed save does not end the program; the reason takes the place of the file name in the
    // title.
    lastSaved_ = e.what();
    sdl_->SDL_SetWindowTitle(window_, (title_ + " - " + lastSaved_).c_str());
  }
}

// Turns one event into machine keys, a change of the window or the end of the program. Printable
// characters are left to SDL_TEXTINPUT, which already respects the keyboard layout; SDL_KEYDOWN
// handles the keys that give no text. The order of its tests matters: the window's own keys come
// first and do not reach the machine.
void WindowFrontEnd::handleEvent(Machine& m, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: throw ProgramExit{0};
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: throw ProgramExit{0};
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: dirty_ = true; break;
        default: break;
      }
      break;
    case SDL_TEXTINPUT: {
      // Alt combinations came as two-code keys with their key press.
      if (sdl_->SDL_GetModState() & KMOD_LALT) break;
      const DecodedInput d = decodeTerminalInput(e.text.text, true);
      for (Key k : d.keys) m.keyTyped(k);
      break;
    }
    case SDL_KEYDOWN: {
      const SDL_Keycode k = e.key.keysym.sym;
      const Uint16 mod = e.key.keysym.mod;
      const bool alt = mod & KMOD_ALT, ctrl = mod & KMOD_CTRL, shift = mod & KMOD_SHIFT;
      // The window's own keys.
      if (k == SDLK_F11 && shift) {
        // Repeats are ignored, or holding the key would flip the mode back and forth. This case
        // must precede the plain F11 test, which does not look at Shift. Clearing layoutValid_
        // makes the next draw lay out the scaler again and paint everything.
        if (!e.key.repeat) {
          scale_ = scale_ == ScaleMode::Smooth ? ScaleMode::Integer : ScaleMode::Smooth;
          layoutValid_ = false;
        }
        break;
      }
      if (k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER))) {
        if (!e.key.repeat) toggleFullScreen();
        break;
      }
      if (k == SDLK_F12) {
        if (!e.key.repeat) saveScreen(m);
        break;
      }
      if (k == SDLK_RETURN || k == SDLK_KP_ENTER) {
        m.keyTyped(Key::character(keycode::Enter));
      } else if (k == SDLK_BACKSPACE) {
        m.keyTyped(Key::character(keycode::Backspace));
      } else if (k == SDLK_ESCAPE) {
        m.keyTyped(Key::character(keycode::Esc));
      } else if (k == SDLK_TAB) {
        m.keyTyped(shift ? Key::extended(scan::ShiftTab) : Key::character(keycode::Tab));
      } else if (const uint8_t sc = scanOf(k, mod)) {
        m.keyTyped(Key::extended(sc));
      } else if (ctrl && !alt && k >= SDLK_a && k <= SDLK_z) {
        if (k == SDLK_c) throw ProgramExit{128 + 2};  // as Ctrl+C in the terminal
        // Ctrl+A gives 1 and Ctrl+Z gives 26, the ASCII control codes.
        m.keyTyped(Key::character(static_cast<uint8_t>(k - SDLK_a + 1)));
      } else if ((mod & KMOD_LALT) && !ctrl && k >= SDLK_a && k <= SDLK_z) {
        m.keyTyped(Key::extended(scan::AltLetter[k - SDLK_a]));
      } else if ((mod & KMOD_LALT) && !ctrl && k >= SDLK_0 && k <= SDLK_9) {
        m.keyTyped(Key::extended(scan::altDigit(k - SDLK_0)));
      }
      break;
    }
    default: break;
  }
}

void WindowFrontEnd::pumpEvents(Machine& m) {
  SDL_Event e;
  while (sdl_->SDL_PollEvent(&e)) handleEvent(m, e);
}

// Brings the window up to date with the machine and returns whether anything was sent to it.
// frame_ receives the new picture while shown_ holds the last one drawn; they change places at the
// end. A return before that swap leaves shown_ as it was, so a later draw still compares with the
// right picture.
bool WindowFrontEnd::draw(const Machine& m, bool charBlink, bool cursorBlink) {
  const SdlLibrary& sdl = *sdl_;
  SDL_Surface* s = sdl.SDL_GetWindowSurface(window_);
  if (!s || s->w <= 0 || s->h <= 0) return false;
  renderIndexed(m, charBlink, cursorBlink, frame_);

  // With four bytes per pixel the scaler writes straight into the surface. Other formats are drawn
  // into spare_ as 32-bit XRGB and converted afterwards.
  const bool direct = s->format->BytesPerPixel == 4;
  const bool sameSource = frame_.width == shown_.width && frame_.height == shown_.height;
  if (!layoutValid_ || !sameSource || s->w != layoutW_ || s->h != layoutH_) {
    scaler_.layout(frame_.width, frame_.height, s->w, s->h, scale_);
    layoutW_ = s->w;
    layoutH_ = s->h;
    // Stays false until the drawing is done, which forces the colour table and the whole window to
    // be renewed below.
    layoutValid_ = false;
  }
  // The colours in the window's pixel format (or, drawing aside, in 32-bit XRGB to be converted).
  const bool coloursChanged = frame_.palette != shown_.palette || !(frame_.border == shown_.border);
  // A new surface may have another pixel format, so the table is rebuilt for it even if the
  // palette is the same.
  if (s != lutSurface_ || coloursChanged || !layoutValid_) {
    for (int c = 0; c < 16; ++c) {
      const Rgb& rgb = frame_.palette[c];
      lut_[c] = direct ? sdl.SDL_MapRGB(s->format, rgb.r, rgb.g, rgb.b)
                       : (uint32_t{rgb.r} << 16) | (uint32_t{rgb.g} << 8) | rgb.b;
    }
    const Rgb& b = frame_.border;
    borderPixel_ =
        direct ? sdl.SDL_MapRGB(s->format, b.r, b.g, b.b) : (uint32_t{b.r} << 16) | (uint32_t{b.g} << 8) | b.b;
    lutSurface_ = s;
  }
  // Rows may be compared only if both frames have the same size. A palette change needs a full
  // redraw too, because it alters pixels whose colour numbers stay equal.
  const bool whole = dirty_ || !layoutValid_ || coloursChanged || !sameSource;

  if (SDL_MUSTLOCK(s) && sdl.SDL_LockSurface(s) != 0) return false;
  uint32_t* target;
  int pitch;
  if (direct) {
    target = static_cast<uint32_t*>(s->pixels);
    // SDL gives the pitch in bytes, the scaler counts in pixels. It can exceed the width, as rows
    // may be padded.
    pitch = s->pitch / 4;
  } else {
    // At an unchanged size resize keeps the contents, so spare_ still holds the full picture when
    // only some parts are redrawn; screenshot() reads it too.
    spare_.resize(static_cast<size_t>(s->w) * s->h);
    target = spare_.data();
    pitch = s->w;
  }
  std::vector<SDL_Rect> rects;
  const int sw = frame_.width, sh = frame_.height;
  if (whole) {
    // The border colour goes over the full surface first and the picture on top, so what the
    // picture does not cover is border.
    for (int y = 0; y < s->h; ++y) std::fill_n(target + static_cast<size_t>(y) * pitch, s->w, borderPixel_);
    const Rect r = scaler_.draw(frame_.index.data(), lut_, target, pitch, Rect{0, 0, sw, sh});
    pixelsDrawn_ += static_cast<uint64_t>(s->w) * s->h + static_cast<uint64_t>(r.w) * r.h;
    rects.push_back(SDL_Rect{0, 0, s->w, s->h});
  } else {
    // Each band of source rows: the span across in which any of its rows changed.
    for (int y0 = 0; y0 < sh; y0 += kBandRows) {
      // The last band may be shorter: 200 rows make 12 bands of 16 and one of 8.
      const int y1 = std::min(sh, y0 + kBandRows);
      // Starts as an empty span; hi is still -1 after the loop if no row of the band changed.
      int lo = sw, hi = -1;
      for (int y = y0; y < y1; ++y) {
        const uint8_t* a = &frame_.index[static_cast<size_t>(y) * sw];
        const uint8_t* b = &shown_.index[static_cast<size_t>(y) * sw];
        if (std::memcmp(a, b, static_cast<size_t>(sw)) == 0) continue;
        // The two scans need no bounds check because memcmp has just found a difference in this
        // row. If one row changed in columns 40 to 47 and another in 44 to 60, the band's span
        // becomes 40 to 60, 21 columns wide.
        int l = 0, h = sw - 1;
        while (a[l] == b[l]) ++l;
        while (a[h] == b[h]) --h;
        lo = std::min(lo, l);
        hi = std::max(hi, h);
      }
      if (hi < 0) continue;
      // The scaler draws every output pixel that shows any of these, the blends with neighbours included.
      const Rect r = scaler_.draw(frame_.index.data(), lut_, target, pitch, Rect{lo, y0, hi - lo + 1, y1 - y0});
      if (r.w <= 0 || r.h <= 0) continue;
      pixelsDrawn_ += static_cast<uint64_t>(r.w) * r.h;
      rects.push_back(SDL_Rect{r.x, r.y, r.w, r.h});
    }
  }
  if (!direct) {
    for (const SDL_Rect& r : rects) {
      // Only the redrawn rectangles are converted. Both pitches are in bytes here, hence pitch * 4
      // for the 32-bit source.
      sdl.SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_XRGB8888, target + static_cast<size_t>(r.y) * pitch + r.x,
                            pitch * 4, s->format->format,
                            static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(r.y) * s->pitch +
                                static_cast<size_t>(r.x) * s->format->BytesPerPixel,
                            s->pitch);
    }
  }
  if (SDL_MUSTLOCK(s)) sdl.SDL_UnlockSurface(s);
  // The new picture becomes the one to compare with, without a copy; the old buffers are filled
  // again by the next draw.
  std::swap(frame_, shown_);
  layoutValid_ = true;
  dirty_ = false;
  if (rects.empty()) return false;
  if (whole) {
    sdl.SDL_UpdateWindowSurface(window_);
  } else {
    sdl.SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  }
  return true;
}

void WindowFrontEnd::present(Machine& m, bool force) {
  const double now = m.clock().now();
  const bool text = !m.graphicsOrNull();
  const bool charBlink = charBlinkOn(now);
  const bool cursorBlink = cursorBlinkOn(now);
  // Blinking matters on text screens only. The phase is compared first, so the search for blinking
  // text runs only when the phase has changed.
  const bool blinkChanged = text && ((charBlink != shownCharBlink_ && hasBlinkingText(m)) ||
                                     (cursorBlink != shownCursorBlink_ && m.cursorVisible()));
  // Spares rendering and comparing a frame when nothing can look different. The stored phases are
  // left alone here, so they go on describing the picture in the window, which saveScreen relies
  // on.
  if (!force && !dirty_ && layoutValid_ && m.generation() == shownGeneration_ && !blinkChanged) return;
  draw(m, charBlink, cursorBlink);
  shownGeneration_ = m.generation();
  shownCharBlink_ = charBlink;
  shownCursorBlink_ = cursorBlink;
}

// Returns the window's pixels as they are, scaled and with the border, after forcing a draw.
// Without a surface the picture is empty.
Picture WindowFrontEnd::screenshot(Machine& m) {
  present(m, true);
  Picture shot;
  SDL_Surface* s = sdl_->SDL_GetWindowSurface(window_);
  if (!s) return shot;
  shot.width = s->w;
  shot.height = s->h;
  shot.border = shown_.border;
  shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
  const bool direct = s->format->BytesPerPixel == 4;
  if (SDL_MUSTLOCK(s)) sdl_->SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    for (int x = 0; x < s->w; ++x) {
      uint8_t* d = &shot.rgb[(static_cast<size_t>(y) * s->w + x) * 3];
      if (direct) {
        const uint32_t p = static_cast<const uint32_t*>(s->pixels)[static_cast<size_t>(y) * (s->pitch / 4) + x];
        sdl_->SDL_GetRGB(p, s->format, &d[0], &d[1], &d[2]);
      } else {
        // Taken from spare_ rather than the surface, so the colours are those from before the
        // conversion to the window's format.
        const uint32_t p = spare_[static_cast<size_t>(y) * s->w + x];
        d[0] = static_cast<uint8_t>(p >> 16);
        d[1] = static_cast<uint8_t>(p >> 8);
        d[2] = static_cast<uint8_t>(p);
      }
    }
  }
  if (SDL_MUSTLOCK(s)) sdl_->SDL_UnlockSurface(s);
  return shot;
}

void WindowFrontEnd::poll(Machine& m) {
  const double now = m.clock().now();
  if (now < nextFrame_) return;
  // Counted from now and not from the previous due time, so after a long gap there is no burst of
  // frames to catch up.
  nextFrame_ = now + kFrameSeconds;
  pumpEvents(m);
  present(m, false);
}

// Waits once, for an event or the next thing due, and then returns whether or not a key came, so a
// caller that needs a key has to look and call again. The screen is presented before the wait, so
// what the program has just written is visible while it waits.
void WindowFrontEnd::block(Machine& m, bool wantsKey) {
  pumpEvents(m);
  present(m, false);
  nextFrame_ = m.clock().now() + kFrameSeconds;
  // A key that is already there must not be held up by the wait.
  if (wantsKey && !m.keys().empty()) return;
  const double now = m.clock().now();
  // Wake for the timer and the next change of blinking; at the latest after a second.
  double until = now + 1.0;
  if (m.timerRunning()) until = std::min(until, m.nextTimerDue());
  if (!m.graphicsOrNull()) {
    if (hasBlinkingText(m)) until = std::min(until, nextCharBlinkChange(now));
    if (m.cursorVisible()) until = std::min(until, nextCursorBlinkChange(now));
  }
  // Rounded up, so 12.3 ms becomes 13: rounding down would wake just before the change and wait
  // again for nothing. A time already past gives 0, since SDL takes -1 as waiting without limit.
  const int ms = std::max(0, static_cast<int>(std::ceil((until - now) * 1000)));
  SDL_Event e;
  if (sdl_->SDL_WaitEventTimeout(&e, ms)) handleEvent(m, e);
  // The wait hands over a single event; the others that came with it are taken here, before the
  // screen is presented.
  pumpEvents(m);
  present(m, false);
}

// Keeps the window alive while the time passes: each round polls, then sleeps until the next frame
// is due or the pause ends, whichever is first. With zero or negative seconds it polls once and
// returns.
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
  // Waiting through pause() keeps events and drawing going, so the window can still be closed
  // while a tone sounds.
  if (busy > 0) pause(m, busy);
  speaker_->play(frequencyHz, ticks * kTickSeconds);
}

void WindowFrontEnd::ended(Machine&, int) {
  // Only hidden; the window itself is destroyed by the destructor.
  if (window_) sdl_->SDL_HideWindow(window_);
}

}  // namespace rs
