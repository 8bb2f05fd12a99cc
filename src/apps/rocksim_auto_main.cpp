// rocksim_auto: the self-running demonstration of the rockfall simulator.
#include "demo/demo_program.h"
#include "platform/frontends/app.h"

int main(int argc, char** argv) {
  const rs::ProgramInfo info{
      "rocksim_auto",
      "The self-running demonstration of the rockfall simulator: after the monitor question it rolls rocks "
      "down one slope data file (DEMO.DAT unless changed on the set-up screen), a larger sphere in every "
      "cycle, and pages through the results, until Q is pressed."};
  return rs::runProgram(argc, argv, info, rs::runDemoProgram);
}
