#pragma once
// The parts of rocksim_batch's JSON document. The document is written piece by piece as the runs finish:
//
//   {"slopeFile":NAME,"slope":{...},"rock":{...},"settings":{...},"runs":[{...},{...}],"error":null}
//
// Singles are written with 9 significant digits, so that each reads back to the same float; 16-bit
// integers as integers.
#include <nlohmann/json.hpp>
#include <string>

#include "engine/simulation.h"

namespace rs::batch {

using Json = nlohmann::ordered_json;

// The slope as set up: the header, the derived values, the cells as read and the X at which each entry of
// a run's "stops" begins.
Json slopeJson(const Simulation& sim);
// The rock: shape number, density, radius, mass, inertia and the weight in whole pounds.
Json rockJson(const Simulation& sim);
Json settingsJson(const Simulation& sim);
// One run's stores, with the figures the summary page and the cell data page show beside the raw sums.
Json runJson(const Simulation& sim);
// The error that ended the program: its code and message, and the file it concerns when it has one.
Json errorJson(int code, const std::string& fileName);

}  // namespace rs::batch
