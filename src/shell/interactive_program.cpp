#include "shell/interactive_program.h"

#include <new>
#include <optional>

#include "display/run_screen.h"
#include "engine/run.h"
#include "files/file_names.h"
#include "platform/entry.h"
#include "results/results_flow.h"
#include "screens/slope_table_screen.h"
#include "screens/startup_screens.h"
#include "screens/steps.h"
#include "screens/text_screen_restore.h"
#include "shell/create_dialog.h"
#include "shell/dialogs.h"
#include "shell/error_screen.h"

namespace rs {

namespace {

constexpr char solidBlock = static_cast<char>(219);

}  // namespace

std::string capitalised(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

void InteractiveProgram::run() {
  startUp();
  for (;;) {
    switch (mainMenu()) {
      case MainMenuChoice::RunAnimated:
      case MainMenuChoice::RunPlain: runWithRecovery(runFileNameScreen()); break;
      case MainMenuChoice::MakeSlopeFile:
        // Declining at the dialog's first question comes back to the menu with nothing cleared.
        if (createSlopeFile() == CreateOutcome::Declined) continue;
        break;
      case MainMenuChoice::Quit: restoreTextScreen(m_); throw ProgramExit{0};
    }
    state_ = ProgramState{};
  }
}

void InteractiveProgram::startUp() {
  state_ = ProgramState{};
  titleScreen(m_, interactiveTitle);
  const MonitorClass monitor = monitorScreen(m_);
  chosen_ = DisplaySettings::forMonitor(monitor, state_.slopeFileName);
  writeDisplaySettings(chosen_);
}

void InteractiveProgram::readSettingsBack() {
  bool damaged = false;
  try {
    state_.display = readDisplaySettings();
    // Values that read but that no screen has (a screen mode 3, a scale of 7) are a damaged file too: every
    // run would fail on them until the program was started again.
    damaged = !hasScreenFor(state_.display);
  } catch (const RunError&) {
    damaged = true;
  } catch (const std::bad_alloc&) {
    damaged = true;  // a file larger than the memory there is: no settings file of this program
  }
  if (damaged) {
    // The file has gone or is damaged: the monitor chosen at start-up still holds, so the file is made again
    // from it. Should that fail too, the settings in hand serve this menu and the next display tries again.
    state_.display = chosen_;
    try {
      writeDisplaySettings(chosen_);
    } catch (const RunError&) {
    }
  }
  state_.slopeFileName = state_.display.savedFileName;
}

MainMenuChoice InteractiveProgram::mainMenu() {
  m_.color(yellowOnBlue);
  m_.cls();
  readSettingsBack();
  m_.write(3, 38, "MENU");
  m_.write(8, 20, "1.  Run Rock Simulator WITH Animation");
  m_.write(11, 20, "2.  Run Rock Simulator WITHOUT Animation");
  m_.write(14, 20, "3.  Make Data File For Rock Simulator Program");
  m_.write(17, 20, "4.  Quit");
  m_.write(22, 25, "PRESS NUMBER OF YOUR SELECTION");
  int choice = 0;
  while (choice < 1 || choice > 4) choice = m_.waitKey().numericValue();
  state_.sim.settings.animate = choice == 1;
  return static_cast<MainMenuChoice>(choice);
}

std::string InteractiveProgram::runFileNameScreen() {
  m_.cls();
  m_.write(9, 18, "ENTER   The COMPLETE NAME   Of The Slope Data File");
  m_.write(11, 18, "To Be Used For Simulation  (Such as: VELDMORE.DAT)");
  m_.write(17, 18, "Filename = ");
  m_.color(PcColour::Black, PcColour::Blue);
  m_.write(17, 29, std::string(15, solidBlock));
  m_.color(PcColour::Yellow, PcColour::Black);
  m_.locate(17, 29);
  m_.showCursor(true);
  std::string typed = readLine(m_);
  m_.showCursor(false);
  m_.color(PcColour::Yellow, PcColour::Blue);
  return typed;
}

CreateOutcome InteractiveProgram::createSlopeFile() {
  // The dialog types its file name into the program's, which the recovery screen shows.
  if (!recoveryInForce_) return runCreateDialog(m_, state_.slopeFileName);  // an error here ends the program
  std::optional<RunError> error;
  try {
    return runCreateDialog(m_, state_.slopeFileName);
  } catch (const RunError& e) {
    error = e;
  } catch (const std::bad_alloc&) {
    error = RunError(err::OutOfMemory, 0);
  }
  recover(*error);
  return CreateOutcome::Written;  // R: the state is cleared and the menu shown, as after a written file
}

void InteractiveProgram::runWithRecovery(const std::string& typedName) {
  // From the first file name typed for a run, every error of the session lands on the recovery screen.
  recoveryInForce_ = true;
  std::optional<RunError> error;
  try {
    runSetUp(typedName);
    return;
  } catch (const RunError& e) {
    error = e;
  } catch (const std::bad_alloc&) {
    error = RunError(err::OutOfMemory, 0);  // outside every numbered step
  }
  recover(*error);
}

void InteractiveProgram::recover(const RunError& error) {
  // What the failed work holds (a slope file read whole, its arrays) is released before the screen is
  // drawn, which needs memory of its own after a failed allocation; R clears it all the same.
  const std::string name = state_.slopeFileName;
  state_ = ProgramState{};
  errorRecoveryScreen(m_, name, error);
}

void InteractiveProgram::runSetUp(const std::string& typedName) {
  Simulation& sim = state_.sim;
  withStep(step::fileName, [&] {
    // Shown as typed, blanks around it included; the file is looked up without them.
    state_.slopeFileName = capitalised(typedName);
    setRunDefaults(sim);
  });
  withStep(step::slopeHeader, [&] {
    state_.slopeFile.emplace(pathForPcName(state_.slopeFileName));
    state_.slopeFile->readHeader(sim);
  });
  defaultsScreen(m_, sim);
  m_.cls();
  slopeTableScreen(m_, sim, *state_.slopeFile, state_.slopeFileName);
  state_.slopeFile.reset();
  spaceBarResumes(m_);
  runAndResults();
}

void InteractiveProgram::runAndResults() {
  Simulation& sim = state_.sim;
  withStep(step::slopeComplete, [&] { slopeComplete(sim); });
  RunScreen screen(m_, state_.display);
  withStep(step::runScreen, [&] { screen.setUp(state_.slopeFileName, sim); });
  try {
    withStep(step::run, [&] { runSimulation(sim, random_, screen); });
  } catch (const QuitKeyPressed&) {
    restoreTextScreen(m_);
    throw;
  }
  withStep(step::endOfRun, [&] { screen.endOfRun(sim); });
  withStep(step::results, [&] { showResults(m_, resultsInputOf(sim, state_.slopeFileName)); });
}

void runInteractiveProgram(Machine& m) {
  InteractiveProgram program(m);
  program.run();
}

}  // namespace rs
