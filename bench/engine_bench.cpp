// Rocks per second of the engine without display, on the shipped six-cell cut slope examples/DITCH.DAT
// (190 ft long, 125 ft high, a ditch with a rising far side), for a 1 ft and a 4 ft sphere.
// BM_Sphere1ft_8000 is the yardstick of the run screen's benchmark (run_screen_bench.cpp).
// The large case is 32,000 rocks as 8 runs of 4,000: in one run of that size the 16-bit sums would overflow
// (error 6 by design). Counters: rocks/s ("items_per_second").
#include <benchmark/benchmark.h>

#include "bench_slope.h"
#include "engine/run.h"
#include "engine/simulation.h"

namespace {

void rollRocks(benchmark::State& state, double diameter, int runs, int rocksPerRun) {
  rs::Simulation sim = bench::loadSlope(diameter, rocksPerRun);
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
// The engine's share of the run screen's benchmark beside it (run_screen_bench.cpp): the same 8,000 rocks.
void BM_Sphere1ft_8000(benchmark::State& s) { rollRocks(s, 1, 1, 8000); }
void BM_Sphere1ft_32000(benchmark::State& s) { rollRocks(s, 1, 8, 4000); }
void BM_Sphere4ft_1000(benchmark::State& s) { rollRocks(s, 4, 1, 1000); }
void BM_Sphere4ft_32000(benchmark::State& s) { rollRocks(s, 4, 8, 4000); }

BENCHMARK(BM_Sphere1ft_1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sphere1ft_8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sphere1ft_32000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sphere4ft_1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sphere4ft_32000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
