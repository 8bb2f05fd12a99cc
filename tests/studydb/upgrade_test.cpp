// Databases of earlier schema versions, made by the programs of those versions (old_schemas/*.sql), read
// through an upgraded copy: every row kept under today's column names, PC letters stored raw read as UTF-8,
// the older file untouched; what cannot be read as today's version is refused naming the older file.
#include "studydb/upgrade.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "studydb/schema.h"
#include "studydb/validate.h"
#include "support/scratch_folder.h"

namespace rs::studydb {
namespace {

using rs::test::ScratchFolder;

// The database the SQL text of an older version makes.
std::filesystem::path fromDump(const ScratchFolder& folder, int version) {
  std::ifstream in(std::string(ROCKSIM_SOURCE_DIR) + "/tests/studydb/old_schemas/schema" + std::to_string(version) +
                   ".sql");
  std::stringstream sql;
  sql << in.rdbuf();
  const std::filesystem::path file = folder.path() / ("v" + std::to_string(version) + ".sqlite");
  sqlite3* h = nullptr;
  sqlite3_open(file.c_str(), &h);
  char* msg = nullptr;
  const int rc = sqlite3_exec(h, sql.str().c_str(), nullptr, nullptr, &msg);
  const std::string m = msg ? msg : "";
  sqlite3_free(msg);
  sqlite3_close(h);
  if (rc != SQLITE_OK) throw std::runtime_error("schema" + std::to_string(version) + ".sql: " + m);
  return file;
}

std::string bytesOf(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int64_t count(const Database& db, const std::string& sql) {
  Statement q(db, sql);
  return q.step() ? q.integer(0) : -1;
}

// Every value of a query, as text, on the older file itself or on the upgraded copy.
std::vector<std::string> valuesOf(const Database& db, const std::string& sql) {
  std::vector<std::string> out;
  Statement q(db, sql);
  while (q.step())
    for (int i = 0; i < q.columns(); ++i) out.push_back(q.isNull(i) ? "NULL" : q.text(i));
  return out;
}
std::vector<std::string> valuesOf(const std::filesystem::path& file, const std::string& sql) {
  return valuesOf(Database::openReadOnly(file, VersionCheck::anyVersion), sql);
}

std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DatabaseError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(Upgrade, OlderDatabasesReadAsThisVersionWithEveryRow) {
  for (int version : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE("schema " + std::to_string(version));
    ScratchFolder folder;
    const std::filesystem::path old = fromDump(folder, version);
    EXPECT_EQ(recordedSchemaVersion(old), version);
    struct stat before {};
    stat(old.c_str(), &before);
    const std::string bytes = bytesOf(old);

    const Database db = openForReading(old);
    EXPECT_EQ(db.file(), old.string());
    EXPECT_EQ(count(db, "PRAGMA user_version"), schemaVersion);
    {
      Statement q(db, "SELECT value FROM study WHERE key = ?");
      q.bind(1, std::string("upgraded_from"));
      ASSERT_TRUE(q.step());
      EXPECT_EQ(q.text(0), std::to_string(version));
    }
    // The rows of the older tables, all of them (the fixture's counts).
    const std::map<std::string, int64_t> rows = {
        {"cases", 2},  {"collectors", 6}, {"runs", 4},     {"analysis", 4},          {"passes", 27},
        {"stops", 16}, {"paths", 127},    {"runout", 302}, {"collector_summary", 6}, {"timings", 4}};
    for (const auto& [table, n] : rows) EXPECT_EQ(count(db, "SELECT count(*) FROM " + table), n) << table;
    // Each run's crossings and path points found where its runs row says, as readers take them.
    EXPECT_EQ(count(db, "SELECT count(*) FROM " + runRowsJoin("passes")), 27);
    EXPECT_EQ(count(db, "SELECT count(*) FROM " + runRowsJoin("paths")), 127);
    // PC letters stored raw by version 1 are UTF-8 now; version 3 stored them so already.
    {
      Statement q(db, "SELECT DISTINCT location FROM cases");
      ASSERT_TRUE(q.step());
      EXPECT_EQ(q.text(0), "C\u00f4te nord, 12\u00b0 slope");
      EXPECT_FALSE(q.step());
    }
    // Renamed columns carry their values; the crossings' energies split as a run splits them.
    const std::string unit = version == 1 ? "" : "_fps";
    EXPECT_EQ(valuesOf(old, "SELECT speed_max" + unit + ", average_speed" + unit + " FROM analysis ORDER BY run_id"),
              valuesOf(db, "SELECT speed_max_fps, average_speed_fps FROM analysis ORDER BY run_id"));
    EXPECT_EQ(
        valuesOf(old, "SELECT speed_p95" + unit + ", energy_max" + (version == 1 ? "" : "_ftlb") +
                          " FROM collector_summary ORDER BY case_id, collector_x_ft"),
        valuesOf(db, "SELECT speed_p95_fps, energy_max_ftlb FROM collector_summary ORDER BY case_id, collector_x_ft"));
    EXPECT_EQ(count(db, "SELECT count(*) FROM passes p JOIN runs r USING(run_id) WHERE p.case_id <> r.case_id"), 0);
    {
      Statement q(db,
                  "SELECT kinetic_energy_ftlb, translational_energy_ftlb, rotational_energy_ftlb, speed_fps FROM "
                  "passes");
      int n = 0;
      while (q.step()) {
        ++n;
        EXPECT_NEAR(q.real(1) + q.real(2), q.real(0), 1e-6 * q.real(0)) << "speed " << q.real(3);
        EXPECT_GT(q.real(1), 0);
      }
      EXPECT_EQ(n, 27);
    }
    EXPECT_NO_THROW(checkValues(db));
    // The older file is as it was.
    struct stat after {};
    stat(old.c_str(), &after);
    EXPECT_EQ(bytesOf(old), bytes);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // Nothing is left beside it, and the copy is gone from the temporary folder once open.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
  }
}

TEST(Upgrade, WhatCannotBeReadAsThisVersionIsRefusedNamingTheOlderFile) {
  ScratchFolder folder;
  const std::filesystem::path old = fromDump(folder, 1);
  // Merge and --resume open to write: an older version is refused, saying how to upgrade it.
  const std::string refused = errorOf([&] { Database::openReadWrite(old); });
  EXPECT_NE(refused.find("v1.sqlite is a study database of schema version 1; this program reads version " +
                         std::to_string(schemaVersion)),
            std::string::npos)
      << refused;
  EXPECT_NE(refused.find("rocksim_study upgrade"), std::string::npos) << refused;

  struct Case {
    const char* what;
    const char* sql;
    const char* says;
  };
  const Case cases[] = {
      {"a crossing of a run that is not there", "PRAGMA foreign_keys = OFF; UPDATE passes SET run_id = run_id + 100",
       "cannot be read as version"},
      {"a shape no version knew", "UPDATE cases SET shape = 'cube'", "cannot be read as version"},
      {"a version this program does not know", "UPDATE study SET value = '99' WHERE key = 'schema'",
       "schema version 99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path bad = folder.path() / "bad.sqlite";
    std::filesystem::copy_file(old, bad, std::filesystem::copy_options::overwrite_existing);
    sqlite3* h = nullptr;
    sqlite3_open(bad.c_str(), &h);
    sqlite3_exec(h, c.sql, nullptr, nullptr, nullptr);
    sqlite3_close(h);
    const std::string e = errorOf([&] { openForReading(bad); });
    EXPECT_EQ(e.rfind(bad.string(), 0), 0u) << e;
    EXPECT_NE(e.find(c.says), std::string::npos) << e;
  }
}

}  // namespace
}  // namespace rs::studydb
