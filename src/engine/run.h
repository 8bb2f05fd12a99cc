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

// What a store of the records does when it would fail: a 16-bit count or sum passing 32767 (error 6) or an
// index outside a store (error 9), in a sample, the analysis measurement, a cell exit or a stopping place.
enum class StoreFailure {
  EndRun,       // the error ends the run, as in the screen programs and the batch runner
  KeepRolling,  // observer.storeFailed(code) once; the run goes on, its rocks on the same paths, and keeps no
                // record after it (the stores are then incomplete); every other error still ends the run
};

void runSimulation(Simulation& sim, RandomGenerator& random, RunObserver& observer,
                   StoreFailure storeFailure = StoreFailure::EndRun);

}  // namespace rs
