// Rocks per second of a run WITHOUT animation on the run screen: the engine, the progress panel counting
// every rock, the trace drawn into the framebuffer and the slope picture drawn at the start, on a machine
// with no front end (nothing is presented). The same 8,000 rocks of a 1 ft sphere on DITCH.DAT as the
// engine's BM_Sphere1ft_8000: the ratio of the two is what the screens add to a run.
#include <benchmark/benchmark.h>

#include "bench_slope.h"
#include "display/run_screen.h"
#include "engine/random.h"
#include "engine/run.h"
#include "files/display_settings.h"
#include "platform/front_end.h"
#include "platform/machine.h"

namespace {

void runScreenWithoutAnimation(benchmark::State& state, rs::MonitorClass monitor) {
  const int rocks = 8000;
  rs::Simulation sim = bench::loadSlope(1, rocks, false);
  rs::NullFrontEnd noFrontEnd;
  rs::Machine machine(noFrontEnd, true);
  const rs::DisplaySettings settings = rs::DisplaySettings::forMonitor(monitor, bench::kSlopeFile);
  rs::RandomGenerator random;
  for (auto _ : state) {
    rs::clearRunStores(sim);
    rs::RunScreen screen(machine, settings);
    screen.setUp(bench::kSlopeFile, sim);
    rs::runSimulation(sim, random, screen);
    benchmark::DoNotOptimize(machine.graphicsOrNull()->pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * rocks);
}

void BM_RunScreenNoAnimation_Sphere1ft_8000_Ega(benchmark::State& s) {
  runScreenWithoutAnimation(s, rs::MonitorClass::EgaVga);
}
void BM_RunScreenNoAnimation_Sphere1ft_8000_Cga(benchmark::State& s) {
  runScreenWithoutAnimation(s, rs::MonitorClass::Cga);
}
void BM_RunScreenNoAnimation_Sphere1ft_8000_Mono(benchmark::State& s) {
  runScreenWithoutAnimation(s, rs::MonitorClass::Monochrome);
}

BENCHMARK(BM_RunScreenNoAnimation_Sphere1ft_8000_Ega)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunScreenNoAnimation_Sphere1ft_8000_Cga)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunScreenNoAnimation_Sphere1ft_8000_Mono)->Unit(benchmark::kMillisecond);

}  // namespace
