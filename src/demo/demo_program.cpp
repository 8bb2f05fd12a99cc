#include "demo/demo_program.h"

#include <new>

#include "demo/demo_pause.h"
#include "demo/demo_settings.h"
#include "demo/rock_size_file.h"
#include "display/run_screen.h"
#include "engine/run.h"
#include "files/file_names.h"
#include "results/results_flow.h"
#include "screens/slope_table_screen.h"
#include "screens/text_screen_restore.h"

namespace rs {

void DemoProgram::run() {
  startUp();
  for (;;) cycle();
}

void DemoProgram::startUp() {
  choices_ = DemoChoices{std::string(demonstrationSlopeFile), demonstrationRockCount};
  titleScreen(m_, demonstrationTitle);
  const MonitorClass monitor = setUpScreen(m_, choices_);
  writeDisplaySettings(demonstrationSettings(monitor, choices_));
  resetRockSize();
}

void DemoProgram::cycle() {
  try {
    runCycle();
  } catch (const std::bad_alloc&) {
    // Memory that cannot be had (a file larger than the memory there is) is error 7, which ends the
    // demonstration as its other errors do; what the cycle held has been released on the way here.
    raise(err::OutOfMemory);
  }
}

void DemoProgram::runCycle() {
  // Everything the cycle works on; released when the cycle ends.
  ProgramState state;
  Simulation& sim = state.sim;

  m_.color(yellowOnBlue);
  m_.cls();
  const DemoSettingsRead saved = readDemoSettings();
  state.display = saved.display;
  state.slopeFileName = saved.slopeFileName;

  if (const std::optional<Key> k = m_.inkey(); k && k->isLetter('Q')) {
    restoreTextScreen(m_);
    throw ProgramExit{0};
  }
  sim.settings.animate = true;
  if (state.slopeFileName.empty()) state.slopeFileName = demonstrationSlopeFile;

  setRunDefaults(sim);
  sim.settings.rockCount = saved.rockCount;
  computeRockProperties(sim.rock, advanceRockSize());

  state.slopeFile.emplace(pathForPcName(state.slopeFileName));
  state.slopeFile->readHeader(sim);
  slopeTableScreen(m_, sim, *state.slopeFile, state.slopeFileName, unknownLocationDemo);
  state.slopeFile.reset();
  demonstrationPause(m_);

  runAndResults(state);
}

void DemoProgram::runAndResults(ProgramState& state) {
  Simulation& sim = state.sim;
  slopeComplete(sim);
  RunScreen screen(m_, state.display, demonstrationRunScreen);
  screen.setUp(state.slopeFileName, sim);
  try {
    runSimulation(sim, random_, screen);
  } catch (const QuitKeyPressed&) {
    restoreTextScreen(m_);
    throw;
  }
  screen.endOfRun(sim);
  demonstrationPause(m_);
  showDemoResults(m_, resultsInputOf(sim, state.slopeFileName), [this] { demonstrationPause(m_); });
}

void runDemoProgram(Machine& m) {
  DemoProgram program(m);
  program.run();
}

}  // namespace rs
