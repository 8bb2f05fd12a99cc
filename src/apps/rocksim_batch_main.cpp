// rocksim_batch: the engine without screens, for scripted cases (issue 3).
//
//   rocksim_batch SLOPEFILE --diameter D [--shape sphere|cylinder|disk] [--thickness T] [--length L]
//                 [--density RHO] [--rocks N] [--vx VX] [--vy VY] [--runs K] [--seed S] [--json]
//
// Sets up as the interactive program does: the run defaults, the file opened and its header read,
// the rock properties, startYStep, the cells with their roughness angles, the location, slope complete; then
// K runs one after another, the stores cleared before each run and the random generator going on.
// Exit status 0 when all runs finished, 2 for a usage error, 1 for a run-time error ("error CODE: MESSAGE"
// on stderr; with --json the document is still printed, with the runs finished before the error).
#include <CLI/CLI.hpp>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/run.h"
#include "engine/simulation.h"
#include "files/slope_file.h"
#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/number_form.h"
#include "results/statistics.h"

namespace {

using Json = nlohmann::ordered_json;

struct UsageError {
  std::string message;
};

// A number typed on the command line: the whole text must be a decimal number.
long double parseNumber(const std::string& name, const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const long double v = std::strtold(begin, &end);
  if (text.empty() || end == begin || *end != '\0' || !std::isfinite(v))
    throw UsageError{name + ": not a number: " + text};
  return v;
}

// A real entered into a single: the decimal rounded once to the nearest single.
rs::Single parseSingle(const std::string& name, const std::string& text) {
  parseNumber(name, text);
  const float f = std::strtof(text.c_str(), nullptr);
  if (!std::isfinite(f)) throw UsageError{name + ": too large: " + text};
  return rs::Single::fromFloat(f);
}

// CINT of the value given; outside -32768..32767 a usage error.
int parseCint(const std::string& name, const std::string& text) {
  const long double r = std::nearbyintl(parseNumber(name, text));
  if (r < -32768.0L || r > 32767.0L) throw UsageError{name + ": outside -32768..32767: " + text};
  return static_cast<int>(r);
}

// A whole number typed on the command line (the whole text), within [low, high].
long long parseWhole(const std::string& name, const std::string& text, long long low, long long high) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(begin, &end, 10);
  if (text.empty() || end == begin || *end != '\0' || errno == ERANGE) throw UsageError{name + ": not a whole number: " + text};
  if (v < low || v > high) throw UsageError{name + ": out of range: " + text};
  return v;
}

// A single with 9 significant digits, so that it reads back to the same float.
Json single(rs::Ext v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(static_cast<float>(v)));
  return Json(std::strtod(buf, nullptr));
}

template <class Store>
Json integers(const Store& store, size_t from = 0) {
  Json a = Json::array();
  for (size_t i = from; i < store.size(); ++i) a.push_back(static_cast<int>(store[i]));
  return a;
}

const char* shapeName(int shape) {
  switch (shape) {
    case rs::shapeDisk: return "disk";
    case rs::shapeCylinder: return "cylinder";
    default: return "sphere";
  }
}

Json slopeJson(const rs::Simulation& sim) {
  return Json{{"cellCount", static_cast<int>(sim.slope.cellCount)},
              {"analysisX", static_cast<int>(sim.slope.analysisX)},
              {"startYLow", static_cast<int>(sim.slope.startYLow)},
              {"startYHigh", static_cast<int>(sim.slope.startYHigh)},
              {"location", rs::cp437ToUtf8(sim.slope.location)},
              {"analysisSurfaceY", single(sim.derived.analysisSurfaceY)},
              {"analysisSurfaceYInt", static_cast<int>(sim.derived.analysisSurfaceYInt)},
              {"stopIntervalCount", static_cast<int>(sim.derived.stopIntervalCount)},
              {"columnScale", single(sim.derived.columnScale)}};
}

// The weight as a JSON number: the exact whole number while it fits 64 bits, a real beyond.
Json weightJson(rs::Ext weight) {
  if (std::fabs(weight) < 0x1p63L) return static_cast<long long>(weight);
  return static_cast<double>(weight);
}

