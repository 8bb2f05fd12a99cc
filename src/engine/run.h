#pragma once
// The run driver and the path of each rock.
//
//   runSimulation(sim, random);             // no one watches: the batch runner, the benchmark
//   runSimulation(sim, random, observer);   // every step, contact and end reported (engine/run_observer.h)
//
// Both give the same figures from the same simulation and generator: an observer sees the run, it does not
// steer it (except by ending it: the quit key, or an error of its own).
#include "engine/random.h"
#include "engine/run_observer.h"
#include "engine/simulation.h"

namespace rs {

// Rolls rocks 1..rockCount over the loaded slope with the rock and settings of `sim`, filling the stores
// (which the caller has left cleared). Returns when all rocks have ended; throws QuitKeyPressed when the
// observer reports q or Q before a rock, and RunError for the run-time errors (the stores are then
// incomplete).
void runSimulation(Simulation& sim, RandomGenerator& random);
void runSimulation(Simulation& sim, RandomGenerator& random, RunObserver& observer);

}  // namespace rs
