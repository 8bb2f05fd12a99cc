// rocksim: the interactive rockfall simulator.
#include "platform/frontends/app.h"
#include "shell/interactive_program.h"

int main(int argc, char** argv) {
  const rs::ProgramInfo info{
      "rocksim",
      "The interactive rockfall simulator: choose a monitor, run a slope data file with or without animation, "
      "read and print the results, make new slope data files."};
  return rs::runProgram(argc, argv, info, rs::runInteractiveProgram);
}
