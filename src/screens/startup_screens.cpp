/*
 * Shows the opening title for a fixed time, then draws the monitor question and turns the key
 * pressed into a MonitorClass. The question is drawn once; after that the key loop rewrites just
 * the blinking words, driven by a one-second timer that shares its wait with the keyboard. Drawing
 * and key loop are separate, so a caller with another layout can combine them itself.
 */
#include "screens/startup_screens.h"

#include <string>

namespace rs {

namespace {

constexpr uint8_t lightShade = 176;

// Both end columns are included: 10 to 70 is 61 characters, and 10 to 10 is one.
void shadeRun(Machine& m, int row, int fromCol, int toCol) {
  m.write(row, fromCol, std::string(static_cast<size_t>(toCol - fromCol + 1), static_cast<char>(lightShade)));
}

// Once a second the words "Select Number" of the first line disappear or reappear.
class SelectNumberBlink {
 public:
  void step(Machine& m) {
    // The first tick blanks the words, because the question already shows them: it starts at
    // column 26 and "Please " takes 7 columns, which puts them at 33.
    phase_ = (phase_ + 1) % 2;
    if (phase_ == 1)
      m.write(5, 33, std::string(13, ' '));
    else
      m.write(5, 33, "Select Number");
  }

 private:
  int phase_ = 0;
};

}  // namespace

void titleScreen(Machine& m, const TitleLine& title) {
  m.color(greyOnBlack);
  m.showCursor(false);
  m.cls();
  m.write(2, title.column, title.text);
  m.write(13, 26, "THIS PROGRAM HAS BEEN TESTED");
  m.write(14, 24, "AND IS BELIEVED TO BE A RELIABLE");
  m.write(15, 32, "ENGINEERING TOOL");
  m.write(20, 17, "NO RESPONSIBILITY IS ASSUMED BY THE AUTHOR(S)");
  m.write(21, 16, "FOR ANY ERRORS, MISTAKES, OR, MISREPRESENTATIONS");
  m.write(22, 18, "THAT MAY OCCUR FROM ANY USE OF THIS PROGRAM");
  m.startTimer(5);
  m.waitTimer();
  m.stopTimer();
  m.cls();
}

void drawMonitorScreen(Machine& m, const MonitorScreenLayout& layout) {
  shadeRun(m, 2, 10, 70);
  shadeRun(m, 22, 10, 70);
  for (int row = 3; row <= 21; ++row) {
    shadeRun(m, row, 10, 10);
    shadeRun(m, row, 70, 70);
  }
  shadeRun(m, 9, 11, 69);
  m.write(5, 26, "Please Select Number Which");
  m.write(7, 26, "Best Describes Your Computer");
  m.write(layout.choiceRows[0], 22, "1.  Monochrome - No Color Capabilities");
  m.write(layout.choiceRows[1], 22, "2.  CGA - 4 Colors");
  m.write(layout.choiceRows[2], 22, "3.  EGA/VGA - 16+ Colors");
  if (layout.transposeNote) m.write(20, 20, "(some monochrome systems transpose color)");
}

Key readKeyWithBlink(Machine& m, const std::function<bool(const Key&)>& accepts) {
  SelectNumberBlink blink;
  m.startTimer(1);
  for (;;) {
    WaitResult w = m.waitKeyOrTimer();
    if (w.timer) {
      blink.step(m);
    } else if (accepts(w.key)) {
      m.stopTimer();
      return w.key;
    }
  }
}

bool isMonitorKey(const Key& k) { return k.numericValue() > 0 && k.numericValue() < 4; }

// Valid for keys that isMonitorKey accepts; the number is cast without a check.
MonitorClass monitorClassOf(const Key& k) { return static_cast<MonitorClass>(k.numericValue()); }

MonitorClass monitorScreen(Machine& m) {
  drawMonitorScreen(m);
  return monitorClassOf(readKeyWithBlink(m, isMonitorKey));
}

}  // namespace rs
