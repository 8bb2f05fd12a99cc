#pragma once
// The demonstration program: the title and the set-up screen, then one animated run after another over
// one slope data file, a larger rock each time, with the results paged every six seconds, until Q.
#include <string_view>

#include "demo/setup_screen.h"
#include "engine/random.h"
#include "files/display_settings.h"
#include "platform/machine.h"
#include "screens/program_state.h"
#include "screens/startup_screens.h"

namespace rs {

inline constexpr TitleLine demonstrationTitle{"**** MERIDANE ROCKFALL SIMULATION PROGRAM Auto Version 2.2 ****", 8};

// The slope data file and the number of rocks the demonstration starts with, and the file it runs when
// the name in DISSAT.DAT is empty.
inline constexpr std::string_view demonstrationSlopeFile = "DEMO.DAT";
inline constexpr int demonstrationRockCount = 12;

class DemoProgram {
 public:
  explicit DemoProgram(Machine& m) : m_(m) {}

  // Start-up, then cycles until a quit key ends the program (ProgramExit) or an error does (RunError:
  // the demonstration has no error screen, so the error's message ends it).
  [[noreturn]] void run();

  // The title, the set-up screen and its screens; then DISSAT.DAT written for the chosen monitor and
  // ROCKSIZE.DAT reset.
  void startUp();

  // One cycle: the settings read back, the quit key looked for, the next rock size, the slope table for
  // six seconds, the animated run, its end for six seconds and the result pages, six seconds each. All
  // that the cycle set up is released when it returns; only the files and the random generator carry on.
  // Memory that cannot be had for a file is error 7.
  void cycle();

  const DemoChoices& choices() const { return choices_; }

 private:
  void runCycle();
  void runAndResults(ProgramState& state);

  Machine& m_;
  // Lives across cycles: each run continues the sequence of the one before.
  RandomGenerator random_;
  DemoChoices choices_;
};

// The program's flow on a machine (the body given to runProgram).
void runDemoProgram(Machine& m);

}  // namespace rs
