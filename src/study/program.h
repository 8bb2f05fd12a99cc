#pragma once
// The study's subcommands of rocksim_study (run, merge, export, slope) for the program's table of
// subcommands, and the program's own texts.
#include <string>

#include "platform/subcommand.h"

namespace rs::study {

CommandRunner defineRun(CLI::App& command);
CommandRunner defineMerge(CLI::App& command);
CommandRunner defineExport(CLI::App& command);
CommandRunner defineUpgrade(CLI::App& command);
CommandRunner defineSlope(CLI::App& command);
CommandRunner defineCalibrate(CLI::App& command);
CommandRunner defineRock(CLI::App& command);

// What `rocksim_study --help` says before and after the subcommands.
extern const char* const programDescription;
extern const char* const programFooter;

// The command line as typed, each argument quoted when it holds anything but plain characters.
std::string quotedCommandLine(int argc, char** argv);

}  // namespace rs::study
