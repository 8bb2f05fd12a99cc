#pragma once
// The interactive program: start-up, the main menu, the set-up of a run and its hand-over to the run and
// the results, and the error recovery of a run.
#include <string>
#include <string_view>

#include "engine/random.h"
#include "files/display_settings.h"
#include "platform/errors.h"
#include "platform/machine.h"
#include "screens/program_state.h"
#include "shell/create_dialog.h"

namespace rs {

// Main menu choices.
enum class MainMenuChoice { RunAnimated = 1, RunPlain = 2, MakeSlopeFile = 3, Quit = 4 };

// The name as the run uses it: a to z turned into capitals, every other character unchanged.
std::string capitalised(std::string_view name);

class InteractiveProgram {
 public:
  explicit InteractiveProgram(Machine& m) : m_(m) {}

  // Start-up, then the main menu until the program ends (ProgramExit).
  [[noreturn]] void run();

  // The parts of the flow, in order of use.
  void startUp();
  MainMenuChoice mainMenu();
  // The file name screen: the line typed into its field, as typed.
  std::string runFileNameScreen();
  // A run from the typed name to its end, with the error recovery screen in force.
  void runWithRecovery(const std::string& typedName);
  // The creation dialog (choice 3). Before any run its errors end the program; once a run's file name has
  // been typed they land on the error recovery screen, as every other error of the session.
  CreateOutcome createSlopeFile();

  const ProgramState& state() const { return state_; }
  const DisplaySettings& chosenSettings() const { return chosen_; }

 private:
  void readSettingsBack();
  void runSetUp(const std::string& typedName);
  void runAndResults();
  // The error recovery screen for an error of a run or of the dialog, with the name typed for it.
  void recover(const RunError& error);

  Machine& m_;
  // Lives across runs: each run continues the sequence of the one before.
  RandomGenerator random_;
  // The settings of the monitor chosen at start-up, kept so that DISSAT.DAT can be made again when it has
  // disappeared or been damaged.
  DisplaySettings chosen_;
  ProgramState state_;
  // Set once a file name has been typed for a run: the recovery screen is in force from then on.
  bool recoveryInForce_ = false;
};

// The program's flow on a machine (the body given to runProgram).
void runInteractiveProgram(Machine& m);

}  // namespace rs