// The weight in the heading: the whole number while it fits 64 bits, the plain number form beyond.
std::string weightText(rs::Ext weight) {
  if (std::fabs(weight) < 0x1p63L) return std::to_string(static_cast<long long>(weight));
  return rs::numberText(weight);
}

Json rockJson(const rs::Simulation& sim) {
  return Json{{"shape", static_cast<int>(sim.rock.shape)},
              {"density", static_cast<int>(sim.rock.density)},
              {"radius", single(sim.rock.radius)},
              {"mass", single(sim.rock.mass)},
              {"inertia", single(sim.rock.inertia)},
              {"weight", weightJson(rs::rockWeight(sim.rock))}};
}

Json settingsJson(const rs::Simulation& sim) {
  return Json{{"rockCount", static_cast<int>(sim.settings.rockCount)},
              {"startVX", single(sim.settings.startVX)},
              {"startVY", single(sim.settings.startVY)},
              {"startYStep", single(sim.settings.startYStep)}};
}

Json runJson(const rs::Simulation& sim) {
  const rs::AnalysisStats& a = sim.analysis;
  Json run;
  run["analysis"] = Json{{"passCount", static_cast<int>(a.passCount)},
                         {"heightMax", static_cast<int>(a.heightMax)},
                         {"speedMax", static_cast<int>(a.speedMax)},
                         {"spinAtSpeedMax", single(a.spinAtSpeedMax)},
                         {"speedMin", static_cast<int>(a.speedMin)},
                         {"speedSum", single(a.speedSum)},
                         {"speedSqSum", single(a.speedSqSum)},
                         {"heightSum", static_cast<int>(a.heightSum)},
                         {"heightHistogram", integers(a.heightHistogram)},
                         {"speedHistogram", integers(a.speedHistogram)}};
  Json cells = Json::array();
  for (size_t i = 1; i < sim.cellStats.size(); ++i) {
    const rs::CellStats& c = sim.cellStats[i];
    cells.push_back(Json{{"exitSpeedMax", static_cast<int>(c.exitSpeedMax)},
                         {"exitHeightMax", static_cast<int>(c.exitHeightMax)},
                         {"exitSpeedSum", single(c.exitSpeedSum)},
                         {"exitSpeedSqSum", single(c.exitSpeedSqSum)},
                         {"exitCount", static_cast<int>(c.exitCount)},
                         {"exitHeightSum", static_cast<int>(c.exitHeightSum)}});
  }
  run["cells"] = cells;
  run["path"] = Json{{"heightMax", integers(sim.path.heightMax)}, {"speedMax", integers(sim.path.speedMax)}};
  run["stops"] = integers(sim.stops.count);
  if (a.passCount >= 1) {
    const rs::AnalysisSummary s = rs::computeAnalysisSummary(a, sim.rock);
    run["summary"] = Json{{"averageSpeed", single(s.averageSpeed)},
                          {"averageHeight", static_cast<int>(s.averageHeight)},
                          {"speedDeviation", single(s.speedDeviation)},
                          {"kineticEnergyMax", single(s.kineticEnergyMax)}};
  } else {
    run["summary"] = nullptr;
  }
  return run;
}

std::string fmt(std::string_view format, std::initializer_list<rs::Ext> values) { return rs::formatUsing(format, values); }

void printHeading(const rs::Simulation& sim, const std::string& fileName) {
  const rs::SlopeProfile& p = sim.slope;
  const rs::RockSpec& r = sim.rock;
  std::cout << "SLOPE DATA FILE " << fileName << "\n";
  std::cout << "LOCATION: " << rs::cp437ToUtf8(p.location) << "\n";
  std::cout << fmt("NUMBER OF CELLS ##    ANALYSIS POSITION ####    INITIAL Y ZONE #### TO ####",
                   {static_cast<rs::Ext>(static_cast<int>(p.cellCount)), static_cast<rs::Ext>(static_cast<int>(p.analysisX)),
                    static_cast<rs::Ext>(static_cast<int>(p.startYLow)), static_cast<rs::Ext>(static_cast<int>(p.startYHigh))})
            << "\n";
  std::cout << "ROCK: " << shapeName(r.shape) << ", density " << static_cast<int>(r.density) << " LBS./CU.FT., radius "
            << rs::numberText(r.radius) << " FT., weight " << weightText(rs::rockWeight(r)) << " LBS., mass " << rs::numberText(r.mass)
            << " SLUG, inertia " << rs::numberText(r.inertia) << " SLUG FT2\n";
  std::cout << "ROCKS " << static_cast<int>(sim.settings.rockCount) << "    INITIAL VELOCITY X =" << rs::numberText(sim.settings.startVX)
            << "  Y =" << rs::numberText(sim.settings.startVY) << " FT./SEC.\n";
}

