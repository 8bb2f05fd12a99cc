#pragma once
// The program in a window of its own (SDL2): the screen scaled to the window as on a 4:3 monitor, with the
// border colour around the picture, blinking as the PC's display does it, the keyboard as the PC's, the
// speaker through SDL audio. Resizable; Alt+Enter and F11 switch full screen on and off. Closing the
// window ends the program (status 0), and so does Ctrl+C.
#include <memory>
#include <string>

#include "platform/front_end.h"
#include "platform/frontends/picture.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace rs {

class Speaker;

class WindowFrontEnd : public FrontEnd {
 public:
  // Opens the window; std::runtime_error when SDL cannot (no display). width and height 0: a size that
  // suits the desktop.
  explicit WindowFrontEnd(const std::string& title, int width = 0, int height = 0);
  ~WindowFrontEnd() override;
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

  void block(Machine& m, bool wantsKey) override;
  void poll(Machine& m) override;
  void pause(Machine& m, double seconds) override;
  void tone(Machine& m, int frequencyHz, double ticks) override;
  void ended(Machine& m, int status) override;

  // Draws the machine now and returns what the window shows, pixel for pixel at its output size.
  Picture screenshot(Machine& m);
  // The window's drawable size in pixels.
  int outputWidth() const;
  int outputHeight() const;
  bool fullScreen() const;

  // Handles one SDL event as the window does (keys into the machine's buffer, window changes).
  void handleEvent(Machine& m, const SDL_Event& e);

  static constexpr double kFrameSeconds = 1.0 / 60;

 private:
  void pumpEvents(Machine& m);
  void present(Machine& m, bool force);
  void draw(const Machine& m, bool charBlink, bool cursorBlink);
  void toggleFullScreen();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  std::unique_ptr<Speaker> speaker_;
  double nextFrame_ = 0;
  uint64_t shownGeneration_ = ~0ull;
  bool shownCharBlink_ = true;
  bool shownCursorBlink_ = true;
  bool dirty_ = true;  // the window needs drawing whatever the machine did (resized, exposed)
};

// Whether SDL can open a window here (a display is set and reachable).
bool windowAvailable(std::string* why);

}  // namespace rs
