// rocksim_batch's runs in process: the JSON document and its added figures, the text form, errors of the
// slope file, the warning for a start zone under the slope, and output that cannot be written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "batch/batch_options.h"
#include "batch/batch_runner.h"
#include "support/scratch_folder.h"

namespace rs::batch {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

// A folder of its own for each test, removed afterwards.
class BatchRunnerTest : public ::testing::Test {
 protected:
  std::string slope(const std::string& name, const std::string& text) {
    const std::string path = scratch_.file(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // The options of a command line, which must parse.
  static BatchOptions options(std::vector<std::string> args) {
    const ParsedCommandLine p = parseCommandLine(args);
    EXPECT_TRUE(p.options) << p.err;
    return p.options.value_or(BatchOptions{});
  }

  struct Result {
    int status;
    std::string out, err;
  };
  static Result run(const BatchOptions& o) {
    std::ostringstream out, err;
    const int status = runBatch(o, out, err);
    return {status, out.str(), err.str()};
  }

  test::ScratchFolder scratch_{"batch-runner"};
  const std::filesystem::path& dir_ = scratch_.path();
};

// A level cell from (0, 0) to (20, 0), analysis position 10, rocks released at (0, 100) with vx 20, vy 0:
// every rock leaves the cell at t = 1 (y = 84, vy = -32: speed CINT(37.7) = 38, height 84) without touching it.
constexpr const char* levelSlope = "1,10,100,100\r\n1,.5,.85,.35,0,0,20,0\r\n\"LEVEL\"\r\n";
constexpr const char* threeCells =
    "3,120,105,110\r\n1,.5,.85,.35,0,100,20,80\r\n2,.5,.85,.35,20,80,60,50\r\n3,1.5,.8,.3,60,50,150,40\r\n\"THREE\"\r\n";

TEST_F(BatchRunnerTest, JsonCarriesTheFileTheCellsAsReadAndTheStopIntervals) {
  const std::string file = slope("THREE.DAT", threeCells);
  const Result r = run(options({file, "--diameter", "2", "--json"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const Json d = Json::parse(r.out);
  EXPECT_EQ(d["slopeFile"], file);
  const Json& cells = d["slope"]["cells"];
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[2], (Json{{"roughness", 1.5},
                            {"tangentialCoeff", 0.800000012},
                            {"normalCoeff", 0.300000012},
                            {"beginX", 60},
                            {"beginY", 50},
                            {"endX", 150},
                            {"endY", 40}}));
  EXPECT_EQ(cells[0]["normalCoeff"], 0.349999994);
  // stopIntervalCount CINT(150 / 10 + 1) = 16: entries 0..17, entry k from X = 10k.
  const Json& stopX = d["slope"]["stopX"];
  ASSERT_EQ(stopX.size(), d["runs"][0]["stops"].size());
  EXPECT_EQ(stopX.front(), 0);
  EXPECT_EQ(stopX[1], 10);
  EXPECT_EQ(stopX.back(), 170);
}

TEST_F(BatchRunnerTest, EachCellCarriesTheFiguresOfTheCellDataPage) {
  // Five rocks (the deviation is shown from five exits on) on the level cell: every exit 38 ft/s at 84 ft.
  const std::string file = slope("LEVEL.DAT", levelSlope);
  Result r = run(options({file, "--diameter", "2", "--rocks", "5", "--vx", "20", "--vy", "0", "--json"}));
  ASSERT_EQ(r.status, 0) << r.err;
  Json cell = Json::parse(r.out)["runs"][0]["cells"][0];
  EXPECT_EQ(cell["exitSpeedSum"], 190);
  EXPECT_EQ(cell["shown"], (Json{{"exitSpeedMax", 38},
                                 {"averageExitSpeed", 38},
                                 {"exitSpeedDeviation", 0},
                                 {"averageExitHeight", 84},
                                 {"exitHeightMax", 84}}));

  // On the three-cell slope the shown figures are those of the text form's cell table, row by row.
  const std::string three = slope("THREE.DAT", threeCells);
  r = run(options({three, "--diameter", "2", "--rocks", "300", "--json"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const Json d = Json::parse(r.out);
  const Result text = run(options({three, "--diameter", "2", "--rocks", "300"}));
  int rowsWithRocks = 0;
  for (size_t i = 0; i < d["runs"][0]["cells"].size(); ++i) {
    const Json& c = d["runs"][0]["cells"][i];
    if (c["exitCount"] == 0) {
      EXPECT_TRUE(c["shown"].is_null());
      continue;
    }
    ++rowsWithRocks;
    const Json& s = c["shown"];
    char row[160];
    std::snprintf(
        row, sizeof row,
        "  %2zu         %3d               %3d               %5.2f             %3d             %3d   (%d ROCKS)", i + 1,
        s["exitSpeedMax"].get<int>(), s["averageExitSpeed"].get<int>(), s["exitSpeedDeviation"].get<double>(),
        s["averageExitHeight"].get<int>(), s["exitHeightMax"].get<int>(), c["exitCount"].get<int>());
    EXPECT_THAT(text.out, HasSubstr(row));
    // The deviation kept to two decimals, the averages rounded down.
    EXPECT_LE(s["averageExitSpeed"].get<double>(), c["exitSpeedSum"].get<double>() / c["exitCount"].get<double>());
  }
  EXPECT_GT(rowsWithRocks, 1);
}

TEST_F(BatchRunnerTest, RunsAreStreamedIntoOneDocument) {
  const std::string file = slope("THREE.DAT", threeCells);
  const Result one = run(options({file, "--diameter", "2", "--json"}));
  const Result three = run(options({file, "--diameter", "2", "--runs", "3", "--json"}));
  ASSERT_EQ(three.status, 0) << three.err;
  const Json d = Json::parse(three.out);
  ASSERT_EQ(d["runs"].size(), 3u);
  EXPECT_EQ(d["runs"][0], Json::parse(one.out)["runs"][0]);
  EXPECT_NE(d["runs"][1], d["runs"][0]);
  EXPECT_TRUE(d["error"].is_null());
  EXPECT_EQ(three.out.back(), '\n');
  EXPECT_EQ(three.out.find('\n'), three.out.size() - 1);
}

TEST_F(BatchRunnerTest, AnErrorInARunEndsTheDocumentAfterTheRunsBeforeIt) {
  // 342 rocks of 96 ft at the analysis position pass 32767 in heightSum; 100 rocks do not.
  const std::string file = slope("LEVEL.DAT", levelSlope);
  const Result r = run(options({file, "--diameter", "2", "--rocks", "342", "--vx", "20", "--vy", "0", "--json"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "rocksim_batch: error 6: Overflow\n");
  const Json d = Json::parse(r.out);
  EXPECT_EQ(d["runs"], Json::array());
  EXPECT_EQ(d["error"], (Json{{"code", 6}, {"message", "Overflow"}}));
  EXPECT_EQ(d["slope"]["cellCount"], 1);
}

TEST_F(BatchRunnerTest, ErrorsOfTheSlopeFileNameIt) {
  struct Case {
    std::string file;
    const char* err;
    int code;
  };
  const std::string header = slope("HEADER.DAT", "3,120,105,110\r\n");
  const std::vector<Case> cases = {
      {(dir_ / "three.dat").string(), "rocksim_batch: error 53: File not found: ", 53},
      {(dir_ / "nosuch" / "three.dat").string(), "rocksim_batch: error 76: Path not found: ", 76},
      {dir_.string(), "rocksim_batch: error 75: Path/File access error: ", 75},
      {header, "rocksim_batch: error 62: Input past end of file: ", 62},
  };
  for (const Case& c : cases) {
    for (const bool json : {false, true}) {
      BatchOptions o = options({c.file, "--diameter", "2"});
      o.json = json;
      const Result r = run(o);
      EXPECT_EQ(r.status, 1) << c.file;
      EXPECT_EQ(r.err, c.err + c.file + "\n");
      if (!json) {
        EXPECT_EQ(r.out, "");
        continue;
      }
      const Json d = Json::parse(r.out);
      EXPECT_EQ(d["slopeFile"], c.file);
      EXPECT_TRUE(d["slope"].is_null() && d["rock"].is_null() && d["settings"].is_null());
      EXPECT_EQ(d["error"]["code"], c.code);
      EXPECT_EQ(d["error"]["file"], c.file);
    }
  }
  // Errors that are not the file's own are shown as they are.
  const Result zero = run(options({slope("THREE.DAT", threeCells), "--diameter", "2", "--rocks", "0"}));
  EXPECT_EQ(zero.err, "rocksim_batch: error 11: Division by zero\n");
}

TEST_F(BatchRunnerTest, TheSlopeFileIsFoundWithoutRegardToCase) {
  std::filesystem::create_directory(dir_ / "Sub");
  slope("Sub/THREE.DAT", threeCells);
  const std::string exact = (dir_ / "Sub" / "THREE.DAT").string();
  const Result want = run(options({exact, "--diameter", "2", "--json"}));
  ASSERT_EQ(want.status, 0) << want.err;
  for (const std::string& typed : {(dir_ / "sub" / "three.dat").string(), (dir_ / "SUB" / "Three.Dat").string(),
                                   dir_.string() + "/sub\\three.dat"}) {
    const Result r = run(options({typed, "--diameter", "2", "--json"}));
    EXPECT_EQ(r.status, 0) << typed << ": " << r.err;
    Json d = Json::parse(r.out);
    // The document names the file as typed; the figures are those of the file found.
    EXPECT_EQ(d["slopeFile"], typed);
    d["slopeFile"] = exact;
    EXPECT_EQ(d, Json::parse(want.out)) << typed;
  }
}

TEST_F(BatchRunnerTest, AStartZoneUnderTheSlopeIsWarnedOf) {
  struct Case {
    const char* header;
    bool warned;
  };
  // The first cell begins at (0, 100).
  const std::vector<Case> cases = {{"3,120,105,110", false},
                                   {"3,120,100,110", false},
                                   {"3,120,99,110", true},
                                   {"3,120,110,90", true},
                                   {"3,120,20,40", true}};
  for (const Case& c : cases) {
    std::string text = threeCells;
    text.replace(0, text.find('\r'), c.header);
    const Result r = run(options({slope("ZONE.DAT", text), "--diameter", "2", "--rocks", "5"}));
    EXPECT_EQ(r.status, 0) << c.header << r.err;
    if (c.warned)
      EXPECT_THAT(r.err, HasSubstr("warning: the start zone")) << c.header;
    else
      EXPECT_EQ(r.err, "") << c.header;
  }
}

TEST_F(BatchRunnerTest, TheWeightOfABigRockIsWideInBothForms) {
  // A 300 ft sphere at 165 lb/ft³: INT(mass × 32) = 2332460800, beyond 32 bits.
  const std::string file = slope("THREE.DAT", threeCells);
  Result r = run(options({file, "--diameter", "300", "--rocks", "1", "--json"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const Json weight = Json::parse(r.out)["rock"]["weight"];
  EXPECT_TRUE(weight.is_number_integer());
  EXPECT_EQ(weight, 2332460800LL);
  r = run(options({file, "--diameter", "300", "--rocks", "1"}));
  EXPECT_THAT(r.out, HasSubstr(", weight 2.332461E+09 LBS.,"));
  r = run(options({file, "--diameter", "2", "--rocks", "1"}));
  EXPECT_THAT(r.out, HasSubstr(", weight 691 LBS.,"));
}

// A whole number of up to 128 bits (a compiler extension, hence the marker that keeps -Wpedantic quiet).
__extension__ typedef unsigned __int128 Whole128;

// The decimal digits of a whole number of up to 128 bits.
std::string decimal(Whole128 v) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return digits;
}

TEST_F(BatchRunnerTest, AWeightBeyond64BitsIsTheExactInteger) {
  // A sphere of 1,000,000 ft: mass about 2.7E+18 slug, INT(mass × 32) about 8.6E+19, past 2^63 (and 2^64),
  // where a double keeps 53 bits only. mass is a single, so the weight is exactly its value times 32.
  const std::string file = slope("THREE.DAT", threeCells);
  const Result r = run(options({file, "--diameter", "1000000", "--rocks", "1", "--json"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto mass = static_cast<float>(Json::parse(r.out)["rock"]["mass"].get<double>());
  ASSERT_GT(mass * 32, 0x1p64f);
  const std::string weight = decimal(static_cast<Whole128>(static_cast<uint64_t>(mass)) * 32);
  EXPECT_THAT(r.out, HasSubstr(",\"weight\":" + weight + "}")) << weight;
}

// What the runs were made from: the build's version, the generator's starting state (the seed taken modulo
// 2^24), and the shape by name beside its number; also when the set-up fails.
TEST_F(BatchRunnerTest, JsonRecordsTheVersionTheSeedAndTheShapeName) {
  const std::string file = slope("THREE.DAT", threeCells);
  const struct {
    std::vector<std::string> args;
    long long seed;
    int shape;
    const char* shapeName;
  } cases[] = {
      {{}, 327680, 3, "sphere"},
      {{"--seed", "7", "--shape", "disk", "--thickness", ".5"}, 7, 1, "disk"},
      {{"--seed", "-1", "--shape", "cylinder", "--length", "3"}, 16777215, 2, "cylinder"},
      {{"--seed", "16777223"}, 7, 3, "sphere"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{file, "--diameter", "2", "--rocks", "5", "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = run(options(args));
    ASSERT_EQ(r.status, 0) << r.err;
    const Json d = Json::parse(r.out);
    EXPECT_EQ(d["seed"], c.seed) << r.out.substr(0, 200);
    EXPECT_EQ(d["rock"]["shape"], c.shape);
    EXPECT_EQ(d["rock"]["shapeName"], c.shapeName);
    EXPECT_FALSE(d["version"].get<std::string>().empty());
  }
  const Result failed = run(options({dir_.string() + "/NOSUCH.DAT", "--diameter", "2", "--seed", "9", "--json"}));
  ASSERT_EQ(failed.status, 1);
  const Json d = Json::parse(failed.out);
  EXPECT_EQ(d["seed"], 9);
  EXPECT_FALSE(d["version"].get<std::string>().empty());
  EXPECT_EQ(d["rock"], nullptr);
  EXPECT_EQ(d["error"]["code"], 53);
}

// A stream buffer that takes `room` bytes and then fails, as a full disk does.
class FullDisk : public std::streambuf {
 public:
  explicit FullDisk(size_t room) : room_(room) {}
  size_t taken = 0;

 protected:
  int_type overflow(int_type c) override {
    if (taken >= room_) return traits_type::eof();
    ++taken;
    return traits_type::not_eof(c);
  }

 private:
  size_t room_;
};

TEST_F(BatchRunnerTest, OutputThatCannotBeWrittenIsAnError) {
  const std::string file = slope("THREE.DAT", threeCells);
  for (const bool json : {false, true}) {
    for (const size_t room : {size_t{0}, size_t{100}, size_t{5000}}) {
      BatchOptions o = options({file, "--diameter", "2", "--runs", "1000"});
      o.json = json;
      FullDisk disk(room);
      std::ostream out(&disk);
      std::ostringstream err;
      EXPECT_EQ(runBatch(o, out, err), 1) << room;
      EXPECT_THAT(err.str(), HasSubstr("cannot write the results to standard output")) << room;
      EXPECT_EQ(disk.taken, room);
    }
  }
}

}  // namespace
}  // namespace rs::batch
