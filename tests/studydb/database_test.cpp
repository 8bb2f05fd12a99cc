// The study database layer: the schema's conventions hold for every table, foreign keys are enforced, a
// file of another kind or version is refused with a message that says which, and PC letters stored raw by
// earlier versions read as UTF-8.
#include "studydb/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include "studydb/schema.h"
#include "studydb/xlsx.h"
#include "support/scratch_folder.h"

namespace rs::studydb {
namespace {

using rs::test::ScratchFolder;

std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DatabaseError& e) {
    return e.what();
  }
  return "(no error)";
}

bool ends(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Schema, EveryTableIsStrictKeyedAndEveryFigureNamesItsUnit) {
  ScratchFolder folder;
  Database db = Database::create(folder.path() / "s.sqlite");
  for (const Table& t : tables()) {
    SCOPED_TRACE(t.name);
    Statement q(db, "SELECT strict FROM pragma_table_list WHERE name = ?");
    q.bind(1, t.name);
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.integer(0), 1);
    EXPECT_FALSE(t.key.empty());
    // A REAL column is a measured value: its name ends in its unit (or says it is a fraction, a percentage, a
    // coefficient or a partial factor). The fence design's values are in the standard's SI units.
    for (const Column& c : t.columns) {
      if (c.type != "REAL") continue;
      const bool named = c.name.find("_ft") != std::string::npos || c.name.find("_fps") != std::string::npos ||
                         c.name.find("_ftlb") != std::string::npos || c.name.find("_rad_s") != std::string::npos ||
                         c.name.find("_slug") != std::string::npos || c.name.find("_s") == c.name.size() - 2 ||
                         c.name.find("fraction") == 0 || c.name.find("_coeff") != std::string::npos ||
                         ends(c.name, "_pct") || ends(c.name, "_kg") || ends(c.name, "_ms") || ends(c.name, "_kj") ||
                         ends(c.name, "_m") || c.name.find("gamma_") == 0;
      EXPECT_TRUE(named) << c.name;
    }
  }
  for (const View& v : views()) EXPECT_NO_THROW(Statement(db, "SELECT * FROM " + v.name).step()) << v.name;
}

// The workbook's headers: every measured column of the schema shows its unit, so that a column with a new
// unit suffix does not reach a spreadsheet without it.
TEST(Workbook, EveryMeasuredColumnShowsItsUnitAndSheetNamesFitExcel) {
  for (const Table& t : tables())
    for (const Column& c : t.columns) {
      const bool unitless =
          c.type != "REAL" || c.name.find("fraction") == 0 || ends(c.name, "_coeff") || c.name.find("gamma_") == 0;
      const std::string header = xlsxHeader(c.name);
      EXPECT_EQ(header.find('_'), std::string::npos) << c.name;
      if (!unitless) {
        EXPECT_TRUE(ends(header, ")") && header.find(" (") != std::string::npos) << t.name << "." << c.name;
      }
    }
  const std::string longName(40, 'n');
  const std::vector<std::pair<std::string, int64_t>> cases = {
      {"passes", 1}, {"passes", 2}, {"collectors_off_slope", 12}, {longName, 1}, {longName, 100000}};
  std::set<std::string> names;
  for (const auto& [source, part] : cases) {
    const std::string name = xlsxSheetName(source, part);
    EXPECT_LE(name.size(), xlsxMaxSheetName) << name;
    EXPECT_EQ(name.rfind(source.substr(0, 10), 0), 0u) << name;
    EXPECT_TRUE(names.insert(name).second) << name;
  }
  EXPECT_EQ(xlsxSheetName("passes", 1), "passes");
  EXPECT_EQ(xlsxSheetName("passes", 3), "passes (3)");
}

