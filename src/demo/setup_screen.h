#pragma once
// The demonstration's set-up: the monitor question with the slope data file and the number of rocks under
// it, and the two screens that change them.
#include <string>
#include <string_view>

#include "files/display_settings.h"
#include "platform/machine.h"
#include "platform/numbers.h"
#include "screens/startup_screens.h"

namespace rs {

// The monitor question as the demonstration shows it: the choices two rows higher, no note on
// monochrome systems (rows 18 and 20 hold the file and the rock count instead).
inline constexpr MonitorScreenLayout demonstrationMonitorLayout{{12, 14, 16}, false};

// What the visitor may change before the demonstration starts.
struct DemoChoices {
  std::string slopeFileName;  // used as typed, in the case typed
  Int16 rockCount;            // rocks per cycle
};

// The column of the file and rock count lines: 40 - INT((L + 42) / 2), L the file name's length, which
// centres the file line.
int setUpLineColumn(std::string_view slopeFileName);

// Draws the set-up screen on a cleared screen: the monitor question, then
// row 18: "(Data File = NAME     Press 'F' To Change File)"
// row 20: "(Number Of Rocks To Roll = 12  Press 'N' To Change)".
void drawSetUpScreen(Machine& m, const DemoChoices& choices);

// The set-up screen with "Select Number" blinking, until 1, 2 or 3: F or f goes to the file name screen,
// N or n to the rock count screen, each coming back to a fresh set-up screen; other keys are ignored.
MonitorClass setUpScreen(Machine& m, DemoChoices& choices);

// A name the file name screen takes: at most 12 characters, ending in ".DAT" or ".dat" (not ".Dat").
bool acceptableDemoFileName(std::string_view name);

// Clears the screen, asks for a complete file name and reads it at row 13, column 25, until it is
// acceptable; returns it as typed, with the screen cleared. Whether the file exists is not checked.
std::string demoFileNameScreen(Machine& m);

// Clears the screen and asks "ENTER NEW NUMBER OF ROCKS TO ROLL =" at row 10, column 15 for a whole
// number (refused and asked again when it is not one or leaves -32768..32767); returns it, the screen
// cleared.
Int16 rockCountScreen(Machine& m);

}  // namespace rs
