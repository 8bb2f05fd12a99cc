// rocksim: the interactive rockfall simulator.
#include "platform/frontends/app.h"
#include "shell/interactive_program.h"

// This program shares runProgram with rocksim_auto and differs from it only in the texts and the
// function passed, so a change in how runProgram treats the command line reaches both programs.
int main(int argc, char** argv) {
  // The order is name, description, files, examples, and nothing but the position tells them
  // apart. The description ends without a line break, while the files and examples texts end with
  // one; keep that when editing them.
  const rs::ProgramInfo info{
      "rocksim",
      "rocksim, the interactive rockfall simulator: choose a monitor, run a slope data file with or\n"
      "without animation, read and print the results, make new slope data files.",
      "  SLOPE.DAT    slope data files: read by choices 1 and 2 of the main menu (the name typed is\n"
      "               matched whatever the case of its letters), written by choice 3 (the file it\n"
      "               replaces is kept as SLOPE.BAK)\n"
      "  DISSAT.DAT   the display settings of the monitor chosen at start-up: written then, read at\n"
      "               every main menu\n"
      "  PRINTER.PRN  the printed report: every print (choice 2 of the results menu) is appended, as\n"
      "               the bytes a line printer would get\n",
      "  rocksim                   in a window, or in the terminal without a display\n"
      "  rocksim --terminal        in this terminal, also over SSH\n"
      "  rocksim --headless keys.txt --snapshots shots\n"
      "                            type the keys of keys.txt, every screen saved in shots/\n"};
  return rs::runProgram(argc, argv, info, rs::runInteractiveProgram);
}