TEST(Database, ForeignKeysAreEnforced) {
  ScratchFolder folder;
  Database db = Database::create(folder.path() / "s.sqlite");
  // A run of a case that is not there, a pass of a run that is not there.
  EXPECT_THROW(db.exec("INSERT INTO runs VALUES (1, 7, 0, 1, 1, 'done', NULL, NULL, NULL, 1, 0, NULL, 0, NULL, 0)"),
               DatabaseError);
  db.exec("INSERT INTO cases(case_id, slope, shape, diameter_ft, density_pcf) VALUES (1, 'A.DAT', 'sphere', 1, 165)");
  db.exec("INSERT INTO runs VALUES (1, 1, 0, 1, 1, 'done', NULL, NULL, NULL, 1, 0, NULL, 0, NULL, 0)");
  EXPECT_THROW(db.exec("INSERT INTO passes VALUES (2, 1, 1, 10, 1, 1, 1, 1, 1, 0)"), DatabaseError);
  // A pass whose case is not its run's.
  db.exec("INSERT INTO cases(case_id, slope, shape, diameter_ft, density_pcf) VALUES (2, 'A.DAT', 'sphere', 2, 165)");
  EXPECT_THROW(db.exec("INSERT INTO passes VALUES (1, 2, 1, 10, 1, 1, 1, 1, 1, 0)"), DatabaseError);
  EXPECT_NO_THROW(db.exec("INSERT INTO passes VALUES (1, 1, 1, 10, 1, 1, 1, 1, 1, 0)"));
  // STRICT: a text where a number belongs.
  EXPECT_THROW(db.exec("INSERT INTO timings VALUES (1, 'slow')"), DatabaseError);
}

TEST(Database, WhatIsNotAStudyDatabaseOfThisVersionIsRefusedSayingWhy) {
  ScratchFolder folder;
  std::ofstream(folder.file("empty.sqlite"));
  std::ofstream(folder.file("junk.sqlite")) << std::string(4096, 'x');
  {
    sqlite3* h = nullptr;
    sqlite3_open((folder.path() / "other.sqlite").c_str(), &h);
    sqlite3_exec(h, "CREATE TABLE notes(text TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(h);
  }
  Database::create(folder.path() / "old.sqlite").exec("PRAGMA user_version = 1; UPDATE study SET value = '1';");
  struct Case {
    const char* file;
    const char* says;
  };
  const std::string old =
      "old.sqlite is a study database of schema version 1; this program reads version " + std::to_string(schemaVersion);
  const Case cases[] = {
      {"none.sqlite", "none.sqlite: no such file"},
      {"empty.sqlite", "empty.sqlite is empty: not a study database"},
      {"junk.sqlite", "junk.sqlite is not a readable study database"},
      {"other.sqlite", "other.sqlite is not a study database: it has no table study"},
      {"old.sqlite", old.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_NE(errorOf([&] { Database::openReadOnly(folder.path() / c.file); }).find(c.says), std::string::npos)
        << errorOf([&] { Database::openReadOnly(folder.path() / c.file); });
    EXPECT_NE(errorOf([&] { Database::openReadWrite(folder.path() / c.file); }).find(c.says), std::string::npos);
  }
  EXPECT_NE(errorOf([&] { Database::create(folder.path() / "old.sqlite"); }).find("already exists"), std::string::npos);
}

TEST(Database, PcLettersStoredRawReadAsUtf8) {
  ScratchFolder folder;
  {
    Database db = Database::create(folder.path() / "s.sqlite");
    // "Côte nord 5°" as the PC writes it (ô 0x93, ° 0xF8), and the same in UTF-8.
    db.exec(
        "INSERT INTO cases(case_id, slope, location, shape, diameter_ft, density_pcf) VALUES"
        " (1, 'A.DAT', CAST(X'43937465206E6F72642035F8' AS TEXT), 'sphere', 1, 165),"
        " (2, 'A.DAT', 'C\u00f4te nord 5\u00b0', 'sphere', 1, 165)");
  }
  Database db = Database::openReadOnly(folder.path() / "s.sqlite");
  Statement q(db, "SELECT location FROM cases ORDER BY case_id");
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.utf8Text(0), "C\u00f4te nord 5\u00b0");
  }
  EXPECT_TRUE(isUtf8("plain \u00e9 \U0001F600"));
  for (const char* bad : {"\x93", "\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) EXPECT_FALSE(isUtf8(bad));
}

}  // namespace
}  // namespace rs::studydb
