#pragma once
// The schema of the study database, written once: every table, its columns (units in the names), keys,
// indexes and views. Creating a database, merging shards, exporting CSV and the comparisons of the tests
// all derive their SQL from these lists.
//
// To add a table: add one entry to the list in schema.cpp (parents before the tables that refer to them),
// say with `rows` what its rows belong to (a case's set-up, a run, a case's summary), raise schemaVersion,
// and write its rows where the study makes them; merge, export and the content comparisons take it from
// here. Document it in docs/study.md.
#include <string>
#include <string_view>
#include <vector>

namespace rs::studydb {

// The version of the schema, in PRAGMA user_version and in study('schema'). A database of another version
// is refused with a message that says so.
inline constexpr int schemaVersion = 6;

// The percentiles kept per collector (by the study's method, studydb/percentiles.h: nearest rank unless it
// says linear).
inline constexpr int summaryPercentiles[] = {50, 90, 95, 98, 99};

// What decides a table's rows, and so how merging treats it.
enum class Rows {
  Study,    // what the program recorded about the study: made anew by each run and merge
  Case,     // a case's set-up: the same in every shard of a study, copied once and compared
  Run,      // one run's rows: each shard holds its own runs, copied from every shard
  Summary,  // computed from the runs of a complete case, never copied
};

struct Column {
  std::string name;
  std::string type;        // INTEGER, REAL, TEXT or ANY (the tables are STRICT)
  std::string constraint;  // NOT NULL, REFERENCES, CHECK ... (may be empty)
};

struct Table {
  std::string name;
  Rows rows;
  std::vector<Column> columns;
  std::string key;          // the primary key's columns, comma-separated: also the order of exports
  std::string constraints;  // further table constraints (foreign keys over several columns, UNIQUE)
  bool withoutRowid = true;
  bool studyContent = true;  // a function of the study alone (not timings, not the study table)
  // false: no primary key and no index; the rows stay in the order they were written, each run's together
  // (the run's rows are found by the rowid range its runs row gives), so that whole runs are appended at
  // the speed of a copy. `key` is then the order the rows are written and exported in.
  bool keyed = true;

  // "a, b, c" (each prefixed with `prefix`, e.g. "src.").
  std::string columnList(std::string_view prefix = "") const;
  // INSERT INTO name(columns) VALUES(?, ...).
  std::string insertSql() const;
  bool has(std::string_view column) const;
};

struct View {
  std::string name;
  std::string select;
};

// Every table, parents first.
const std::vector<Table>& tables();
// The table of that name (std::out_of_range when none).
const Table& table(std::string_view name);
const std::vector<View>& views();

// The statements that make an empty database of this version.
std::string createSql();
// CREATE TABLE of one table, as createSql makes it.
std::string tableSql(const Table& t);
// The tables that are not keyed (passes, paths) alone: a run's rows while it runs, in a file of their own
// from which the writer copies them whole.
std::string runRowsSql();
// "runs r JOIN passes p ON p.rowid BETWEEN ...": a join of each run (alias `run`) with its rows of the
// table (passes or paths, alias `rows`) through the rowid range the runs row gives, so that the rows of some
// runs (WHERE r.case_id = ?) are read without scanning the table.
std::string runRowsJoin(const std::string& table, const std::string& run = "r", const std::string& rows = "p");

// The tables whose content the study alone fixes, for comparisons.
std::vector<std::string> contentTables();

}  // namespace rs::studydb
