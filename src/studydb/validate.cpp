#include "studydb/validate.h"

#include <optional>
#include <vector>

#include "studydb/schema.h"

namespace rs::studydb {

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct Range {
  const char* low;
  const char* high;
};

// The range of a numeric column, from its name (its unit) and type; none when any value will do (a seed).
std::optional<Range> rangeOf(const Table& t, const Column& c) {
  const std::string& n = c.name;
  const bool integer = c.type == "INTEGER";
  if (n == "seed") return std::nullopt;
  if (n == "fraction_beyond") return Range{"0", "1"};
  if (n == "is_analysis" || n == "is_named") return Range{"0", "1"};
  // The slope's geometry is in whole feet of 16 bits; other lengths (heights, positions of rocks) stay within
  // a few hundred miles.
  if (integer && endsWith(n, "_ft")) return Range{"-65536", "65536"};
  if (endsWith(n, "_ft") || endsWith(n, "_fps") || endsWith(n, "_coeff")) return Range{"-1e6", "1e6"};
  if (endsWith(n, "_rad_s")) return Range{"-1e9", "1e9"};
  if (endsWith(n, "_pcf")) return Range{"0", "65536"};
  if (endsWith(n, "_ftlb") || endsWith(n, "_lb") || endsWith(n, "_slug") || endsWith(n, "_ft2"))
    return Range{"-1e30", "1e30"};
  if (n == "cpu_s") return Range{"0", "1e9"};
  // Counts of rocks of one run and numbers within one (16 bits); counts over many runs (a case's summary);
  // ids.
  if (t.name == "runs" && (n == "rocks" || n == "rocks_released")) return Range{"0", "65536"};
  if (n == "rock" || n == "error_rock" || n == "cell" || n == "column_index") return Range{"0", "65536"};
  if (n == "rocks" || n == "passes" || n == "pass_count" || n == "seq" || n == "analysis_below_surface")
    return Range{"0", "1e15"};
  if (endsWith(n, "_id") || n == "run_index") return Range{"0", "1e15"};
  if (endsWith(n, "_rowid")) return Range{"1", "1e15"};
  if (endsWith(n, "_rows")) return Range{"0", "1e15"};
  if (endsWith(n, "_code") || n == "capture_error") return Range{"-1e6", "1e6"};
  return Range{"-1e30", "1e30"};
}

// The SQL condition a column's values meet (NULL passes: the columns' own constraints say where it may be).
std::optional<std::string> conditionOf(const Table& t, const Column& c) {
  const std::string& n = c.name;
  if (c.type == "TEXT") {
    if (t.name == "study" && n == "value")
      return "length(value) <= CASE WHEN key IN ('title', 'version', 'study_file', 'shard', 'schema') THEN " +
             std::to_string(maxNameLength) + " ELSE " + std::to_string(maxStudyTextLength) + " END";
    return "(" + n + " IS NULL OR length(" + n + ") <= " + std::to_string(maxNameLength) + ")";
  }
  const std::optional<Range> r = rangeOf(t, c);
  if (!r) return std::nullopt;
  return "(" + n + " IS NULL OR (typeof(" + n + ") IN ('integer', 'real') AND " + n + " BETWEEN " + r->low + " AND " +
         r->high + "))";
}

}  // namespace

void checkValues(const Database& db, const std::string& schema, const std::string& file) {
  const std::string name = file.empty() ? db.file() : file;
  for (const Table& t : tables()) {
    std::vector<std::pair<std::string, std::string>> conditions;  // column (or rule), condition
    for (const Column& c : t.columns)
      if (std::optional<std::string> cond = conditionOf(t, c)) conditions.emplace_back(c.name, *cond);
    if (t.name == "cases")
      conditions.emplace_back("first_x_ft", "(first_x_ft IS NULL OR last_x_ft IS NULL OR first_x_ft <= last_x_ft)");
    if (conditions.empty()) continue;
    std::string all;
    for (const auto& [column, cond] : conditions) all += (all.empty() ? "" : " AND ") + cond;
    const std::string from = " FROM " + schema + "." + t.name + " WHERE NOT (";
    Statement any(db, "SELECT 1" + from + all + ") LIMIT 1");
    if (!any.step()) continue;
    // Which value: the first column whose condition a row fails, and that row's key.
    for (const auto& [column, cond] : conditions) {
      Statement q(db, "SELECT " + t.key + ", " + column + from + cond + ") LIMIT 1");
      if (!q.step()) continue;
      std::string where;
      const int keys = q.columns() - 1;
      for (int k = 0; k < keys; ++k) where += (k ? ", " : "") + q.name(k) + " " + q.text(k);
      std::string value = q.type(keys) == 3 /* SQLITE_TEXT */ || q.type(keys) == 4 /* SQLITE_BLOB */
                              ? "a text of " + std::to_string(q.text(keys).size()) + " bytes"
                              : q.text(keys);
      throw DatabaseError(name + " is a damaged study database: " + t.name + "." + column + " is " + value +
                          " in the row " + where + ", which no study writes");
    }
    throw DatabaseError(name + " is a damaged study database: a row of " + t.name + " holds a value no study writes");
  }
  // Each run's rows of passes and paths where its runs row says they lie, and no rows elsewhere (readers take
  // a run's rows from there).
  for (const Table& t : tables()) {
    if (t.keyed) continue;
    const std::string& n = t.name;
    const std::string rowid = "r." + n + "_rowid", rows = "r." + n + "_rows";
    Statement q(db, "SELECT r.run_id FROM " + schema + ".runs r WHERE (" + rowid + " IS NULL) <> (" + rows +
                        " = 0) OR " + rows + " <> (SELECT count(*) FROM " + schema + "." + n +
                        " p WHERE p.rowid BETWEEN " + rowid + " AND " + rowid + " + " + rows +
                        " - 1 AND p.run_id = r.run_id) LIMIT 1");
    if (q.step())
      throw DatabaseError(name + " is a damaged study database: the rows of run " + std::to_string(q.integer(0)) +
                          " in " + n + " are not where its runs row says");
    Statement all(db, "SELECT (SELECT count(*) FROM " + schema + "." + n + ") - (SELECT coalesce(sum(" + n +
                          "_rows), 0) FROM " + schema + ".runs)");
    if (all.step() && all.integer(0) != 0)
      throw DatabaseError(name + " is a damaged study database: " + n + " holds rows of no run's place");
  }
}

}  // namespace rs::studydb
