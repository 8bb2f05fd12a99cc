// The slope data file reader, in its two steps, with its edge cases and errors.
#include <gtest/gtest.h>

#include "support/run_error.h"
#include "support/scratch_folder.h"

#include <filesystem>
#include <fstream>

#include "engine/simulation.h"
#include "files/slope_file.h"

namespace rs {
namespace {

// The example, in the standard layout.
const std::string kThree =
    "3,120,105,110\r\n"
    "1,.5,.85,.35,0,100,20,80\r\n"
    "2,.5,.85,.35,20,80,60,50\r\n"
    "3,1.5,.8,.3,60,50,150,40\r\n"
    "\"THREE CELLS, ONE SLOPE\"\r\n";

// Reads a whole file as the run set-up does: header, a 2 ft sphere, cells, location.
Simulation readAll(const std::string& bytes, std::string_view unknown = unknownLocation) {
  Simulation sim;
  setRunDefaults(sim);
  SlopeFileReader reader = SlopeFileReader::fromBytes(bytes);
  reader.readHeader(sim);
  computeRockProperties(sim.rock, Single(2));
  reader.readCells(sim, {}, unknown);
  return sim;
}

using test::errorCode;

void expectThreeCells(const Simulation& sim) {
  EXPECT_EQ(static_cast<int>(sim.slope.cellCount), 3);
  EXPECT_EQ(static_cast<int>(sim.slope.analysisX), 120);
  EXPECT_EQ(static_cast<int>(sim.slope.startYLow), 105);
  EXPECT_EQ(static_cast<int>(sim.slope.startYHigh), 110);
  const SlopeCell& c3 = sim.slope.cell(3);
  EXPECT_EQ(c3.roughness.value(), 1.5f);
  EXPECT_EQ(c3.tangentialCoeff.value(), .8f);
  EXPECT_EQ(c3.normalCoeff.value(), .3f);
  EXPECT_EQ(static_cast<int>(c3.beginX), 60);
  EXPECT_EQ(static_cast<int>(c3.beginY), 50);
  EXPECT_EQ(static_cast<int>(c3.endX), 150);
  EXPECT_EQ(static_cast<int>(c3.endY), 40);
  EXPECT_EQ(static_cast<int>(sim.slope.cell(1).endY), 80);
  EXPECT_EQ(static_cast<int>(sim.slope.cell(2).beginX), 20);
  // Cell loaded: the roughness angle from the rock radius (1 ft) and the analysis elevation on cell 3:
  // 50 - (60/90) × 10 = 43.33.
  EXPECT_EQ(c3.roughnessAngle.value(), static_cast<float>(std::atan(1.5L)));
  EXPECT_NEAR(sim.derived.analysisSurfaceY.value(), 43.333333, 1e-5);
  EXPECT_EQ(static_cast<int>(sim.derived.analysisSurfaceYInt), 43);
}

TEST(SlopeFile, StandardLayout) {
  const Simulation sim = readAll(kThree);
  expectThreeCells(sim);
  EXPECT_EQ(sim.slope.location, "THREE CELLS, ONE SLOPE");
  EXPECT_EQ(sim.cellStats.size(), 4u);
}

// All items on one line, or one item per line, read the same as the standard layout.
TEST(SlopeFile, LayoutDoesNotMatter) {
  std::string oneLine = kThree, onePerLine;
  for (size_t p; (p = oneLine.find("\r\n")) != std::string::npos && p + 2 < oneLine.size();) oneLine.replace(p, 2, ",");
  EXPECT_EQ(oneLine.find('\n'), oneLine.size() - 1);
  const size_t quote = kThree.find('"');
  for (char c : kThree.substr(0, quote)) onePerLine += c == ',' ? std::string("\r\n") : std::string(1, c);
  onePerLine += kThree.substr(quote);
  for (const std::string& bytes : {oneLine, onePerLine}) {
    SCOPED_TRACE(bytes);
    const Simulation sim = readAll(bytes);
    expectThreeCells(sim);
    EXPECT_EQ(sim.slope.location, "THREE CELLS, ONE SLOPE");
  }
}

// The reader's second step hands each cell over as it is loaded, so that the slope table can show its row.
TEST(SlopeFile, CellsOneByOne) {
  Simulation sim;
  setRunDefaults(sim);
  SlopeFileReader reader = SlopeFileReader::fromBytes(kThree);
  reader.readHeader(sim);
  EXPECT_EQ(sim.slope.cells.size(), 5u);  // 0..N + 1, created by the header step
  computeRockProperties(sim.rock, Single(2));
  std::vector<int> seen;
  reader.readCells(sim, [&](int i, const SlopeCell& cell) {
    seen.push_back(i);
    EXPECT_EQ(&cell, &sim.slope.cell(i));
    EXPECT_NE(cell.roughnessAngle.value(), 0.0f);
  });
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  // or cell by cell
  Simulation again;
  setRunDefaults(again);
  SlopeFileReader r2 = SlopeFileReader::fromBytes(kThree);
  r2.readHeader(again);
  computeRockProperties(again.rock, Single(2));
  const int ends[] = {20, 60, 150};
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(static_cast<int>(r2.readCell(again, i).endX), ends[i - 1]);
  r2.readLocation(again);
  EXPECT_EQ(again.slope.location, "THREE CELLS, ONE SLOPE");
}

// A file that ends right after the last cell line, with or without its line end, has the location
// "UNKNOWN" and 12 blanks (the demonstration stores "UNKNOWN" alone).
TEST(SlopeFile, NoLocationLine) {
  const std::string cells = kThree.substr(0, kThree.find('"'));
  EXPECT_EQ(readAll(cells).slope.location, "UNKNOWN            ");
  EXPECT_EQ(readAll(cells).slope.location.size(), 19u);
  EXPECT_EQ(readAll(cells.substr(0, cells.size() - 2)).slope.location, "UNKNOWN            ");
  EXPECT_EQ(readAll(cells, unknownLocationDemo).slope.location, "UNKNOWN");
}

// Only blanks (spaces, tabs, line ends) after the last cell item: the location is empty, the file is read.
TEST(SlopeFile, BlanksAfterTheLastCell) {
  const std::string cells = kThree.substr(0, kThree.find('"'));
  for (const std::string& tail :
       {std::string("   "), std::string("\t"), std::string("\r\n\r\n"), std::string(" \t\r\n  \r\n\t")}) {
    SCOPED_TRACE(testing::PrintToString(tail));
    const Simulation sim = readAll(cells + tail);
    expectThreeCells(sim);
    EXPECT_EQ(sim.slope.location, "");
  }
}

// A hand-edited file holds tabs: a tab counts as a blank wherever blanks are skipped or trimmed, so the
// values are those of the file without them (a tab before the roughness once read it as 0).
TEST(SlopeFile, TabsAreBlanks) {
  const struct {
    const char* name;
    std::string bytes;
    const char* location;
  } cases[] = {
      {"a tab before every item",
       "\t3,\t120,\t105,\t110\r\n"
       "\t1,\t.5,\t.85,\t.35,\t0,\t100,\t20,\t80\r\n"
       "\t2,\t.5,\t.85,\t.35,\t20,\t80,\t60,\t50\r\n"
       "\t3,\t1.5,\t.8,\t.3,\t60,\t50,\t150,\t40\r\n"
       "\t\"THREE CELLS, ONE SLOPE\"\r\n",
       "THREE CELLS, ONE SLOPE"},
      {"tabs and spaces mixed, an unquoted location with tabs after it",
       " \t3, \t120,105,110\r\n"
       "1,\t .5,.85,.35,0,100,20,80\r\n"
       "2,.5,.85,.35,20,80,60,50\r\n"
       "3,1.5,.8,.3,60,50,150,40\r\n"
       "\tTHREE CELLS\t \t, ONE SLOPE\r\n",
       "THREE CELLS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Simulation sim = readAll(c.bytes);
    expectThreeCells(sim);
    EXPECT_EQ(sim.slope.cell(1).roughness.value(), .5f);
    EXPECT_EQ(sim.slope.location, c.location);
  }
}

// Coordinates written with fractions are rounded when read: 12.5 → 12, 13.5 → 14, -2.5 → -2.
TEST(SlopeFile, FractionsRounded) {
  const Simulation sim = readAll("1,10,100,110\r\n1,.5,.85,.35,12.5,13.5,20.4,-2.5\r\n\"X\"\r\n");
  const SlopeCell& c = sim.slope.cell(1);
  EXPECT_EQ(static_cast<int>(c.beginX), 12);
  EXPECT_EQ(static_cast<int>(c.beginY), 14);
  EXPECT_EQ(static_cast<int>(c.endX), 20);
  EXPECT_EQ(static_cast<int>(c.endY), -2);
}

// Cell numbers out of order or repeated change nothing: cells are loaded in file order.
TEST(SlopeFile, CellNumbersIgnored) {
  std::string bytes = kThree;
  bytes.replace(bytes.find("\r\n1,") + 2, 1, "7");
  bytes.replace(bytes.find("\r\n2,") + 2, 1, "3");
  const Simulation sim = readAll(bytes);
  expectThreeCells(sim);
}

// A location with commas between quotes is read whole; an unquoted one ends at its first comma, trailing
// blanks removed.
TEST(SlopeFile, Locations) {
  const std::string cells = kThree.substr(0, kThree.find('"'));
  EXPECT_EQ(readAll(cells + "\"ROUTE 9, MILE 12, EAST\"\r\n").slope.location, "ROUTE 9, MILE 12, EAST");
  EXPECT_EQ(readAll(cells + "ROUTE 9 , MILE 12\r\n").slope.location, "ROUTE 9");
}

// More cell lines than cellCount: only the first cellCount cells are loaded and the next item, read as a
// string, becomes the location (the first item of the next cell line).
TEST(SlopeFile, MoreCellsThanTheHeaderSays) {
  std::string bytes = kThree;
  bytes.replace(0, 1, "2");
  const Simulation sim = readAll(bytes);
  EXPECT_EQ(static_cast<int>(sim.slope.cellCount), 2);
  EXPECT_EQ(sim.slope.location, "3");
}

// Both orders of the Y-zone bounds are accepted as they stand.
TEST(SlopeFile, EitherOrderOfTheYZone) {
  const Simulation sim = readAll("1,10,130,100\r\n1,0,.85,.35,0,100,20,80\r\n");
  EXPECT_EQ(static_cast<int>(sim.slope.startYLow), 130);
  EXPECT_EQ(static_cast<int>(sim.slope.startYHigh), 100);
}

struct ErrorCase {
  const char* name;
  std::string bytes;
  int code;
};

// The reader's errors: 62 when the file ends before all header and cell items are read, 6 for a header item or
// coordinate outside 16 bits (and for a real too large for a single, or a cell number outside 16 bits), 9 for a
// negative cellCount.
TEST(SlopeFile, Errors) {
  const ErrorCase cases[] = {
      {"fewer cells than the header says", "4" + kThree.substr(1, kThree.find("\"") - 1), err::InputPastEnd},
      {"header cut short", "3,120,105", err::InputPastEnd},
      {"empty file", "", err::InputPastEnd},
      {"cell line cut short", "1,10,100,110\r\n1,.5,.85,.35,0,100,20\r\n", err::InputPastEnd},
      {"header item too large", "3,40000,105,110\r\n", err::Overflow},
      {"coordinate too large", "1,10,100,110\r\n1,.5,.85,.35,0,100,32768,80\r\n", err::Overflow},
      {"real too large for a single", "1,10,100,110\r\n1,1E+39,.85,.35,0,100,20,80\r\n", err::Overflow},
      {"cell number outside 16 bits", "1,10,100,110\r\n99999,.5,.85,.35,0,100,20,80\r\n", err::Overflow},
      {"negative cellCount", "-1,10,100,110\r\n", err::SubscriptOutOfRange},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorCode([&] { readAll(c.bytes); }), c.code);
  }
}

// A cellCount of 0 passes the reader (and fails later with a division by zero when the slope is completed).
TEST(SlopeFile, ZeroCellsPassTheReader) {
  Simulation sim = readAll("0,10,100,110\r\n\"NOTHING\"\r\n");
  EXPECT_EQ(sim.slope.location, "NOTHING");
  EXPECT_EQ(errorCode([&] { slopeComplete(sim); }), err::DivisionByZero);
}

// Opening: a missing file is 53, an empty name 64, a missing folder 76.
TEST(SlopeFile, OpenErrors) {
  const test::ScratchFolder scratch("rocksim-slope-file");
  const std::filesystem::path& dir = scratch.path();
  EXPECT_EQ(errorCode([&] { SlopeFileReader((dir / "NOSUCH.DAT").string()); }), err::FileNotFound);
  EXPECT_EQ(errorCode([&] { SlopeFileReader(""); }), err::BadFileName);
  EXPECT_EQ(errorCode([&] { SlopeFileReader((dir / "NODIR" / "X.DAT").string()); }), err::PathNotFound);
  const auto file = dir / "THREE.DAT";
  std::ofstream(file, std::ios::binary) << kThree;
  Simulation sim;
  setRunDefaults(sim);
  SlopeFileReader reader(file.string());
  reader.readHeader(sim);
  EXPECT_EQ(static_cast<int>(sim.slope.cellCount), 3);
}

// The shipped examples read and complete.
TEST(SlopeFile, ShippedExamples) {
  for (const char* name : {"THREE.DAT", "DITCH.DAT", "BENCH.DAT", "DEMO.DAT"}) {
    SCOPED_TRACE(name);
    Simulation sim;
    SlopeFileReader reader(std::string(ROCKSIM_SOURCE_DIR) + "/examples/" + name);
    SlopeFileSource source(reader);
    RunChoice choice;
    choice.rock.diameter = 1;
    setUpRun(sim, source, choice);
    EXPECT_NE(sim.slope.location.substr(0, 7), "UNKNOWN");
    for (int i = 2; i <= sim.slope.cellCount; ++i) EXPECT_EQ(sim.slope.cell(i).beginX, sim.slope.cell(i - 1).endX);
  }
}

}  // namespace
}  // namespace rs