void printRun(const rs::Simulation& sim, long long k) {
  const rs::AnalysisStats& a = sim.analysis;
  std::cout << "\nRUN " << k << "\n";
  std::cout << "ANALYSIS POINT X =" << rs::numberText(static_cast<int>(sim.slope.analysisX))
            << "  Y =" << rs::numberText(static_cast<int>(sim.derived.analysisSurfaceYInt)) << "\n";
  std::cout << "ROCKS PAST ANALYSIS POINT " << static_cast<int>(a.passCount) << "\n";
  if (a.passCount < 1) {
    std::cout << "NO ROCKS PAST ANALYSIS POINT\n";
  } else {
    const rs::AnalysisShown w = rs::showAnalysis(a, rs::computeAnalysisSummary(a, sim.rock));
    std::cout << fmt("MAXIMUM VELOCITY = ### FT./SEC.", {rs::Ext(w.speedMax)}) << "\n"
              << fmt("AVERAGE VELOCITY = ### FT./SEC.", {rs::Ext(w.averageSpeed)}) << "\n"
              << fmt("MINIMUM VELOCITY = ### FT./SEC.", {rs::Ext(w.speedMin)}) << "\n"
              << fmt("STANDARD DEVIATION (VELOCITY) = ### FPS", {w.speedDeviation}) << "\n"
              << fmt("AVERAGE BOUNCE HEIGHT = ### FEET", {rs::Ext(w.averageHeight)}) << "\n"
              << fmt("MAXIMUM BOUNCE HEIGHT = ### FEET", {rs::Ext(w.heightMax)}) << "\n"
              << fmt("MAXIMUM KINETIC ENERGY = ########## FT.LBS", {w.kineticEnergy}) << "\n";
  }
  std::cout << "\nDATA COLLECTED AT END OF EACH CELL\n";
  std::cout << " CELL #  MAXIMUM VELOCITY  AVERAGE VELOCITY  STANDARD DEVIATION  AVERAGE BOUNCE  MAXIMUM BOUNCE\n";
  std::cout << "            (FT/SEC)          (FT/SEC)          VELOCITY        HEIGHT (FT)     HEIGHT (FT)\n";
  for (size_t i = 1; i < sim.cellStats.size(); ++i) {
    const rs::CellStats& c = sim.cellStats[i];
    if (c.exitCount < 1) {
      std::cout << fmt("  ##", {rs::Ext(static_cast<int>(i))}) << "     NO ROCKS PASSED POINT\n";
      continue;
    }
    const rs::CellShown w = rs::showCell(c, rs::computeCellSummary(c));
    std::cout << fmt("  ##         ###               ###               ##.##             ###             ###",
                     {rs::Ext(static_cast<int>(i)), rs::Ext(w.exitSpeedMax), w.averageExitSpeed, w.exitSpeedDeviation,
                      w.averageExitHeight, rs::Ext(w.exitHeightMax)})
              << "   (" << static_cast<int>(c.exitCount) << " ROCKS)\n";
  }
  std::cout << "\nROCKS STOPPED PER 10 FT INTERVAL\n";
  bool any = false;
  for (int j = 0; j < static_cast<int>(sim.stops.count.size()); ++j) {
    const int n = sim.stops.count[static_cast<size_t>(j)];
    if (n <= 0) continue;
    any = true;
    std::cout << fmt("  #### FT. TO #### FT.", {rs::Ext(10 * j), rs::Ext(10 * (j + 1))}) << "  " << n << "\n";
  }
  if (!any) std::cout << "  NONE\n";
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"rocksim_batch: rolls rocks down a slope data file without screens and prints the results"};
  std::string slopeFile, diameter, thickness, length, density, rocks, vx, vy, shape = "sphere";
  std::string seedText, runsText;
  bool json = false;
  app.add_option("SLOPEFILE", slopeFile, "slope data file")->required();
  app.add_option("--diameter", diameter, "rock diameter in feet")->required();
  app.add_option("--shape", shape, "rock shape")->check(CLI::IsMember({"sphere", "cylinder", "disk"}));
  app.add_option("--thickness", thickness, "disk thickness in feet");
  app.add_option("--length", length, "cylinder length in whole feet");
  app.add_option("--density", density, "rock density in lb/ft3 (default 165)");
  app.add_option("--rocks", rocks, "number of rocks (default 100)");
  app.add_option("--vx", vx, "starting X velocity in ft/s (default 1)");
  app.add_option("--vy", vy, "starting Y velocity in ft/s (default -1)");
  app.add_option("--runs", runsText, "number of runs one after another (default 1)");
  app.add_option("--seed", seedText, "random generator state (default 327680), taken modulo 2^24");
  app.add_flag("--json", json, "print one JSON document");

  rs::Simulation sim;
  rs::Single diameterValue, thicknessValue;
  int lengthValue = 0;
  long long runs = 1;
  long long seed = rs::RandomGenerator::startSeed;
  try {
    app.parse(argc, argv);
    // The run defaults step 5, then what the command line changes.
    rs::setRunDefaults(sim);
    diameterValue = parseSingle("--diameter", diameter);
    if (shape == "disk") {
      if (thickness.empty()) throw UsageError{"--shape disk needs --thickness"};
      sim.rock.shape = rs::shapeDisk;
      thicknessValue = parseSingle("--thickness", thickness);
    } else if (shape == "cylinder") {
      if (length.empty()) throw UsageError{"--shape cylinder needs --length"};
      sim.rock.shape = rs::shapeCylinder;
      lengthValue = parseCint("--length", length);
    } else {
      sim.rock.shape = rs::shapeSphere;
    }
    if (!density.empty()) sim.rock.density = parseCint("--density", density);
    if (!rocks.empty()) sim.settings.rockCount = parseCint("--rocks", rocks);
    if (!vx.empty()) sim.settings.startVX = parseSingle("--vx", vx);
    if (!vy.empty()) sim.settings.startVY = parseSingle("--vy", vy);
    if (!runsText.empty()) runs = parseWhole("--runs", runsText, 0, 1000000000);
    if (!seedText.empty()) seed = parseWhole("--seed", seedText, LLONG_MIN, LLONG_MAX);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "rocksim_batch: " << e.what() << "\n" << "Run with --help for the options.\n";
    return 2;
  } catch (const UsageError& e) {
    std::cerr << "rocksim_batch: " << e.message << "\n";
    return 2;
  }
  rs::RandomGenerator random(static_cast<uint32_t>(((seed % rs::RandomGenerator::modulus) + rs::RandomGenerator::modulus) %
                                                   rs::RandomGenerator::modulus));

  Json doc{{"slope", nullptr}, {"rock", nullptr}, {"settings", nullptr}, {"runs", Json::array()}, {"error", nullptr}};
  bool setUp = false;
  int status = 0;
  try {
    rs::SlopeFileReader reader(slopeFile);
    reader.readHeader(sim);
    rs::computeRockProperties(sim.rock, diameterValue, thicknessValue, lengthValue);
    rs::computeStartYStep(sim);
    reader.readCells(sim);
    rs::slopeComplete(sim);
    setUp = true;
    doc["slope"] = slopeJson(sim);
    doc["rock"] = rockJson(sim);
    doc["settings"] = settingsJson(sim);
    if (!json) printHeading(sim, slopeFile);
    rs::RunDisplay noDisplay;
    for (long long k = 1; k <= runs; ++k) {
      rs::clearRunStores(sim);
      rs::runSimulation(sim, random, noDisplay);
      if (json)
        doc["runs"].push_back(runJson(sim));
      else
        printRun(sim, k);
    }
  } catch (const rs::RunError& e) {
    std::cerr << "error " << e.code() << ": " << rs::errorMessage(e.code()) << "\n";
    doc["error"] = Json{{"code", e.code()}, {"message", rs::errorMessage(e.code())}};
    if (!setUp) doc["slope"] = doc["rock"] = doc["settings"] = nullptr;
    status = 1;
  }
  if (json) std::cout << doc.dump() << "\n";
  std::cout.flush();
  return status;
}
