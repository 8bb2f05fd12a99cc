#pragma once
// The command line of rocksim_batch: every option typed and checked as it is parsed, so that a value the
// runs could not use is a usage error that names its option, before any file is opened.
#include <optional>
#include <string>
#include <vector>

#include "engine/model.h"
#include "engine/random.h"
#include "platform/numbers.h"

namespace rs::batch {

// What a run of rocksim_batch is asked to do. The optional values left empty keep the run defaults.
struct BatchOptions {
  std::string slopeFile;                        // the slope data file, as typed
  int shape = shapeSphere;                      // rock shape number: 1 disk, 2 cylinder, 3 sphere
  Single diameter;                              // ft, > 0, the entered value rounded once to a single
  Single thickness;                             // ft, > 0, disk only
  int length = 0;                               // ft, whole feet (CINT of the entered value) >= 1, cylinder only
  std::optional<int> density;                   // lb/ft³, CINT, 16-bit
  std::optional<int> rocks;                     // rocks per run, CINT, 0..32767 (0 is the run-time error 11)
  std::optional<Single> vx;                     // ft/s, starting horizontal velocity
  std::optional<Single> vy;                     // ft/s, starting vertical velocity (up positive)
  long long runs = 1;                           // runs one after another, 1..1000000000
  long long seed = RandomGenerator::startSeed;  // random generator state, taken modulo 2^24
  bool json = false;                            // one JSON document instead of the text form
  bool quiet = false;                           // no warnings on standard error (errors still)
};

// The outcome of parsing: the options to run with, or the text to print and the exit status (0 for --help
// and --version on standard output, 2 for a usage error on standard error).
struct ParsedCommandLine {
  std::optional<BatchOptions> options;
  int exitStatus = 0;
  std::string out;
  std::string err;
};

// Parses the arguments after the program name.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);

// The program name and the version of the build, as --version prints it (without the line end).
std::string versionText();

}  // namespace rs::batch
