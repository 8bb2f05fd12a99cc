// Older study databases copied into this version's schema.
#include "studydb/upgrade.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>
#include <system_error>

#include "platform/cp437.h"
#include "studydb/schema.h"

namespace rs::studydb {

namespace fs = std::filesystem;

namespace {

// pc_text(x): x itself, unless it is a text that is not UTF-8 (PC letters stored raw by earlier versions):
// then that text read through the PC character set.
void pcText(sqlite3_context* context, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  if (sqlite3_value_type(v) != SQLITE_TEXT) {
    sqlite3_result_value(context, v);
    return;
  }
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(v));
  const std::string text(bytes ? bytes : "", static_cast<size_t>(sqlite3_value_bytes(v)));
  if (isUtf8(text)) {
    sqlite3_result_value(context, v);
    return;
  }
  const std::string converted = cp437ToUtf8(text);
  sqlite3_result_text(context, converted.data(), static_cast<int>(converted.size()), SQLITE_TRANSIENT);
}

// The columns of each table of the attached database `alias`.
std::map<std::string, std::set<std::string>> columnsOf(const Database& db, const std::string& alias) {
  std::map<std::string, std::set<std::string>> out;
  std::vector<std::string> names;
  {
    Statement q(db, "SELECT name FROM " + alias + ".sqlite_schema WHERE type = 'table'");
    while (q.step()) names.push_back(q.text(0));
  }
  for (const std::string& t : names) {
    Statement q(db, "SELECT name FROM pragma_table_info(?, ?)");
    q.bind(1, t).bind(2, alias);
    auto& cols = out[t];
    while (q.step()) cols.insert(q.text(0));
  }
  return out;
}

// The name a column had before the units joined the names (version 1): speed_max_fps was speed_max.
std::string withoutUnit(const std::string& name) {
  for (std::string_view unit : {"_rad_s", "_ftlb", "_fps", "_ft"})
    if (name.size() > unit.size() && name.compare(name.size() - unit.size(), unit.size(), unit) == 0)
      return name.substr(0, name.size() - unit.size());
  return {};
}

// The SELECT that gives table `t` of today from the older table `x` (with its run `r` and case `k` joined
// where a column needs them).
std::string selectFor(const Table& t, const std::set<std::string>& old) {
  std::string exprs;
  bool joinRun = false, joinCase = false;
  for (const Column& c : t.columns) {
    std::string e;
    if (old.count(c.name)) {
      e = c.type == "TEXT" ? "pc_text(x." + c.name + ")" : "x." + c.name;
    } else if (const std::string bare = withoutUnit(c.name); !bare.empty() && old.count(bare)) {
      e = "x." + bare;
    } else if (c.name == "case_id" && old.count("run_id")) {
      e = "r.case_id";  // passes, stops and paths were keyed by run alone
      joinRun = true;
    } else if (t.name == "passes" && c.name == "translational_energy_ftlb") {
      e = "0.5 * k.mass_slug * x.speed_fps * x.speed_fps";
      joinCase = true;
    } else if (t.name == "passes" && c.name == "rotational_energy_ftlb") {
      e = "0.5 * k.inertia_slug_ft2 * x.spin_rad_s * x.spin_rad_s";
      joinCase = true;
    } else if (c.name == "analysis_below_surface" || c.name == "is_named" || c.name == "passes_rows" ||
               c.name == "paths_rows") {
      e = "0";  // not counted / not told apart before / located once the rows are in (locateRunRows)
    } else if (c.name == "role") {
      e = "'plain'";
    } else if (c.constraint.find("NOT NULL") != std::string::npos) {
      throw DatabaseError("no value for " + t.name + "." + c.name);
    } else {
      e = "NULL";
    }
    exprs += (exprs.empty() ? "" : ", ") + e;
  }
  std::string from = " FROM old." + t.name + " AS x";
  if (joinRun || (joinCase && !old.count("case_id"))) from += " LEFT JOIN old.runs AS r ON r.run_id = x.run_id";
  if (joinCase)
    from += std::string(" LEFT JOIN old.cases AS k ON k.case_id = ") + (old.count("case_id") ? "x" : "r") + ".case_id";
  // The rows of a table that is not keyed in the order of its key, each run's together.
  std::string order;
  if (!t.keyed) {
    for (size_t start = 0; start < t.key.size();) {
      const size_t end = std::min(t.key.find(", ", start), t.key.size());
      const std::string name = t.key.substr(start, end - start);
      for (size_t i = 0; i < t.columns.size(); ++i)
        if (t.columns[i].name == name) order += (order.empty() ? " ORDER BY " : ", ") + std::to_string(i + 1);
      start = end + 2;
    }
  }
  return "INSERT INTO main." + t.name + "(" + t.columnList() + ") SELECT " + exprs + from + order;
}

// A file in the temporary folder, removed when this goes.
class ScratchFile {
 public:
  ScratchFile() {
    std::string pattern = (fs::temp_directory_path() / "rocksim-upgraded-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
      throw DatabaseError("cannot make a file in the temporary folder: " + std::generic_category().message(errno));
    close(fd);
    path_ = pattern;
  }
  ~ScratchFile() { unlink(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

int recordedSchemaVersion(const fs::path& file) {
  const Database db = Database::openReadOnly(file, VersionCheck::anyVersion);
  {
    Statement q(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'study'");
    if (!(q.step() && q.integer(0) > 0))
      throw DatabaseError(file.string() + " is not a study database: it has no table study");
  }
  Statement q(db, "SELECT value FROM study WHERE key = 'schema'");
  if (q.step()) {
    const std::string v = q.text(0);
    int n = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    if (r.ec == std::errc() && r.ptr == v.data() + v.size()) return n;
    return -1;
  }
  Statement u(db, "PRAGMA user_version");
  return u.step() ? static_cast<int>(u.integer(0)) : 0;
}

void upgradeInto(Database& target, const fs::path& old, int version) {
  const std::string name = old.string();
  if (sqlite3_create_function(target.handle(), "pc_text", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, pcText,
                              nullptr, nullptr) != SQLITE_OK)
    target.fail("cannot define pc_text");
  target.attachReadOnly(old, "old", VersionCheck::anyVersion);
  try {
    const auto oldColumns = columnsOf(target, "old");
    Transaction t(target);
    target.exec("INSERT INTO main.study(key, value) SELECT key, pc_text(value) FROM old.study WHERE key <> 'schema'");
    Statement(target, "INSERT OR REPLACE INTO main.study(key, value) VALUES('upgraded_from', ?)")
        .bind(1, std::to_string(version))
        .run();
    for (const Table& table : tables()) {
      if (table.name == "study") continue;
      const auto found = oldColumns.find(table.name);
      if (found == oldColumns.end()) continue;  // a table the older version did not have: no rows
      target.exec(selectFor(table, found->second));
    }
    locateRunRows(target);
    t.commit();
  } catch (const DatabaseError& e) {
    target.detach("old");
    throw DatabaseError(name + " (a study database of schema version " + std::to_string(version) +
                        ") cannot be read as version " + std::to_string(schemaVersion) + ": " + e.what());
  }
  target.detach("old");
}

Database openForReading(const fs::path& file) {
  const int version = recordedSchemaVersion(file);
  if (version == schemaVersion || version < oldestUpgradableVersion || version > schemaVersion)
    return Database::openReadOnly(file);  // this version, or refused saying which
  const ScratchFile scratch;
  {
    Database copy = Database::create(scratch.path());
    upgradeInto(copy, file, version);
  }
  Database d = Database::openReadOnly(scratch.path());
  d.nameAs(file.string());
  return d;  // the scratch file goes from the folder; the open connection keeps reading it
}

}  // namespace rs::studydb
