#pragma once
// The common main of the programs: reads the command line, builds the machine with the front end asked for
// and runs the program's flow on it.
//
//   PROGRAM                          the program in a window when a display is available, else in the terminal
//   PROGRAM --window | --terminal    the front end asked for
//   PROGRAM --headless SCRIPT --snapshots DIR
//                                    no display, a virtual clock, keys from SCRIPT, snapshots into DIR
//   PROGRAM --help | --version
#include <functional>
#include <string>

#include "platform/machine.h"

namespace rs {

struct ProgramInfo {
  std::string name;         // "rocksim"
  std::string description;  // one paragraph for --help
  std::string files;        // --help: the files the program reads and writes, one per line
  std::string examples;     // --help: example command lines, one per line
};

// Runs body on a machine and returns the process's exit status: the program's own status when it ends
// (ProgramExit), 1 after a run-time error that no screen handled (its message goes to stderr), 2 for a bad
// command line, 3 when a headless script ran out while the program waited.
int runProgram(int argc, char** argv, const ProgramInfo& info, const std::function<void(Machine&)>& body);

}  // namespace rs
