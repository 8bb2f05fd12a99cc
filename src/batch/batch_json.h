#pragma once
// The parts of rocksim_batch's JSON document, written straight to the output as the runs finish:
//
//   {"slopeFile":NAME,"version":V,"seed":S,"slope":{...},"rock":{...},"settings":{...},
//    "runs":[{...},{...}],"error":null}
//
// Singles are written with 9 significant digits, so that each reads back to the same float; 16-bit
// integers as integers. Nothing is held but the piece being written: the per-cell arrays of a long slope go
// out cell by cell.
#include <nlohmann/json.hpp>
#include <string>

#include "batch/json_stream.h"
#include "engine/simulation.h"

namespace rs::batch {

using Json = nlohmann::ordered_json;

// The slope as set up: the header, the derived values, the cells as read and the X at which each entry of
// a run's "stops" begins.
void writeSlope(JsonStream& j, const Simulation& sim);
// The rock: shape number and name, density, radius, mass, inertia and the weight in whole pounds.
void writeRock(JsonStream& j, const Simulation& sim);
void writeSettings(JsonStream& j, const Simulation& sim);
// One run's stores, with the figures the summary page and the cell data page show beside the raw sums.
void writeRunResults(JsonStream& j, const Simulation& sim);
// The error that ended the program: its code and message, and the file it concerns when it has one.
void writeError(JsonStream& j, int code, const std::string& fileName);

// The same settings and run as values, for callers that hand them on as objects (the Python module).
Json settingsJson(const Simulation& sim);
Json runJson(const Simulation& sim);

}  // namespace rs::batch
