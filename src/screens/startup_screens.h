#pragma once
// The first two screens of both programs: the title, shown for five seconds, and the monitor question with
// its frame and the blinking "Select Number". The demonstration program shows them with its own title line
// and its own rows for the three choices, so those are values passed in.
#include <array>
#include <functional>
#include <string_view>

#include "files/display_settings.h"
#include "platform/machine.h"

namespace rs {

struct TitleLine {
  std::string_view text;
  int column = 10;  // on row 2
};

inline constexpr TitleLine interactiveTitle{"**** MERIDANE ROCKFALL SIMULATION PROGRAM   Version 2.2 ****", 10};

// Hides the cursor, clears the screen in light grey on black, shows the title screen and waits five
// seconds, then clears the screen again. Keys typed meanwhile are not read: they stay in the keyboard buffer
// for the monitor screen.
void titleScreen(Machine& m, const TitleLine& title);

struct MonitorScreenLayout {
  std::array<int, 3> choiceRows{13, 15, 17};  // rows of "1.", "2." and "3." (column 22)
  bool transposeNote = true;                  // the "(some monochrome systems transpose color)" line
};

// Draws the monitor screen (frame, question, choices) on the current screen.
void drawMonitorScreen(Machine& m, const MonitorScreenLayout& layout = {});

// Reads keys with "Select Number" blinking once a second (first one second from now) until `accepts`
// takes one; stops the blink, leaving the screen as it stands, and returns that key.
Key readKeyWithBlink(Machine& m, const std::function<bool(const Key&)>& accepts);

// A key that answers the monitor question: numeric value 1, 2 or 3.
bool isMonitorKey(const Key& k);
MonitorClass monitorClassOf(const Key& k);

// The interactive program's monitor screen: draws it and waits for 1, 2 or 3.
MonitorClass monitorScreen(Machine& m);

}  // namespace rs
