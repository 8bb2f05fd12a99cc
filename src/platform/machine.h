#pragma once
// The virtual PC: one object owns the screens, the keyboard buffer, the clock and its timer, the speaker and
// the printer. Program code talks to the machine only; a front end presents it and feeds it keys.
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/front_end.h"
#include "platform/graphics_screen.h"
#include "platform/items.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/text_screen.h"

namespace rs {

// What a wait for a key or a timer ended with.
struct WaitResult {
  bool timer = false;  // the timer's event came first
  Key key{};           // the key, when !timer
};

// The screen modes by number: the 80 x 25 text screen and the three graphics screens.
enum class ScreenMode : int {
  Text = 0,
  Colour320 = 1,  // 320 x 200, four colours (CGA)
  Mono640 = 2,    // 640 x 200, two colours (monochrome)
  Colour640 = 9,  // 640 x 350, sixteen colours (EGA/VGA)
};

class Machine {
 public:
  // Screen modes: 0 the 80 x 25 text screen, 1, 2 and 9 the graphics screens (ScreenMode).
  static constexpr int kText = static_cast<int>(ScreenMode::Text);

  Machine(FrontEnd& frontEnd, bool virtualClock);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // ---- screens ----
  int screenMode() const { return mode_; }
  // Switches to the 80-column text screen and clears it in the current colours.
  void textMode();
  // Opens graphics screen 1, 2 or 9, cleared to colour 0. Any other mode is error 5.
  void graphicsMode(int mode);
  const TextScreen& textScreen() const { return text_; }
  TextScreen& textScreen() { return text_; }
  // The open graphics screen; error 5 on the text screen.
  GraphicsScreen& graphics();
  const GraphicsScreen* graphicsOrNull() const { return gfx_.get(); }

  // Text colours: foreground 0..31 (16 added for blinking), background 0..7, border 0..15.
  void color(int fg, int bg);
  void color(int fg, int bg, int border);
  void color(PcColour fg, PcColour bg) { color(colourNumber(fg), colourNumber(bg)); }
  void color(const ColourScheme& s) {
    color(colourNumber(s.foreground), colourNumber(s.background), colourNumber(s.border));
  }
  int foreground() const { return fg_; }
  int background() const { return bg_; }
  int border() const { return border_; }
  // Clears the screen (text: blanks in the current colours; graphics: colour 0) and homes the cursor.
  void cls();
  // Moves the cursor; outside the screen's text grid is error 5.
  void locate(int row, int col);
  void showCursor(bool on) {
    cursorOn_ = on;
    mark();
  }
  bool cursorVisible() const { return cursorOn_; }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return col_ > columns() ? columns() : col_; }
  int rows() const { return 25; }
  int columns() const;

  // Output items at the cursor, in the current colours.
  ItemSink& out() { return screenSink_; }
  // Shorthand: text at a row and column, no line break after it.
  void write(int row, int col, std::string_view s) {
    locate(row, col);
    out().text(s);
  }

  // ---- keyboard ----
  // The PC's keyboard buffer holds 15 keys.
  static constexpr size_t kKeyBufferSize = 15;
  // The short beep of a key that finds the keyboard buffer full.
  static constexpr int kFullBufferBeepHz = 1000;
  static constexpr double kFullBufferBeepTicks = 1;

  KeyQueue& keys() { return keys_; }
  // A key typed on the keyboard, as a front end receives it. While the program waits for a key it takes
  // each one as it comes; otherwise keys wait in the buffer, and a key that finds it full is dropped with
  // a short beep, so that keys typed during an animation do not run on into the pages after it.
  void keyTyped(Key k);
  // Takes one key press without waiting (the front end gets a chance to collect input first).
  std::optional<Key> inkey();
  // Waits for a key press.
  Key waitKey();
  // Waits for a key press or the timer's next event, whichever comes first.
  WaitResult waitKeyOrTimer();
  // Waits for the timer's next event; keys typed meanwhile stay in the buffer.
  void waitTimer();

  // ---- clock and timer ----
  Clock& clock() { return clock_; }
  // Starts the timer: an event every `seconds`, the first one `seconds` from now, until stopped.
  void startTimer(double seconds);
  void stopTimer();
  bool timerRunning() const { return timerOn_; }
  // When the timer's next event is due (meaningful while it runs).
  double nextTimerDue() const { return timerDue_; }
  // Whether the timer's event is due now; takes it if so.
  bool takeTimerEvent();
  // A pause in the program's flow.
  void pause(double seconds) { fe_.pause(*this, seconds); }
  // Lets the front end collect input and present the screen when due (long computations call this).
  void poll() { fe_.poll(*this); }

  // ---- printer ----
  // The line printer on the parallel port: PRINTER.PRN in the current folder unless usePrinterFile names
  // another file (a headless run keeps it where its caller wants it).
  LinePrinter& printer() { return printer_; }
  void usePrinterFile(const std::string& fileName) { printer_ = LinePrinter(fileName); }

  // ---- speaker ----
  void tone(int frequencyHz, double ticks) { fe_.tone(*this, frequencyHz, ticks); }

  // Grows whenever something visible changes (the screens count their own changes, the machine those of
  // the mode, the border and the cursor); front ends compare it to see whether to redraw.
  uint64_t generation() const { return generation_ + text_.changes() + (gfx_ ? gfx_->changes() : 0); }

 private:
  class ScreenSink : public ItemSink {
   public:
    explicit ScreenSink(Machine& m) : m_(m) {}
    int lineWidth() const override { return m_.columns(); }
    int column() const override { return m_.col_; }
    void putChar(uint8_t code) override;
    void lineBreak() override;

   private:
    Machine& m_;
  };

  void newRow();
  void mark() { ++generation_; }
  // Leaves the graphics screen; its changes stay counted.
  void dropGraphics();

  FrontEnd& fe_;
  Clock clock_;
  int mode_ = kText;
  TextScreen text_;
  std::unique_ptr<GraphicsScreen> gfx_;
  int fg_ = 7, bg_ = 0, border_ = 0;
  int row_ = 1, col_ = 1;
  bool cursorOn_ = true;
  ScreenSink screenSink_{*this};
  KeyQueue keys_;
  bool waitingForKey_ = false;
  bool timerOn_ = false;
  double timerPeriod_ = 0, timerDue_ = 0;
  uint64_t generation_ = 0;
  LinePrinter printer_;
  // The PC's character shapes of the 8- and 14-row cells, read from the system's console fonts when the
  // machine is made (std::runtime_error, naming the package, when they are missing).
  const Font* font8_;
  const Font* font14_;
};

}  // namespace rs
