// Rocks per second of the engine without display.
//
// BM_Sphere*: the shipped six-cell cut slope examples/DITCH.DAT (190 ft long, 125 ft high, a ditch with a
// rising far side), for a 1 ft and a 4 ft sphere. BM_Sphere1ft_8000 is the yardstick of the run screen's
// benchmark (run_screen_bench.cpp). The large case is 32,000 rocks as 8 runs of 4,000: in one run of that
// size the 16-bit sums would overflow (error 6 by design).
//
// BM_Engine/BM_LibraryCalls, side by side on four scenarios: the bench slope (DITCH.DAT, 1 ft), the
// rolling slope (ROLLING.DAT, 4 ft, rolling steps), the steep slope (STEEP.DAT, 2 ft) and the long slope
// (LONG.DAT, 40 cells, 2 ft). BM_LibraryCalls replays only the library calls that a plain direct
// implementation of the same runs makes (tests/support/library_calls.h): the engine's time over it is the
// ratio bench/engine_ratio.py prints. Counters: rocks/s ("items_per_second").
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bench_slope.h"
#include "engine/run.h"
#include "engine/simulation.h"
#include "support/library_calls.h"
#include "support/slopes.h"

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

// One scenario: a sample slope, a sphere, runs of `rocks` rocks (few enough that no 16-bit sum overflows).
struct Scenario {
  const char* file;
  double diameter;
  int rocks;
};
constexpr Scenario kBench{"DITCH.DAT", 1, 1000};
constexpr Scenario kRolling{"ROLLING.DAT", 4, 1000};
constexpr Scenario kSteep{"STEEP.DAT", 2, 500};
constexpr Scenario kLong{"LONG.DAT", 2, 1000};
constexpr uint32_t kSeed = 327680;

rs::Simulation scenarioSimulation(const Scenario& s) {
  return rs::test::makeSimulation(rs::test::slopeSpecOf(rs::test::exampleSlopePath(s.file)), {s.diameter, s.rocks});
}

void BM_Engine(benchmark::State& state, Scenario s) {
  rs::Simulation sim = scenarioSimulation(s);
  rs::RandomGenerator random(kSeed);
  for (auto _ : state) {
    rs::clearRunStores(sim);
    rs::runSimulation(sim, random);
    benchmark::DoNotOptimize(sim.analysis.passCount);
  }
  state.SetItemsProcessed(state.iterations() * s.rocks);
}

// The calls of four runs of the scenario, recorded once.
rs::test::LibraryCalls recordCalls(const Scenario& s) {
  rs::Simulation sim = scenarioSimulation(s);
  rs::RandomGenerator random(kSeed);
  rs::test::LibraryCalls calls;
  for (int run = 0; run < 4; ++run) {
    rs::clearRunStores(sim);
    rs::test::LibraryCallRecorder recorder(sim, random.state(), calls);
    rs::runSimulation(sim, random, recorder);
  }
  if (calls.reboundsNotMatched != 0) {
    std::fprintf(stderr, "%s: %lld rebounds worked out again differ from the run's\n", s.file,
                 calls.reboundsNotMatched);
    std::abort();
  }
  return calls;
}

template <class F>
long double replay(const std::vector<long double>& args, F f) {
  long double sum = 0;
  for (long double a : args) sum += f(a);
  return sum;
}

void BM_LibraryCalls(benchmark::State& state, Scenario s) {
  const rs::test::LibraryCalls calls = recordCalls(s);
  for (auto _ : state) {
    long double sum = 0;
    sum += replay(calls.floors, [](long double a) { return floorl(a); });
    sum += replay(calls.roundings, [](long double a) { return static_cast<long double>(lrintl(a)); });
    sum += replay(calls.roots, [](long double a) { return sqrtl(a); });
    sum += replay(calls.arcTangents, [](long double a) { return atanl(a); });
    sum += replay(calls.sines, [](long double a) { return sinl(a); });
    sum += replay(calls.cosines, [](long double a) { return cosl(a); });
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * calls.rocks);
  state.counters["calls_per_rock"] =
      static_cast<double>(calls.floors.size() + calls.roundings.size() + calls.roots.size() + calls.arcTangents.size() +
                          calls.sines.size() + calls.cosines.size()) /
      static_cast<double>(calls.rocks);
}

BENCHMARK_CAPTURE(BM_Engine, Bench1ft, kBench)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibraryCalls, Bench1ft, kBench)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine, Rolling4ft, kRolling)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibraryCalls, Rolling4ft, kRolling)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine, Steep2ft, kSteep)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibraryCalls, Steep2ft, kSteep)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine, Long2ft, kLong)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibraryCalls, Long2ft, kLong)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
