// rocksim_batch's output of one run on the longest slope a file can hold: 32766 cells of 1 ft, a rock
// rolled down it, every cell's figures written. Side by side:
//   BM_LongSlopeText        the text form (heading and run), the yardstick;
//   BM_LongSlopeJson        the JSON document as the program writes it, streamed value by value;
//   BM_LongSlopeJsonTree    the same document's per-cell arrays built as a document tree and dumped, the
//                           way the JSON was written before it was streamed.
// Output goes to a stream that drops it; counters: cells written per second ("items_per_second").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <streambuf>
#include <string>

#include "batch/batch_json.h"
#include "batch/batch_options.h"
#include "batch/batch_setup.h"
#include "batch/batch_text.h"
#include "batch/json_stream.h"
#include "engine/run.h"

namespace {

constexpr int kCells = 32766;

// Counts what it is given and keeps none of it.
class NullBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// The long slope, one run of it done.
struct LongSlope {
  rs::Simulation sim;
  LongSlope() {
    const std::string path = "/tmp/rocksim-bench-long-" + std::to_string(::getpid()) + ".DAT";
    {
      std::ofstream f(path, std::ios::binary);
      f << kCells << ",16000,30005,30010\r\n";
      for (int i = 0; i < kCells; ++i)
        f << i + 1 << ",.5,.85,.35," << i << ',' << 30000 - i / 2 << ',' << i + 1 << ',' << 30000 - (i + 1) / 2
          << "\r\n";
      f << "\"LONG SLOPE\"\r\n";
    }
    rs::batch::BatchOptions options;
    options.slopeFile = path;
    options.diameter = 2;
    options.rocks = 1;
    options.vx = rs::Single(20);
    rs::batch::setUpSimulation(options, sim);
    std::remove(path.c_str());
    rs::RandomGenerator random;
    rs::clearRunStores(sim);
    rs::runSimulation(sim, random);
  }
};

const rs::Simulation& longSlope() {
  static const LongSlope slope;
  return slope.sim;
}

void BM_LongSlopeText(benchmark::State& state) {
  const rs::Simulation& sim = longSlope();
  NullBuffer sink;
  std::ostream out(&sink);
  for (auto _ : state) {
    rs::batch::writeHeading(out, sim, "LONG.DAT");
    rs::batch::writeRun(out, sim, 1);
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}

void BM_LongSlopeJson(benchmark::State& state) {
  const rs::Simulation& sim = longSlope();
  NullBuffer sink;
  std::ostream out(&sink);
  for (auto _ : state) {
    rs::batch::JsonStream j(out);
    j.beginObject().key("slope");
    rs::batch::writeSlope(j, sim);
    j.key("runs").beginArray();
    rs::batch::writeRunResults(j, sim);
    j.endArray().endObject();
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}

// A single as the streamed form writes it, for the tree.
double single(rs::Ext v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(static_cast<float>(v)));
  return std::stod(buf);
}

void BM_LongSlopeJsonTree(benchmark::State& state) {
  using Json = nlohmann::ordered_json;
  const rs::Simulation& sim = longSlope();
  NullBuffer sink;
  std::ostream out(&sink);
  for (auto _ : state) {
    Json cells = Json::array();
    for (int i = 1; i <= kCells; ++i) {
      const rs::SlopeCell& c = sim.slope.cell(i);
      cells.push_back(Json{{"roughness", single(c.roughness)},
                           {"tangentialCoeff", single(c.tangentialCoeff)},
                           {"normalCoeff", single(c.normalCoeff)},
                           {"beginX", static_cast<int>(c.beginX)},
                           {"beginY", static_cast<int>(c.beginY)},
                           {"endX", static_cast<int>(c.endX)},
                           {"endY", static_cast<int>(c.endY)}});
    }
    Json results = Json::array();
    for (size_t i = 1; i < sim.cellStats.size(); ++i) {
      const rs::CellStats& c = sim.cellStats[i];
      results.push_back(Json{{"exitSpeedMax", static_cast<int>(c.exitSpeedMax)},
                             {"exitHeightMax", static_cast<int>(c.exitHeightMax)},
                             {"exitSpeedSum", single(c.exitSpeedSum)},
                             {"exitSpeedSqSum", single(c.exitSpeedSqSum)},
                             {"exitCount", static_cast<int>(c.exitCount)},
                             {"exitHeightSum", static_cast<int>(c.exitHeightSum)},
                             {"shown", nullptr}});
    }
    out << Json{{"slope", Json{{"cells", cells}}}, {"runs", Json::array({Json{{"cells", results}}})}}.dump();
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}

BENCHMARK(BM_LongSlopeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongSlopeJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongSlopeJsonTree)->Unit(benchmark::kMillisecond);

}  // namespace
