// rocksim_auto: the self-running demonstration of the rockfall simulator.
#include "demo/demo_program.h"
#include "platform/frontends/app.h"

// All the work is handed to runProgram, which gets the command line, the texts in info and
// runDemoProgram as the function to run; what it returns becomes the exit status of the process.
int main(int argc, char** argv) {
  // The members are filled by position from four string literals, so two texts put in the wrong
  // order would still compile. Adjacent literals join with nothing between them, which is why each
  // line inside a text carries its own line break.
  const rs::ProgramInfo info{
      "rocksim_auto",
      "rocksim_auto, the self-running demonstration of the rockfall simulator: after the monitor\n"
      "question it rolls rocks down one slope data file (DEMO.DAT unless changed on the set-up screen),\n"
      "a larger sphere in every cycle, and pages through the results, until Q is pressed.",
      "  DEMO.DAT     the slope data file it runs, unless F on the set-up screen names another\n"
      "               (matched whatever the case of its letters)\n"
      "  DISSAT.DAT   the display settings with the rock count and the slope file name: written after\n"
      "               the set-up screen, read at the start of every cycle\n"
      "  ROCKSIZE.DAT the diameter of the current cycle's rock: reset at start-up, advanced every cycle\n",
      "  rocksim_auto              the demonstration over DEMO.DAT in the current folder\n"
      "  cp /usr/share/rocksim/examples/DEMO.DAT . && rocksim_auto --terminal\n"
      "                            the demonstration in this terminal, from the installed sample\n"};
  return rs::runProgram(argc, argv, info, rs::runDemoProgram);
}
