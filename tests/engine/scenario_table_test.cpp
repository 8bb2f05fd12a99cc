// Every bit of every figure of a table of scenarios, pinned: the sample slopes with spheres, a cylinder and a
// disk of several sizes and two seeds, and runs that end in errors (the stores as the error left them). The
// outcomes are those of the engine before its faster forms (the cell angles worked out once, the column's
// floor in one store, the rebound's arc tangents, sines and cosines worked out by the engine); any change
// of the arithmetic shows here.
#include <gtest/gtest.h>

#include <map>

#include "scenario_outcomes.h"

namespace rs {
namespace {

const std::map<std::string, std::string> kPinned = {
    {"three, sphere .5, seed 327680", "digest c911a6964644ebf8"},
    {"three, sphere .5, seed 12345", "digest 5078bca81474e302"},
    {"three, sphere 1, seed 327680", "digest b017ffe373a9caf8"},
    {"three, sphere 1, seed 12345", "digest 549fb2d9e99fa42a"},
    {"three, sphere 2, seed 327680", "digest 6ee7d7e42d21a2a8"},
    {"three, sphere 2, seed 12345", "digest cac5a9246d69cec9"},
    {"three, sphere 4, seed 327680", "digest fc0a77d021ef80e1"},
    {"three, sphere 4, seed 12345", "digest 87ed9629a720e157"},
    {"three, sphere 8, seed 327680", "digest 40bf2180b2146057"},
    {"three, sphere 8, seed 12345", "digest f29081457d1049eb"},
    {"three, cylinder 2x3, seed 327680", "digest 3bfe7010db9dae86"},
    {"three, cylinder 2x3, seed 12345", "digest 1f1945b8c82a4449"},
    {"three, disk 3x.5, seed 327680", "digest 8cd14b18f9af9252"},
    {"three, disk 3x.5, seed 12345", "digest 56a51c2632016b30"},
    {"ditch, sphere .5, seed 327680", "digest 444dc031ce43c87b"},
    {"ditch, sphere .5, seed 12345", "digest 86be694d966e595e"},
    {"ditch, sphere 1, seed 327680", "digest 0b112e0ebdfa2603"},
    {"ditch, sphere 1, seed 12345", "digest 6e50ceb0f7a50856"},
    {"ditch, sphere 2, seed 327680", "digest df5add1764b22d8b"},
    {"ditch, sphere 2, seed 12345", "digest 651cce165e625e64"},
    {"ditch, sphere 4, seed 327680", "digest 3a64e42e5270ef1b"},
    {"ditch, sphere 4, seed 12345", "digest 950135a92a4415d1"},
    {"ditch, sphere 8, seed 327680", "digest cbe748348dbaabab"},
    {"ditch, sphere 8, seed 12345", "digest f096ed41e373aff2"},
    {"ditch, cylinder 2x3, seed 327680", "digest 6466178edddb4940"},
    {"ditch, cylinder 2x3, seed 12345", "digest 192112c2abbf0f5a"},
    {"ditch, disk 3x.5, seed 327680", "digest 3047c4500f95fc9c"},
    {"ditch, disk 3x.5, seed 12345", "digest 8175366537288920"},
    {"rolling, sphere .5, seed 327680", "digest 5d4fc0b558ebcba0"},
    {"rolling, sphere .5, seed 12345", "digest 80962787c9d78e28"},
    {"rolling, sphere 1, seed 327680", "digest 1b43ebea1de75edc"},
    {"rolling, sphere 1, seed 12345", "digest 61e428d432c5ff54"},
    {"rolling, sphere 2, seed 327680", "digest 82b615dec457644d"},
    {"rolling, sphere 2, seed 12345", "digest 80b23edcf586dfaf"},
    {"rolling, sphere 4, seed 327680", "digest 20359497d923ade1"},
    {"rolling, sphere 4, seed 12345", "digest 2a90d8d835c0fe1d"},
    {"rolling, sphere 8, seed 327680", "digest d37f383e3a9a8bfd"},
    {"rolling, sphere 8, seed 12345", "digest 755f527963fb32bf"},
    {"rolling, cylinder 2x3, seed 327680", "digest 68cbb911c4915f50"},
    {"rolling, cylinder 2x3, seed 12345", "digest b194d54dc14ec312"},
    {"rolling, disk 3x.5, seed 327680", "digest 36a4d815e3278489"},
    {"rolling, disk 3x.5, seed 12345", "digest 35a4053a88999c74"},
    {"steep, sphere .5, seed 327680", "digest f0ff6a10d8245d86"},
    {"steep, sphere .5, seed 12345", "digest 1310dfe2e9d9bbab"},
    {"steep, sphere 1, seed 327680", "digest 27d896109ad2dd0c"},
    {"steep, sphere 1, seed 12345", "digest 47f3afaf36e51344"},
    {"steep, sphere 2, seed 327680", "digest 060c2a503a3bc599"},
    {"steep, sphere 2, seed 12345", "digest 45561fb9362f1256"},
    {"steep, sphere 4, seed 327680", "digest 5809ab4e26d64b63"},
    {"steep, sphere 4, seed 12345", "digest 29119664f94a4c65"},
    {"steep, sphere 8, seed 327680", "digest 7c7a1cd1d99b2d1b"},
    {"steep, sphere 8, seed 12345", "digest 91b4e4d9a05f2cb6"},
    {"steep, cylinder 2x3, seed 327680", "digest f5cb687ca02a49e4"},
    {"steep, cylinder 2x3, seed 12345", "digest 2f99683ff7e0164f"},
    {"steep, disk 3x.5, seed 327680", "digest 137b6f53fb1e9665"},
    {"steep, disk 3x.5, seed 12345", "digest b044acf6b8b18c1d"},
    {"long, sphere .5, seed 327680", "digest cff7391942970615"},
    {"long, sphere .5, seed 12345", "digest 030c580bbaa55ec0"},
    {"long, sphere 1, seed 327680", "digest c107417da984101d"},
    {"long, sphere 1, seed 12345", "digest de002dd1eb05fc71"},
    {"long, sphere 2, seed 327680", "digest 94e318a36fff18ae"},
    {"long, sphere 2, seed 12345", "digest 6c57d2dcddd318b1"},
    {"long, sphere 4, seed 327680", "digest 6aa149fde6867967"},
    {"long, sphere 4, seed 12345", "digest 36836e763308926e"},
    {"long, sphere 8, seed 327680", "digest 0e6587bf27d400b6"},
    {"long, sphere 8, seed 12345", "digest fa1cc9bfb1030d2a"},
    {"long, cylinder 2x3, seed 327680", "digest 7a312cb79350d1af"},
    {"long, cylinder 2x3, seed 12345", "digest 96fb2db2c29d29c1"},
    {"long, disk 3x.5, seed 327680", "digest 9c54f432a25f2209"},
    {"long, disk 3x.5, seed 12345", "digest 788d29379244b4e3"},
    {"ditch, thrown too fast: error 9", "error 9 in run 1 after digest 8df8c3a5cd14f495"},
    {"ditch, dead start: error 11", "error 11 in run 1 after digest a8ecf1af565062ba"},
    {"cell of no width: error 11", "error 11 in run 1 after digest f5767c1b4215e93a"},
    {"level, 342 rocks of 96 ft: error 6", "error 6 in run 1 after digest 227e9030e2d03a42"},
    {"steep, 2000 rocks of 2 ft: error 6", "error 6 in run 1 after digest d1a627351efa2574"},
};

TEST(ScenarioTable, EveryOutcomeAsPinned) {
  const std::vector<test::Scenario> table = test::scenarioTable();
  ASSERT_EQ(table.size(), kPinned.size());
  for (const test::Scenario& s : table) {
    SCOPED_TRACE(s.name);
    const auto pinned = kPinned.find(s.name);
    ASSERT_NE(pinned, kPinned.end());
    EXPECT_EQ(test::outcome(s), pinned->second);
  }
}

}  // namespace
}  // namespace rs
