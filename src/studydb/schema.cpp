// The tables, indexes and views of the study database.
#include "studydb/schema.h"

#include <stdexcept>

namespace rs::studydb {

namespace {

// The summary columns of one quantity in one unit: q_p50_unit .. q_p99_unit, q_max_unit.
std::vector<Column> summaryColumns(const std::string& q, const std::string& unit) {
  std::vector<Column> out;
  for (int p : summaryPercentiles) out.push_back({q + "_p" + std::to_string(p) + "_" + unit, "REAL", ""});
  out.push_back({q + "_max_" + unit, "REAL", ""});
  return out;
}

std::vector<Table> makeTables() {
  std::vector<Column> summary = {{"case_id", "INTEGER", "NOT NULL REFERENCES cases"},
                                 {"collector_x_ft", "REAL", "NOT NULL"},
                                 {"rocks", "INTEGER", "NOT NULL"},
                                 {"passes", "INTEGER", "NOT NULL"}};
  for (const auto& [q, unit] :
       {std::pair<const char*, const char*>{"speed", "fps"}, {"height", "ft"}, {"energy", "ftlb"}})
    for (Column& c : summaryColumns(q, unit)) summary.push_back(std::move(c));
  return {
      {"study", Rows::Study, {{"key", "TEXT", "NOT NULL"}, {"value", "TEXT", "NOT NULL"}}, "key", "", false, false},
      {"cases",
       Rows::Case,
       {{"case_id", "INTEGER", ""},
        {"slope", "TEXT", "NOT NULL"},
        {"location", "TEXT", ""},
        {"shape", "TEXT", "NOT NULL CHECK(shape IN ('sphere', 'cylinder', 'disk'))"},
        {"diameter_ft", "REAL", "NOT NULL"},
        {"length_ft", "REAL", ""},
        {"thickness_ft", "REAL", ""},
        {"density_pcf", "INTEGER", "NOT NULL"},
        {"weight_lb", "ANY", ""},  // whole pounds; a real only beyond 64 bits
        {"analysis_x_ft", "INTEGER", ""},
        {"radius_ft", "REAL", ""},
        {"mass_slug", "REAL", ""},
        {"inertia_slug_ft2", "REAL", ""},
        {"first_x_ft", "INTEGER", ""},
        {"last_x_ft", "INTEGER", ""},
        {"setup_error_code", "INTEGER", ""},
        {"slope_digest", "TEXT", ""},
        {"start_y_low_ft", "INTEGER", ""},
        {"start_y_high_ft", "INTEGER", ""},
        {"toe_x_ft", "REAL", ""},          // the slope's toe, from its [[slope]] table or section
        {"ditch_edge_x_ft", "REAL", ""}},  // the catchment's outer edge
       "case_id",
       "",
       false},
      {"collectors",
       Rows::Case,
       {{"case_id", "INTEGER", "NOT NULL REFERENCES cases"},
        {"collector_x_ft", "REAL", "NOT NULL"},
        {"surface_y_ft", "REAL", "NOT NULL"},
        {"is_analysis", "INTEGER", "NOT NULL CHECK(is_analysis IN (0, 1))"},
        {"is_named", "INTEGER", "NOT NULL CHECK(is_named IN (0, 1))"},
        {"name", "TEXT", ""},
        {"role", "TEXT", "NOT NULL CHECK(role IN ('plain', 'fence', 'ditch_edge', 'road_edge'))"}},
       "case_id, collector_x_ft",
       ""},
      {"collectors_off_slope",
       Rows::Case,
       {{"case_id", "INTEGER", "NOT NULL REFERENCES cases"},
        {"collector_x_ft", "REAL", "NOT NULL"},
        {"name", "TEXT", ""},
        {"role", "TEXT", "NOT NULL CHECK(role IN ('plain', 'fence', 'ditch_edge', 'road_edge'))"}},
       "case_id, collector_x_ft",
       ""},
      {"cells",
       Rows::Case,
       {{"case_id", "INTEGER", "NOT NULL REFERENCES cases"},
        {"cell", "INTEGER", "NOT NULL"},
        {"roughness_ft", "REAL", "NOT NULL"},
        {"tangential_coeff", "REAL", "NOT NULL"},
        {"normal_coeff", "REAL", "NOT NULL"},
        {"begin_x_ft", "INTEGER", "NOT NULL"},
        {"begin_y_ft", "INTEGER", "NOT NULL"},
        {"end_x_ft", "INTEGER", "NOT NULL"},
        {"end_y_ft", "INTEGER", "NOT NULL"}},
       "case_id, cell",
       ""},
      {"case_draws",
       Rows::Case,
       {{"case_id", "INTEGER", "NOT NULL REFERENCES cases"},
        {"name", "TEXT", "NOT NULL"},
        {"distribution", "TEXT", "NOT NULL"},
        {"sample", "TEXT", "NOT NULL CHECK(sample IN ('run', 'rock'))"}},
       "case_id, name",
       ""},
      {"sections",
       Rows::Case,
       {{"case_id", "INTEGER", "NOT NULL REFERENCES cases"},
        {"toe_x_ft", "INTEGER", "NOT NULL"},
        {"ditch_edge_x_ft", "INTEGER", "NOT NULL"},
        {"notes", "TEXT", ""}},
       "case_id",
       ""},
      {"runs",
       Rows::Run,
       {{"run_id", "INTEGER", ""},
        {"case_id", "INTEGER", "NOT NULL REFERENCES cases"},
        {"run_index", "INTEGER", "NOT NULL"},
        {"seed", "INTEGER", "NOT NULL"},
        {"rocks", "INTEGER", "NOT NULL"},
        {"status", "TEXT", "NOT NULL CHECK(status IN ('done', 'error'))"},
        {"error_code", "INTEGER", ""},
        {"error_message", "TEXT", ""},
        {"error_rock", "INTEGER", ""},
        {"rocks_released", "INTEGER", "NOT NULL"},
        // the run's own analysis measurements that lay below the surface line (a step that met the ground
        // before the analysis position)
        {"analysis_below_surface", "INTEGER", "NOT NULL"},
        // where the run's rows of passes and paths lie: the rowid of the first (none when it has none) and
        // how many there are, one after the other
        {"passes_rowid", "INTEGER", ""},
        {"passes_rows", "INTEGER", "NOT NULL"},
        {"paths_rowid", "INTEGER", ""},
        {"paths_rows", "INTEGER", "NOT NULL"}},
       "run_id",
       "UNIQUE(run_id, case_id)",
       false},
      {"analysis",
       Rows::Run,
       {{"run_id", "INTEGER", "REFERENCES runs"},
        {"pass_count", "INTEGER", ""},
        {"speed_max_fps", "INTEGER", ""},
        {"speed_min_fps", "INTEGER", ""},
        {"average_speed_fps", "REAL", ""},
        {"speed_deviation_fps", "REAL", ""},
        {"height_max_ft", "INTEGER", ""},
        {"average_height_ft", "INTEGER", ""},
        {"kinetic_energy_max_ftlb", "REAL", ""},
        {"capture_error", "INTEGER", ""},
        {"spin_at_speed_max_rad_s", "REAL", ""}},
       "run_id",
       "",
       false},
      {"passes",
       Rows::Run,
       {{"run_id", "INTEGER", "NOT NULL"},
        {"case_id", "INTEGER", "NOT NULL"},
        {"rock", "INTEGER", "NOT NULL"},
        {"collector_x_ft", "REAL", "NOT NULL"},
        {"speed_fps", "REAL", "NOT NULL"},
        {"bounce_height_ft", "REAL", "NOT NULL"},
        {"spin_rad_s", "REAL", "NOT NULL"},
        {"kinetic_energy_ftlb", "REAL", "NOT NULL"},
        {"translational_energy_ftlb", "REAL", "NOT NULL"},
        {"rotational_energy_ftlb", "REAL", "NOT NULL"}},
       "case_id, run_id, rock, collector_x_ft",
       "FOREIGN KEY(run_id, case_id) REFERENCES runs(run_id, case_id)",
       false,
       true,
       false},
      {"stops",
       Rows::Run,
       {{"run_id", "INTEGER", "NOT NULL"},
        {"case_id", "INTEGER", "NOT NULL"},
        {"rock", "INTEGER", "NOT NULL"},
        {"outcome", "TEXT", "NOT NULL CHECK(outcome IN ('stopped', 'left'))"},
        {"x_ft", "REAL", "NOT NULL"},
        {"first_impact_x_ft", "REAL", ""}},  // the first contact at or beyond the toe
       "case_id, run_id, rock",
       "FOREIGN KEY(run_id, case_id) REFERENCES runs(run_id, case_id)"},
      {"paths",
       Rows::Run,
       {{"run_id", "INTEGER", "NOT NULL"},
        {"case_id", "INTEGER", "NOT NULL"},
        {"rock", "INTEGER", "NOT NULL"},
        {"seq", "INTEGER", "NOT NULL"},
        {"x_ft", "REAL", "NOT NULL"},
        {"y_ft", "REAL", "NOT NULL"}},
       "case_id, run_id, rock, seq",
       "FOREIGN KEY(run_id, case_id) REFERENCES runs(run_id, case_id)",
       false,
       true,
       false},
      // A run's largest values along the slope, in its own columns of the slope's length (study/case_run.h).
      {"profile",
       Rows::Run,
       {{"run_id", "INTEGER", "NOT NULL"},
        {"case_id", "INTEGER", "NOT NULL"},
        {"column_index", "INTEGER", "NOT NULL"},
        {"x_from_ft", "REAL", "NOT NULL"},
        {"x_to_ft", "REAL", "NOT NULL"},
        {"height_max_ft", "INTEGER", "NOT NULL"},
        {"speed_max_fps", "INTEGER", "NOT NULL"},
        {"energy_max_ftlb", "REAL", ""}},
       "case_id, run_id, column_index",
       "FOREIGN KEY(run_id, case_id) REFERENCES runs(run_id, case_id)"},
      {"draws",
       Rows::Run,
       {{"run_id", "INTEGER", "NOT NULL"},
        {"case_id", "INTEGER", "NOT NULL"},
        {"rock", "INTEGER", "NOT NULL"},
        {"seed", "INTEGER", ""},
        {"diameter_ft", "REAL", ""},
        {"thickness_ft", "REAL", ""},
        {"length_ft", "INTEGER", ""},
        {"density_pcf", "INTEGER", ""},
        {"start_vx_fps", "REAL", ""},
        {"start_vy_fps", "REAL", ""},
        {"start_y_ft", "REAL", ""}},
       "case_id, run_id, rock",
       "FOREIGN KEY(run_id, case_id) REFERENCES runs(run_id, case_id)"},
      {"cell_draws",
       Rows::Run,
       {{"run_id", "INTEGER", "NOT NULL"},
        {"case_id", "INTEGER", "NOT NULL"},
        {"rock", "INTEGER", "NOT NULL"},
        {"cell", "INTEGER", "NOT NULL"},
        {"roughness_ft", "REAL", ""},
        {"tangential_coeff", "REAL", ""},
        {"normal_coeff", "REAL", ""}},
       "case_id, run_id, rock, cell",
       "FOREIGN KEY(run_id, case_id) REFERENCES runs(run_id, case_id)"},
      {"collector_summary", Rows::Summary, summary, "case_id, collector_x_ft", ""},
      {"runout",
       Rows::Summary,
       {{"case_id", "INTEGER", "NOT NULL REFERENCES cases"},
        {"x_ft", "INTEGER", "NOT NULL"},
        {"fraction_beyond", "REAL", ""}},
       "case_id, x_ft",
       ""},
      // Ditch design: the share of the rocks reaching the toe that stopped within each distance of it.
      {"retention",
       Rows::Summary,
       {{"case_id", "INTEGER", "NOT NULL REFERENCES cases"},
        {"distance_ft", "REAL", "NOT NULL"},
        {"retained_pct", "REAL", "NOT NULL"}},
       "case_id, distance_ft",
       ""},
      {"catchment",
       Rows::Summary,
       {{"case_id", "INTEGER", "REFERENCES cases"},
        {"toe_x_ft", "REAL", "NOT NULL"},
        {"ditch_edge_x_ft", "REAL", ""},
        {"rocks", "INTEGER", "NOT NULL"},
        {"reaching_toe", "INTEGER", "NOT NULL"},
        {"left_slope", "INTEGER", "NOT NULL"},
        {"retained_at_ditch_edge_pct", "REAL", ""},
        {"w50_ft", "REAL", ""},
        {"w90_ft", "REAL", ""},
        {"w95_ft", "REAL", ""},
        {"w99_ft", "REAL", ""},
        {"impact_p50_ft", "REAL", ""},
        {"impact_p90_ft", "REAL", ""},
        {"impact_max_ft", "REAL", ""}},
       "case_id",
       "",
       false},
      // Fence design at each fence collector (study/design.h gives the method).
      {"fence_design",
       Rows::Summary,
       {{"case_id", "INTEGER", "NOT NULL REFERENCES cases"},
        {"collector_x_ft", "REAL", "NOT NULL"},
        {"name", "TEXT", ""},
        {"passes", "INTEGER", "NOT NULL"},
        {"percentile", "INTEGER", "NOT NULL"},
        {"speed_fps", "REAL", "NOT NULL"},
        {"height_lowest_ft", "REAL", "NOT NULL"},
        {"height_centre_ft", "REAL", "NOT NULL"},
        {"energy_p95_ftlb", "REAL", "NOT NULL"},
        {"energy_p98_ftlb", "REAL", "NOT NULL"},
        {"translational_p95_ftlb", "REAL", "NOT NULL"},
        {"rotational_p95_ftlb", "REAL", "NOT NULL"},
        {"gamma_tr", "REAL", "NOT NULL"},
        {"gamma_dp", "REAL", "NOT NULL"},
        {"gamma_vol", "REAL", "NOT NULL"},
        {"gamma_gamma", "REAL", "NOT NULL"},
        {"mass_kg", "REAL", "NOT NULL"},
        {"design_speed_ms", "REAL", "NOT NULL"},
        {"design_mass_kg", "REAL", "NOT NULL"},
        {"design_energy_kj", "REAL", "NOT NULL"},
        {"free_border_m", "REAL", "NOT NULL"},
        {"design_height_m", "REAL", "NOT NULL"},
        {"gamma_e_mel", "REAL", "NOT NULL"},
        {"required_mel_kj", "REAL", "NOT NULL"},
        {"mel_class", "INTEGER", "NOT NULL"},
        {"gamma_e_sel", "REAL", "NOT NULL"},
        {"required_sel_kj", "REAL", "NOT NULL"},
        {"sel_class", "INTEGER", "NOT NULL"},
        {"nominal_height_m", "REAL", "NOT NULL"}},
       "case_id, collector_x_ft",
       ""},
      {"timings",
       Rows::Run,
       {{"run_id", "INTEGER", "REFERENCES runs"}, {"cpu_s", "REAL", "NOT NULL"}},
       "run_id",
       "",
       false,
       false},
  };
}

std::string percentileList(const std::string& prefix, const std::string& q, const std::string& unit) {
  std::string s;
  for (int p : summaryPercentiles) s += ", " + prefix + q + "_p" + std::to_string(p) + "_" + unit;
  return s + ", " + prefix + q + "_max_" + unit;
}

std::vector<View> makeViews() {
  return {
      {"design_figures",
       "SELECT s.case_id, c.slope, c.location, c.shape, c.diameter_ft, c.length_ft, c.thickness_ft, c.density_pcf,"
       " c.weight_lb, s.collector_x_ft, k.is_analysis, k.is_named, s.rocks, s.passes" +
           percentileList("s.", "speed", "fps") + percentileList("s.", "height", "ft") +
           percentileList("s.", "energy", "ftlb") +
           " FROM collector_summary s JOIN cases c ON c.case_id = s.case_id"
           " LEFT JOIN collectors k ON k.case_id = s.case_id AND k.collector_x_ft = s.collector_x_ft"},
      {"retention_by_case",
       "SELECT r.case_id, c.slope, c.shape, c.diameter_ft, c.density_pcf, k.toe_x_ft, k.reaching_toe,"
       " r.distance_ft, r.retained_pct FROM retention r JOIN cases c ON c.case_id = r.case_id"
       " JOIN catchment k ON k.case_id = r.case_id"},
      // One row per section and rock (and fence, when it has fences): the figures a design signs off.
      {"design_summary",
       "SELECT c.case_id, c.slope, c.location, c.shape, c.diameter_ft, c.length_ft, c.thickness_ft,"
       " c.density_pcf, c.weight_lb, k.rocks, k.reaching_toe,"
       " 100.0 * k.reaching_toe / k.rocks AS reaching_toe_pct, k.toe_x_ft, k.ditch_edge_x_ft,"
       " k.retained_at_ditch_edge_pct, k.w95_ft, k.w99_ft, f.name AS fence, f.collector_x_ft AS fence_x_ft,"
       " f.passes AS fence_passes, f.speed_fps AS v95_fps, f.height_centre_ft AS h95_centre_ft,"
       " f.height_lowest_ft AS h95_lowest_ft, f.energy_p95_ftlb AS e95_ftlb, f.energy_p98_ftlb AS e98_ftlb,"
       " f.design_energy_kj, f.design_height_m, f.mel_class, f.sel_class, f.nominal_height_m"
       " FROM cases c LEFT JOIN catchment k ON k.case_id = c.case_id"
       " LEFT JOIN fence_design f ON f.case_id = c.case_id ORDER BY c.case_id, f.collector_x_ft"},
      {"runs_with_errors",
       "SELECT r.run_id, r.case_id, c.slope, c.shape, c.diameter_ft, r.run_index, r.seed, r.error_code,"
       " r.error_message, r.error_rock, r.rocks_released FROM runs r JOIN cases c ON c.case_id = r.case_id"
       " WHERE r.status = 'error'"},
  };
}

}  // namespace

std::string Table::columnList(std::string_view prefix) const {
  std::string s;
  for (const Column& c : columns) {
    if (!s.empty()) s += ", ";
    s += prefix;
    s += c.name;
  }
  return s;
}

std::string Table::insertSql() const {
  std::string marks = "?";
  for (size_t i = 1; i < columns.size(); ++i) marks += ", ?";
  return "INSERT INTO " + name + "(" + columnList() + ") VALUES(" + marks + ")";
}

bool Table::has(std::string_view column) const {
  for (const Column& c : columns)
    if (c.name == column) return true;
  return false;
}

const std::vector<Table>& tables() {
  static const std::vector<Table> all = makeTables();
  return all;
}

const Table& table(std::string_view name) {
  for (const Table& t : tables())
    if (t.name == name) return t;
  throw std::out_of_range("the study database has no table " + std::string(name));
}

const std::vector<View>& views() {
  static const std::vector<View> all = makeViews();
  return all;
}

std::string tableSql(const Table& t) {
  std::string sql = "CREATE TABLE " + t.name + "(";
  for (const Column& c : t.columns) {
    sql += c.name + " " + c.type;
    if (!c.constraint.empty()) sql += " " + c.constraint;
    sql += ", ";
  }
  if (t.keyed) {
    sql += "PRIMARY KEY(" + t.key + ")";
    if (!t.constraints.empty()) sql += ", " + t.constraints;
  } else if (!t.constraints.empty()) {
    sql += t.constraints;
  } else {
    sql.resize(sql.size() - 2);  // the last column's ", "
  }
  return sql + ") STRICT" + (t.withoutRowid && t.keyed ? ", WITHOUT ROWID" : "") + ";\n";
}

std::string runRowsSql() {
  std::string sql;
  for (const Table& t : tables())
    if (!t.keyed) sql += tableSql(t);
  return sql;
}

std::string runRowsJoin(const std::string& table, const std::string& run, const std::string& rows) {
  return "runs " + run + " JOIN " + table + " " + rows + " ON " + rows + ".rowid BETWEEN " + run + "." + table +
         "_rowid AND " + run + "." + table + "_rowid + " + run + "." + table + "_rows - 1";
}

std::string createSql() {
  std::string sql;
  for (const Table& t : tables()) sql += tableSql(t);
  sql += "CREATE INDEX runs_by_case ON runs(case_id, run_index);\n";
  for (const View& v : views()) sql += "CREATE VIEW " + v.name + " AS " + v.select + ";\n";
  sql += "PRAGMA user_version = " + std::to_string(schemaVersion) + ";\n";
  return sql;
}

std::vector<std::string> contentTables() {
  std::vector<std::string> names;
  for (const Table& t : tables())
    if (t.studyContent) names.push_back(t.name);
  return names;
}

}  // namespace rs::studydb
