#pragma once
// The program in a window of its own (SDL2, loaded when the window opens): the screen scaled to the window
// as on a 4:3 monitor, with the border colour around the picture, blinking as the PC's display does it, the
// keyboard as the PC's, the speaker through SDL audio. Resizable; Alt+Enter and F11 switch full screen on
// and off, Shift+F11 switches between smooth and integer scaling, F12 saves the screen as a PNG file in the
// current folder (none of these keys reaches the program). Closing the window ends the program (status 0),
// and so does Ctrl+C.
//
// The window is drawn in its own pixel format from the screen's palette indices, and only where the
// picture changed: a frame in which the machine drew nothing and no blink phase turned costs nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/front_end.h"
#include "platform/frontends/picture.h"
#include "platform/frontends/scaler.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace rs {

class Speaker;
struct SdlLibrary;

class WindowFrontEnd : public FrontEnd {
 public:
  // Opens the window; std::runtime_error when SDL cannot be loaded, no display can be reached or SDL could
  // only offer a driver that shows nothing to anyone (unless SDL_VIDEODRIVER asks for that driver). width
  // and height 0: a size that suits the desktop.
  explicit WindowFrontEnd(const std::string& title, int width = 0, int height = 0, ScaleMode scale = ScaleMode::Smooth);
  ~WindowFrontEnd() override;
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

  void block(Machine& m, bool wantsKey) override;
  void poll(Machine& m) override;
  void pause(Machine& m, double seconds) override;
  void tone(Machine& m, int frequencyHz, double ticks) override;
  void ended(Machine& m, int status) override;

  // Draws the machine now (what changed since the last frame) and returns what the window shows, pixel
  // for pixel at its output size.
  Picture screenshot(Machine& m);
  // The window's drawable size in pixels.
  int outputWidth() const;
  int outputHeight() const;
  bool fullScreen() const;
  ScaleMode scaleMode() const { return scale_; }
  // Where the picture is in the window.
  Rect pictureArea() const { return scaler_.rect(); }
  // The file the last F12 wrote, or why it could not.
  const std::string& lastSaved() const { return lastSaved_; }
  // Output pixels drawn by the frames so far (a measure of the work frames did).
  uint64_t pixelsDrawn() const { return pixelsDrawn_; }

  // Handles one SDL event as the window does (keys into the machine's buffer, window changes).
  void handleEvent(Machine& m, const SDL_Event& e);

  static constexpr double kFrameSeconds = 1.0 / 60;

 private:
  void pumpEvents(Machine& m);
  void present(Machine& m, bool force);
  // Brings the window's pixels to the machine's picture; false when there was nothing to do.
  bool draw(const Machine& m, bool charBlink, bool cursorBlink);
  void toggleFullScreen();
  void saveScreen(const Machine& m);

  const SdlLibrary* sdl_ = nullptr;
  std::string title_;
  SDL_Window* window_ = nullptr;
  ScaleMode scale_;
  Scaler scaler_;
  IndexedPicture frame_;      // the picture being drawn
  IndexedPicture shown_;      // the picture the window shows
  bool layoutValid_ = false;  // the window shows shown_ whole at the scaler's layout
  int layoutW_ = 0, layoutH_ = 0;
  uint32_t lut_[16] = {};
  uint32_t borderPixel_ = 0;
  SDL_Surface* lutSurface_ = nullptr;  // the surface the colours above were mapped for
  std::vector<uint32_t> spare_;        // drawing space when the window's pixels are not 32-bit
  uint64_t pixelsDrawn_ = 0;
  std::unique_ptr<Speaker> speaker_;
  std::string lastSaved_;
  double nextFrame_ = 0;
  uint64_t shownGeneration_ = ~0ull;
  bool shownCharBlink_ = true;
  bool shownCursorBlink_ = true;
  bool dirty_ = true;  // the window needs drawing whatever the machine did (resized, exposed)
};

// Whether a window may be tried here: a display is named (DISPLAY or WAYLAND_DISPLAY, or SDL_VIDEODRIVER
// asks for a driver) and SDL can be loaded. The window's constructor makes the final check.
bool windowAvailable(std::string* why);

}  // namespace rs
