#include "batch/batch_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "engine/shapes.h"
#include "platform/command_line.h"
#include "platform/number_text.h"
#include "platform/version.h"

namespace rs::batch {

namespace {

// A real typed on the command line: the whole text one finite decimal number, in the forms a slope file's
// items take (a D exponent included; blanks around it; no hex, no "inf").
std::optional<long double> realOf(const std::string& text) {
  const TypedNumber n = readTypedNumber(text);
  if (!n.isNumber || n.overflow) return std::nullopt;
  return n.real;
}

// The value entered into a single: the decimal rounded once to the nearest float.
std::optional<float> singleOf(const std::string& text) {
  const TypedNumber n = readTypedNumber(text);
  if (!n.isNumber || n.overflow || n.singleOverflow) return std::nullopt;
  return n.single;
}

// A 16-bit whole number as the PC stores an entered real: CINT, halves to even.
std::optional<int> cintOf(const std::string& text) {
  const TypedNumber n = readTypedNumber(text);
  if (!n.isNumber || n.overflow) return std::nullopt;
  if (n.rounded < -32768.0L || n.rounded > 32767.0L) return std::nullopt;
  return static_cast<int>(n.rounded);
}

std::optional<long long> wholeOf(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(begin, &end, 10);
  if (text.empty() || end == begin || *end != '\0' || errno == ERANGE) return std::nullopt;
  return v;
}

// Validators: an empty text when the value is good, else what is wrong with it. CLI11 puts the option's
// name in front.
using Check = std::function<std::string(std::string&)>;

CLI::Validator validator(Check check) { return CLI::Validator(std::move(check), "", ""); }

CLI::Validator single(bool positive) {
  return validator([positive](std::string& text) -> std::string {
    const auto f = singleOf(text);
    if (!f) return realOf(text) ? "too large for a single: " + text : "not a number: " + text;
    if (positive && !(*f > 0)) return "must be greater than 0: " + text;
    return "";
  });
}

CLI::Validator cint(int low) {
  return validator([low](std::string& text) -> std::string {
    if (!realOf(text)) return "not a number: " + text;
    const auto v = cintOf(text);
    if (!v || *v < low) return "outside " + std::to_string(low) + "..32767 when rounded to a whole number: " + text;
    return "";
  });
}

CLI::Validator whole(long long low, long long high) {
  return validator([low, high](std::string& text) -> std::string {
    const auto v = wholeOf(text);
    if (!v) return "not a whole number: " + text;
    if (*v < low || *v > high) return "outside " + std::to_string(low) + ".." + std::to_string(high) + ": " + text;
    return "";
  });
}

constexpr const char* description =
    "rocksim_batch rolls rocks down the slope of a slope data file with the simulation of rocksim, without\n"
    "screens, and prints what the result pages show: the figures at the analysis position, the data at the\n"
    "end of each cell and the rocks stopped per 10 ft interval (or, with --json, one JSON document with the\n"
    "slope, the rock, the settings and the stores of every run).";

constexpr const char* footer =
    "Example:\n"
    "  rocksim_batch THREE.DAT --diameter 2 --rocks 500 --runs 3 --json > three.json\n"
    "\n"
    "Files: reads SLOPEFILE only (its name matched without regard to case, as on the PC); writes the\n"
    "results to standard output and errors and warnings to standard error. It does not read DISSAT.DAT or\n"
    "ROCKSIZE.DAT and does not write PRINTER.PRN.\n"
    "\n"
    "Exit status: 0 when every run finished, 1 for a run-time error (\"rocksim_batch: error CODE:\n"
    "MESSAGE\" on standard error; with --json the document still ends with the error and the runs finished\n"
    "before it) or when standard output cannot be written, 2 for a usage error.";

}  // namespace

std::string versionText() { return "rocksim_batch " + std::string(rs::versionText()); }

namespace {

// The command line's words, as typed (each checked as the line is parsed).
struct Words {
  std::string slopeFile, shape = "sphere", diameter, thickness, length, density, rocks, vx, vy, runs, seed;
  bool json = false, quiet = false;
  CLI::Option* thicknessOption = nullptr;
  CLI::Option* lengthOption = nullptr;
};

void defineOptions(CLI::App& app, Words& w) {
  app.footer(footer);
  app.set_version_flag("--version", versionText(), "Print the version of the build and exit");
  app.add_option("SLOPEFILE", w.slopeFile, "slope data file to run; - reads it from standard input")
      ->required()
      ->type_name("FILE");
  app.add_option("--diameter", w.diameter, "rock diameter in ft, greater than 0 (required)")
      ->required()
      ->type_name("REAL")
      ->check(single(true));
  app.add_option("--shape", w.shape, "rock shape: sphere, cylinder or disk (default sphere)")
      ->type_name("SHAPE")
      ->check(validator([](std::string& text) -> std::string {
        return shapeOf(text) ? "" : std::string("not ") + shapeNameList + ": " + text;
      }));
  w.thicknessOption =
      app.add_option("--thickness", w.thickness, "disk thickness in ft, greater than 0 (disk only, required there)")
          ->type_name("REAL")
          ->check(single(true));
  w.lengthOption =
      app.add_option("--length", w.length,
                     "cylinder length in ft, rounded to whole feet, at least 1 (cylinder only, required there)")
          ->type_name("REAL")
          ->check(cint(1));
  app.add_option("--density", w.density, "rock density in lb/ft3, rounded to a whole number (default 165)")
      ->type_name("REAL")
      ->check(cint(-32768));
  app.add_option("--rocks", w.rocks,
                 "rocks per run, rounded to a whole number, 1..32767 (default 100; 0 ends the set-up with error 11)")
      ->type_name("REAL")
      ->check(cint(0));
  app.add_option("--vx", w.vx, "starting horizontal velocity in ft/s (default 1)")
      ->type_name("REAL")
      ->check(single(false));
  app.add_option("--vy", w.vy, "starting vertical velocity in ft/s, up positive (default -1)")
      ->type_name("REAL")
      ->check(single(false));
  app.add_option("--runs", w.runs, "runs one after another, 1..1000000000, the generator going on (default 1)")
      ->type_name("WHOLE")
      ->check(whole(1, 1000000000));
  app.add_option("--seed", w.seed, "random generator state, modulo 2^24 (default 327680)")
      ->type_name("WHOLE")
      ->check(whole(LLONG_MIN, LLONG_MAX));
  app.add_flag("--json", w.json, "print one JSON document instead of the text form");
  app.add_flag("-q,--quiet", w.quiet, "no warnings on standard error (errors are still written)");
}

ParsedCommandLine usageError(const std::string& message) {
  ParsedCommandLine result;
  result.exitStatus = 2;
  result.err = cli::usageMessage("rocksim_batch", message);
  return result;
}

// Parses the words; false when the program ends here (help, version or a usage error, in `result`).
bool parseWords(CLI::App& app, const std::vector<std::string>& args, ParsedCommandLine& result) {
  std::ostringstream out, err;
  const std::optional<int> status = cli::parse(app, args, out, err);
  if (!status) return true;
  result.exitStatus = *status;
  result.out = out.str();
  result.err = err.str();
  return false;
}

// The dimensions the shape has, and only those: empty, or what is wrong.
std::string shapeFault(const Words& w, int shape) {
  const bool thickness = w.thicknessOption->count() > 0, length = w.lengthOption->count() > 0;
  if (shape == shapeDisk && !thickness) return "--shape disk needs --thickness";
  if (shape == shapeCylinder && !length) return "--shape cylinder needs --length";
  if (shape != shapeDisk && thickness) return "--thickness: only for --shape disk";
  if (shape != shapeCylinder && length) return "--length: only for --shape cylinder";
  return "";
}

// The checked words as the values the run takes.
BatchOptions optionsOf(const Words& w, int shape) {
  BatchOptions o;
  o.slopeFile = w.slopeFile;
  o.shape = shape;
  o.diameter = Single::fromFloat(*singleOf(w.diameter));
  if (o.shape == shapeDisk) o.thickness = Single::fromFloat(*singleOf(w.thickness));
  if (o.shape == shapeCylinder) o.length = *cintOf(w.length);
  if (!w.density.empty()) o.density = *cintOf(w.density);
  if (!w.rocks.empty()) o.rocks = *cintOf(w.rocks);
  if (!w.vx.empty()) o.vx = Single::fromFloat(*singleOf(w.vx));
  if (!w.vy.empty()) o.vy = Single::fromFloat(*singleOf(w.vy));
  if (!w.runs.empty()) o.runs = *wholeOf(w.runs);
  if (!w.seed.empty()) o.seed = *wholeOf(w.seed);
  o.json = w.json;
  o.quiet = w.quiet;
  return o;
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
  CLI::App app{description, "rocksim_batch"};
  Words words;
  defineOptions(app, words);
  ParsedCommandLine result;
  if (!parseWords(app, args, result)) return result;
  const int shape = shapeOf(words.shape).value_or(shapeSphere);
  if (const std::string fault = shapeFault(words, shape); !fault.empty()) return usageError(fault);
  result.options = optionsOf(words, shape);
  return result;
}

}  // namespace rs::batch
