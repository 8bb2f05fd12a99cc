// Packed rows: what is packed reads back through the views passes and paths as the same numbers, bit for
// bit and with their types (the study's summaries from the database must equal those made in memory), and
// a packed row that no study writes is found by the check of values.
#include "studydb/packed.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "studydb/schema.h"
#include "studydb/validate.h"
#include "support/scratch_folder.h"

namespace rs::studydb {
namespace {

using rs::test::ScratchFolder;

// A database with case 1 and its run 1.
Database withRun(const ScratchFolder& folder) {
  Database db = Database::create(folder.path() / "s.sqlite");
  db.exec("INSERT INTO cases(case_id, slope, shape, diameter_ft, density_pcf) VALUES (1, 'A.DAT', 'sphere', 1, 165)");
  db.exec("INSERT INTO runs VALUES (1, 1, 0, 1, 1, 'done', NULL, NULL, NULL, 1, 0)");
  return db;
}

bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

TEST(Packed, ValuesReadBackThroughTheViewsBitForBitAndAsReals) {
  ScratchFolder folder;
  Database db = withRun(folder);
  const double inf = std::numeric_limits<double>::infinity();
  // Whole values (which must not read back as integers), the shortest forms' edges, the extremes.
  const std::vector<double> awkward = {3.0,
                                       0.0,
                                       0.1 + 0.2,
                                       1e-300,
                                       5e-324,
                                       2.2250738585072014e-308,
                                       1e300,
                                       -7.5,
                                       1e21,
                                       1e22,
                                       123456789012345678.0,
                                       1.0 / 3,
                                       inf,
                                       -inf,
                                       static_cast<double>(0.1f)};
  std::vector<double> values = awkward;
  std::mt19937_64 bits(7);
  while (values.size() < 20000) {
    const double v = std::bit_cast<double>(bits());
    if (std::isfinite(v)) values.push_back(v);
  }
  std::vector<Crossing> crossings;
  std::vector<Point> points;
  for (size_t i = 0; i + 6 <= values.size(); i += 6)
    crossings.push_back({static_cast<int64_t>(crossings.size() + 1), values[i], values[i + 1], values[i + 2],
                         values[i + 3], values[i + 4], values[i + 5]});
  for (size_t i = 0; i + 2 <= values.size(); i += 2) points.push_back({values[i], values[i + 1]});
  insertPasses(db, 1, 1, 42.5, crossings);
  insertPath(db, 1, 1, 3, points);

  Statement q(db,
              "SELECT run_id, case_id, rock, collector_x_ft, speed_fps, bounce_height_ft, spin_rad_s,"
              " kinetic_energy_ftlb, translational_energy_ftlb, rotational_energy_ftlb FROM passes ORDER BY rock");
  size_t n = 0;
  while (q.step()) {
    ASSERT_LT(n, crossings.size());
    const Crossing& c = crossings[n++];
    EXPECT_EQ(q.integer(0), 1);
    EXPECT_EQ(q.integer(1), 1);
    EXPECT_EQ(q.type(2), SQLITE_INTEGER);
    EXPECT_EQ(q.integer(2), c.rock);
    EXPECT_EQ(q.real(3), 42.5);
    const double want[] = {c.speed, c.bounceHeight, c.spin, c.kineticEnergy, c.translationalEnergy, c.rotationalEnergy};
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(q.type(4 + k), SQLITE_FLOAT) << "rock " << c.rock << " value " << k;
      EXPECT_TRUE(sameBits(q.real(4 + k), want[k])) << "rock " << c.rock << ": " << q.real(4 + k) << " for " << want[k];
    }
  }
  EXPECT_EQ(n, crossings.size());

  Statement p(db, "SELECT rock, seq, x_ft, y_ft FROM paths ORDER BY seq");
  n = 0;
  while (p.step()) {
    ASSERT_LT(n, points.size());
    EXPECT_EQ(p.integer(0), 3);
    EXPECT_EQ(p.integer(1), static_cast<int64_t>(n));
    EXPECT_TRUE(sameBits(p.real(2), points[n].x)) << n;
    EXPECT_TRUE(sameBits(p.real(3), points[n].y)) << n;
    ++n;
  }
  EXPECT_EQ(n, points.size());
}

TEST(Packed, NothingPackedIsNoRowAndANaNIsRefused) {
  ScratchFolder folder;
  Database db = withRun(folder);
  insertPasses(db, 1, 1, 10, {});
  insertPath(db, 1, 1, 1, {});
  Statement q(
      db, "SELECT (SELECT count(*) FROM passes), (SELECT count(*) FROM paths), (SELECT count(*) FROM passes_packed)");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.integer(0), 0);
  EXPECT_EQ(q.integer(1), 0);
  EXPECT_EQ(q.integer(2), 1);
  Packer packer;
  EXPECT_THROW(packer.add(Point{std::nan(""), 1}), DatabaseError);
}

// A damaged or crafted packed row is named by the check of values, not met later as a wrong figure.
TEST(Packed, TheCheckOfValuesFindsPackedRowsNoStudyWrites) {
  struct Case {
    const char* insert;
    const char* says;
  };
  const Case cases[] = {
      {"INSERT INTO passes_packed VALUES (1, 1, 10, 1, 'not json')",
       "passes_packed.crossings is not an array of arrays of numbers in element 0 of the row case_id 1"},
      {"INSERT INTO passes_packed VALUES (1, 1, 10, 1, '[[1,2.0]]')",
       "passes.bounce_height_ft is missing in element 0"},
      {"INSERT INTO passes_packed VALUES (1, 1, 10, 1, '[[1,2.0,1.0,1.0,1.0,1.0,\"x\"]]')",
       "passes.rotational_energy_ftlb is not a number"},
      {"INSERT INTO passes_packed VALUES (1, 1, 10, 1, '[[1,2.0,1.0,1.0,1.0,1.0,1.0],[2,2e9,1.0,1.0,1.0,1.0,1.0]]')",
       "passes.speed_fps is 2e9 in element 1"},
      {"INSERT INTO passes_packed VALUES (1, 1, 10, 1, '[[1.5,2.0,1.0,1.0,1.0,1.0,1.0]]')", "passes.rock is 1.5"},
      {"INSERT INTO passes_packed VALUES (1, 1, 10, 1, '[[1,2.0,1.0,1.0,1.0,1.0,1.0,1.0]]')",
       "passes_packed.crossings is not an array of arrays of numbers"},
      {"INSERT INTO passes_packed VALUES (1, 1, 10, 1, '[[1,2.0,1.0,1.0,1.0,1.0,1.0]] [')",
       "passes_packed.crossings is not an array of arrays of numbers"},
      {"INSERT INTO paths_packed VALUES (1, 1, 1, '[[1.0]]')", "paths.y_ft is missing"},
      {"INSERT INTO paths_packed VALUES (1, 1, 70000, '[[1.0,2.0]]')", "paths_packed.rock is 70000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.insert);
    ScratchFolder folder;
    Database db = withRun(folder);
    db.exec(c.insert);
    try {
      checkValues(db);
      ADD_FAILURE() << "not found";
    } catch (const DatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace rs::studydb
