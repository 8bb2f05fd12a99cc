// Rocks per second of the engine without display, on the shipped six-cell cut slope examples/DITCH.DAT
// (190 ft long, 125 ft high, a ditch with a rising far side), for a 1 ft and a 4 ft sphere.
// The large case is 32,000 rocks as 8 runs of 4,000: in one run of that size the 16-bit sums would overflow
// (error 6 by design). Counters: rocks/s ("items_per_second").
#include <benchmark/benchmark.h>

#include <string>

#include "engine/run.h"
#include "engine/simulation.h"
#include "files/slope_file.h"

namespace {

rs::Simulation loadSlope(double diameter, int rocksPerRun) {
  rs::Simulation sim;
  rs::SlopeFileReader reader(std::string(ROCKSIM_SOURCE_DIR) + "/examples/DITCH.DAT");
  rs::SlopeFileSource source(reader);
  rs::RunChoice choice;
  choice.rock.diameter = diameter;
  choice.rockCount = rocksPerRun;
  rs::setUpRun(sim, source, choice);
  return sim;
}

void rollRocks(benchmark::State& state, double diameter, int runs, int rocksPerRun) {
  rs::Simulation sim = loadSlope(diameter, rocksPerRun);
  rs::RandomGenerator random;
  for (auto _ : state) {
    for (int k = 0; k < runs; ++k) {
      rs::clearRunStores(sim);
      rs::runSimulation(sim, random);
    }
    benchmark::DoNotOptimize(sim.analysis.passCount);
  }
  state.SetItemsProcessed(state.iterations() * runs * rocksPerRun);
}

void BM_Sphere1ft_1000(benchmark::State& s) { rollRocks(s, 1, 1, 1000); }
void BM_Sphere1ft_32000(benchmark::State& s) { rollRocks(s, 1, 8, 4000); }
void BM_Sphere4ft_1000(benchmark::State& s) { rollRocks(s, 4, 1, 1000); }
void BM_Sphere4ft_32000(benchmark::State& s) { rollRocks(s, 4, 8, 4000); }

BENCHMARK(BM_Sphere1ft_1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sphere1ft_32000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sphere4ft_1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sphere4ft_32000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
