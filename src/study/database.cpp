// The study database with SQLite's C interface: one transaction per run, many rows per insert.
#include "study/database.h"

#include "platform/output_file.h"
#include "studydb/upgrade.h"
#include "studydb/validate.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>

#include "platform/cp437.h"
#include "study/study_file.h"
#include "studydb/csv.h"
#include "studydb/xlsx.h"

namespace rs::study {

namespace fs = std::filesystem;
using studydb::Rows;
using studydb::Statement;
using studydb::Transaction;

namespace {

// The tables a case's summary fills, emptied before it is written again.
constexpr const char* summaryTables[] = {"collector_summary", "runout", "retention", "catchment", "fence_design"};

// A real as text that reads back to the same double.
std::string realText(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

studydb::PercentileMethod storedPercentiles(const std::map<std::string, std::string>& info) {
  const auto it = info.find("percentiles");
  if (it == info.end()) return studydb::PercentileMethod::NearestRank;
  if (const std::optional<studydb::PercentileMethod> m = studydb::percentileMethodNamed(it->second)) return *m;
  throw DatabaseError("the study's percentiles are \"" + it->second + "\", a method this version does not know");
}

namespace {

// The fence factors a study recorded (the defaults for what it did not).
FenceFactors storedFenceFactors(const std::map<std::string, std::string>& info) {
  FenceFactors f;
  auto real = [&](const char* key, double& v) {
    const auto it = info.find(key);
    if (it == info.end()) return;
    double parsed = 0;
    const auto r = std::from_chars(it->second.data(), it->second.data() + it->second.size(), parsed);
    if (r.ec == std::errc()) v = parsed;
  };
  if (const auto it = info.find("fence_percentile"); it != info.end()) {
    int64_t p = 0;
    const auto r = std::from_chars(it->second.data(), it->second.data() + it->second.size(), p);
    if (r.ec == std::errc()) f.percentile = p;
  }
  real("fence_gamma_tr", f.gammaTr);
  real("fence_gamma_dp", f.gammaDp);
  real("fence_gamma_vol", f.gammaVol);
  real("fence_gamma_gamma", f.gammaGamma);
  real("fence_free_border_m", f.freeBorderM);
  real("fence_gamma_e_mel", f.gammaEMel);
  real("fence_gamma_e_sel", f.gammaESel);
  return f;
}

// Inserts rows into one table, many rows per statement (one statement step per row is most of the cost of a
// row), with statements prepared once per connection.
class BulkInsert {
 public:
  // 64 rows of up to 11 values (704 parameters): below the 999 parameters even an old SQLite allows
  static constexpr size_t perStatement = 64;

  BulkInsert(studydb::Database& db, const studydb::Table& table)
      : columns_(static_cast<int>(table.columns.size())),
        many_(db, sql(table, perStatement)),
        one_(db, sql(table, 1)) {}

  // `bind(q, first, row)` binds one row's values, in the table's column order, from parameter `first`.
  template <class Row, class Bind>
  void insert(const std::vector<Row>& rows, Bind bind) {
    size_t i = 0;
    for (; i + perStatement <= rows.size(); i += perStatement) {
      for (size_t k = 0; k < perStatement; ++k) bind(many_, static_cast<int>(k) * columns_ + 1, rows[i + k]);
      many_.run();
    }
    for (; i < rows.size(); ++i) {
      bind(one_, 1, rows[i]);
      one_.run();
    }
  }

 private:
  static std::string sql(const studydb::Table& table, size_t n) {
    std::string one = "(?";
    for (size_t c = 1; c < table.columns.size(); ++c) one += ", ?";
    one += ")";
    std::string text = "INSERT INTO " + table.name + "(" + table.columnList() + ") VALUES" + one;
    for (size_t i = 1; i < n; ++i) text += ", " + one;
    return text;
  }
  const int columns_;
  Statement many_, one_;
};

// A run's scratch file attached as run_rows, read only.
class AttachedRows {
 public:
  AttachedRows(studydb::Database& db, const fs::path& file) : db_(db) {
    db.attachReadOnly(file, "run_rows", studydb::VersionCheck::none);
  }
  ~AttachedRows() { db_.detach("run_rows"); }
  AttachedRows(const AttachedRows&) = delete;
  AttachedRows& operator=(const AttachedRows&) = delete;

 private:
  studydb::Database& db_;
};

void bindPass(Statement& q, int c, int64_t runId, int64_t caseId, const PassRow& p) {
  q.bind(c, runId).bind(c + 1, caseId).bind(c + 2, p.rock).bind(c + 3, p.collectorX).bind(c + 4, p.speed);
  q.bind(c + 5, p.bounceHeight).bind(c + 6, p.spin).bind(c + 7, p.kineticEnergy);
  q.bind(c + 8, p.translationalEnergy).bind(c + 9, p.rotationalEnergy);
}

void bindPath(Statement& q, int c, int64_t runId, int64_t caseId, const PathPoint& p) {
  q.bind(c, runId).bind(c + 1, caseId).bind(c + 2, p.rock).bind(c + 3, p.seq).bind(c + 4, p.x).bind(c + 5, p.y);
}

}  // namespace

struct RunRowsFile::Open {
  Open(const fs::path& file, int64_t run, int64_t caseOf)
      : db(studydb::Database::createRunRows(file)),
        runId(run),
        caseId(caseOf),
        t(db),
        passes(db, studydb::table("passes")),
        paths(db, studydb::table("paths")) {}
  studydb::Database db;
  const int64_t runId, caseId;
  Transaction t;
  BulkInsert passes, paths;  // after the database, finalized before it closes
};

RunRowsFile::RunRowsFile(fs::path file, int64_t runId, int64_t caseId) : file_(std::move(file)) {
  const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw DatabaseError(file_.string() + ": cannot make the run's scratch file: " + std::strerror(errno));
  ::close(fd);
  try {
    open_ = std::make_unique<Open>(file_, runId, caseId);
  } catch (...) {
    ::unlink(file_.c_str());
    throw;
  }
}

RunRowsFile::~RunRowsFile() {
  open_.reset();
  ::unlink(file_.c_str());
}

void RunRowsFile::add(RunRecord& record) {
  if (!open_) throw DatabaseError(file_.string() + ": the run's scratch file is complete");
  Open& o = *open_;
  o.passes.insert(record.passes, [&](Statement& q, int c, const PassRow& p) { bindPass(q, c, o.runId, o.caseId, p); });
  o.paths.insert(record.paths, [&](Statement& q, int c, const PathPoint& p) { bindPath(q, c, o.runId, o.caseId, p); });
  record.passes.clear();
  record.paths.clear();
}

void RunRowsFile::finish() {
  if (!open_) return;
  open_->t.commit();
  open_.reset();
}

fs::path RunRowsFile::nameFor(const fs::path& db, int64_t runId) {
  return fs::path(db.string() + ".run-" + std::to_string(runId) + ".rows");
}

void RunRowsFile::removeLeftOver(const fs::path& db) {
  const fs::path folder = db.has_parent_path() ? db.parent_path() : fs::path(".");
  const std::string prefix = db.filename().string() + ".run-";
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() <= prefix.size() + 5 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 5, 5, ".rows") != 0)
      continue;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 5);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code rm;
    if (e.is_regular_file(rm)) fs::remove(e.path(), rm);
  }
}

StudyDatabase StudyDatabase::create(const fs::path& file) { return StudyDatabase(studydb::Database::create(file)); }

StudyDatabase StudyDatabase::open(const fs::path& file) {
  return StudyDatabase(studydb::Database::openReadWrite(file));
}

StudyDatabase StudyDatabase::openReadOnly(const fs::path& file) {
  return StudyDatabase(studydb::Database::openReadOnly(file));
}

StudyDatabase StudyDatabase::openForReading(const fs::path& file) {
  return StudyDatabase(studydb::openForReading(file));
}

void StudyDatabase::checkValues() const { studydb::checkValues(db_); }

void StudyDatabase::setStudyInfo(const std::map<std::string, std::string>& info) {
  Statement q(db_, "INSERT OR REPLACE INTO study(key, value) VALUES(?, ?)");
  for (const auto& [k, v] : info) q.bind(1, k).bind(2, v).run();
}

std::map<std::string, std::string> StudyDatabase::studyInfo() {
  std::map<std::string, std::string> info;
  Statement q(db_, "SELECT key, value FROM study");
  while (q.step()) info[q.text(0)] = q.text(1);
  return info;
}

void StudyDatabase::writeCases(const std::vector<CaseSetup>& cases) {
  Transaction t(db_);
  Statement c(db_, studydb::table("cases").insertSql());
  Statement k(db_, studydb::table("collectors").insertSql());
  Statement off(db_, studydb::table("collectors_off_slope").insertSql());
  Statement cell(db_, studydb::table("cells").insertSql());
  Statement drawn(db_, studydb::table("case_draws").insertSql());
  Statement section(db_, studydb::table("sections").insertSql());
  for (const CaseSetup& s : cases) {
    const Case& src = s.source;
    const RockChoice& r = src.rock;
    const int shape = r.shape;
    c.bind(1, src.caseId).bind(2, src.slope).bind(4, std::string(shapeName(shape)));
    c.bind(5, static_cast<double>(r.diameter.value()));
    if (shape == shapeCylinder) c.bind(6, static_cast<double>(r.cylinderLength));
    if (shape == shapeDisk) c.bind(7, static_cast<double>(r.thickness.value()));
    c.bind(8, static_cast<int>(r.density.value_or(Int16(165))));
    if (!s.slopeDigest.empty()) c.bind(17, s.slopeDigest);
    if (s.setupError) {
      c.bind(16, *s.setupError);
    } else {
      const Simulation& sim = s.sim;
      c.bind(3, cp437ToUtf8(sim.slope.location));
      const Ext weight = rockWeight(sim.rock);  // whole pounds; beyond 64 bits only for absurd rocks
      if (weight >= -9.2e18L && weight <= 9.2e18L)
        c.bind(9, static_cast<int64_t>(weight));
      else
        c.bind(9, static_cast<double>(weight));
      c.bind(10, static_cast<int>(sim.slope.analysisX));
      c.bind(11, static_cast<double>(sim.rock.radius.value()));
      c.bind(12, static_cast<double>(sim.rock.mass.value()));
      c.bind(13, static_cast<double>(sim.rock.inertia.value()));
      c.bind(14, static_cast<int>(sim.slope.cells[1].beginX));
      c.bind(15, static_cast<int>(sim.slope.cells[static_cast<size_t>(static_cast<int>(sim.slope.cellCount))].endX));
      c.bind(18, static_cast<int>(sim.slope.startYLow)).bind(19, static_cast<int>(sim.slope.startYHigh));
    }
    c.bind(20, src.design.toeX).bind(21, src.design.ditchEdgeX);
    c.run();
    for (const Collector& col : s.collectors) {
      k.bind(1, src.caseId)
          .bind(2, col.x)
          .bind(3, static_cast<double>(col.surfaceY))
          .bind(4, col.analysis ? 1 : 0)
          .bind(5, col.named ? 1 : 0);
      if (!col.name.empty()) k.bind(6, col.name);
      k.bind(7, std::string(collectorRoleName(col.role))).run();
    }
    for (const Collector& col : s.offSlope) {
      off.bind(1, src.caseId).bind(2, col.x);
      if (!col.name.empty()) off.bind(3, col.name);
      off.bind(4, std::string(collectorRoleName(col.role))).run();
    }
    for (const DrawnValue& d : src.draws)
      drawn.bind(1, src.caseId)
          .bind(2, d.name)
          .bind(3, d.dist.describe())
          .bindStatic(4, d.sample == Sample::Rock ? "rock" : "run")
          .run();
    if (s.design) {
      std::string notes;
      for (const std::string& n : s.designNotes) notes += (notes.empty() ? "" : "; ") + n;
      section.bind(1, src.caseId).bind(2, s.design->toeX).bind(3, s.design->ditchEdgeX);
      if (!notes.empty()) section.bind(4, notes);
      section.run();
    }
    if (s.setupError) continue;
    for (int i = 1; i <= static_cast<int>(s.sim.slope.cellCount); ++i) {
      const SlopeCell& e = s.sim.slope.cells[static_cast<size_t>(i)];
      cell.bind(1, src.caseId).bind(2, i);
      cell.bind(3, static_cast<double>(e.roughness.value()))
          .bind(4, static_cast<double>(e.tangentialCoeff.value()))
          .bind(5, static_cast<double>(e.normalCoeff.value()));
      cell.bind(6, static_cast<int>(e.beginX))
          .bind(7, static_cast<int>(e.beginY))
          .bind(8, static_cast<int>(e.endX))
          .bind(9, static_cast<int>(e.endY));
      cell.run();
    }
  }
  if (!cases.empty()) {
    const FenceFactors& f = cases.front().fence;
    setStudyInfo({{"fence_percentile", std::to_string(f.percentile)},
                  {"fence_gamma_tr", realText(f.gammaTr)},
                  {"fence_gamma_dp", realText(f.gammaDp)},
                  {"fence_gamma_vol", realText(f.gammaVol)},
                  {"fence_gamma_gamma", realText(f.gammaGamma)},
                  {"fence_free_border_m", realText(f.freeBorderM)},
                  {"fence_gamma_e_mel", realText(f.gammaEMel)},
                  {"fence_gamma_e_sel", realText(f.gammaESel)}});
  }
  t.commit();
}

void StudyDatabase::prepareForRuns() {
  // Measured on a study with a collector every foot: 0.87 of the time with synchronous=NORMAL. (A rollback
  // journal without sync was cheaper still, 0.73, but readers that open the database read-only while it is
  // written, as the viewer does, cannot work beside a rollback journal: the write-ahead log stays.)
  db_.exec("PRAGMA synchronous=OFF;");
  // A run's rows from its scratch file are copied as stored records only into a table whose foreign keys are
  // not checked on this connection; the writer makes every run's rows with their runs row, in one transaction.
  db_.exec("PRAGMA foreign_keys=OFF;");
  // 32 MiB of pages in memory rather than 2: a run's copy spills fewer pages to the log before its commit,
  // and the tables' last pages, which every run changes, are written once a commit rather than at each
  // spill (measured on 8 jobs: 0.94 of the wall time with a collector every foot, 0.91 on long slopes).
  db_.exec("PRAGMA cache_size=-32768;");
}

void StudyDatabase::writeRun(const RunRecord& run) {
  addRun(run);
  commitRuns();
}

void StudyDatabase::addRun(const RunRecord& run) {
  if (const auto* stored = dynamic_cast<const RunRowsFile*>(run.stored.get())) {
    // Its scratch file is attached for the copy outside any transaction (SQLite detaches none inside one):
    // the runs before are committed first, and the run is one transaction of its own.
    commitRuns();
    AttachedRows rows(db_, stored->file());
    Transaction t(db_);
    insertRun(run);
    t.commit();
    return;
  }
  if (!batch_) batch_ = std::make_unique<Transaction>(db_);
  // A run that fails half-way goes alone; those before it stay in the batch.
  db_.exec("SAVEPOINT run");
  try {
    insertRun(run);
  } catch (...) {
    db_.exec("ROLLBACK TO run");
    db_.exec("RELEASE run");
    throw;
  }
  db_.exec("RELEASE run");
  if (++batched_ >= maxBatchedRuns) commitRuns();
}

void StudyDatabase::commitRuns() {
  if (!batch_) return;
  batch_->commit();
  batch_.reset();
  batched_ = 0;
}

void StudyDatabase::writeRuns(const std::vector<RunRecord>& runs, const CaseSummary* summary) {
  for (const RunRecord& run : runs)
    if (run.stored) throw std::logic_error("writeRuns takes records that hold all their rows");
  commitRuns();
  Transaction t(db_);
  for (const RunRecord& run : runs) insertRun(run);
  if (summary) insertCaseSummary(*summary);
  t.commit();
}

// The statements of a run's rows, prepared once per connection.
struct StudyDatabase::Inserts {
  explicit Inserts(studydb::Database& db)
      : runs(db, studydb::table("runs").insertSql()),
        analysis(db, studydb::table("analysis").insertSql()),
        timings(db, studydb::table("timings").insertSql()),
        passes(db, studydb::table("passes")),
        stops(db, studydb::table("stops")),
        paths(db, studydb::table("paths")),
        draws(db, studydb::table("draws")),
        profile(db, studydb::table("profile")),
        lastPass(db, "SELECT coalesce(max(rowid), 0) FROM main.passes"),
        lastPath(db, "SELECT coalesce(max(rowid), 0) FROM main.paths"),
        locate(db,
               "UPDATE runs SET passes_rowid = ?, passes_rows = ?, paths_rowid = ?, paths_rows = ? WHERE run_id = ?") {}
  Statement runs, analysis, timings;
  BulkInsert passes, stops, paths, draws, profile;
  Statement lastPass, lastPath, locate;  // the last rowid of passes and of paths; where a run's rows lie
};

StudyDatabase::StudyDatabase(studydb::Database db) : db_(std::move(db)) {}
StudyDatabase::~StudyDatabase() = default;
// The statements stay with the connection they were prepared on: they are finalized here, while it is open,
// and the moved-to database prepares its own when it first writes a run.
// Runs not committed yet are rolled back, as when the program ends without committing them.
StudyDatabase::StudyDatabase(StudyDatabase&& o) noexcept
    : db_((o.batch_.reset(), o.inserts_.reset(), std::move(o.db_))) {}
StudyDatabase& StudyDatabase::operator=(StudyDatabase&& o) noexcept {
  if (this != &o) {
    batch_.reset();
    o.batch_.reset();
    inserts_.reset();
    o.inserts_.reset();
    db_ = std::move(o.db_);
  }
  return *this;
}

void StudyDatabase::insertRun(const RunRecord& run) {
  if (!inserts_) inserts_ = std::make_unique<Inserts>(db_);
  Inserts& ins = *inserts_;
  const int64_t id = run.task.runId;
  const int64_t caseId = run.caseId;
  {
    Statement& q = ins.runs;
    q.reset();  // nothing left bound by a run that failed
    q.bind(1, run.task.runId)
        .bind(2, run.caseId)
        .bind(3, run.task.runIndex)
        .bind(4, static_cast<int64_t>(run.task.seed));
    q.bind(5, run.rocks).bind(6, std::string(run.error ? "error" : "done"));
    if (run.error) q.bind(7, run.errorCode).bind(8, run.errorMessage);
    q.bind(9, run.errorRock).bind(10, run.rocksReleased).bind(11, run.analysisBelowSurface);
    q.bindNull(12).bind(13, int64_t{0}).bindNull(14).bind(15, int64_t{0});  // where its rows lie: below
    q.run();
  }
  // The run's passes and paths one after the other at the tables' ends: those in its scratch file first,
  // copied whole (a copy of the stored records, several times the speed of inserting them), then those its
  // record holds.
  // (attached as run_rows by writeRun, outside the transaction)
  auto* stored = dynamic_cast<const RunRowsFile*>(run.stored.get());
  struct Range {
    std::optional<int64_t> first;
    int64_t rows = 0;
  };
  auto lastRowid = [&](const std::string& table) {
    Statement& q = table == "passes" ? ins.lastPass : ins.lastPath;
    q.reset();
    q.step();
    const int64_t last = q.integer(0);
    q.reset();
    return last;
  };
  auto append = [&](const std::string& table, auto insertHeld) {
    const int64_t before = lastRowid(table);
    int64_t n = 0;
    if (stored) {
      db_.exec("INSERT INTO main." + table + " SELECT * FROM run_rows." + table);
      n += sqlite3_changes64(db_.handle());
    }
    n += insertHeld();
    if (lastRowid(table) != before + n)
      throw DatabaseError(db_.file() + ": the rows of run " + std::to_string(id) + " in " + table +
                          " did not take the rowids after the last");
    Range r;
    r.rows = n;
    if (n > 0) r.first = before + 1;
    return r;
  };
  const Range passes = append("passes", [&] {
    ins.passes.insert(run.passes, [&](Statement& q, int c, const PassRow& p) { bindPass(q, c, id, caseId, p); });
    return static_cast<int64_t>(run.passes.size());
  });
  const Range paths = append("paths", [&] {
    ins.paths.insert(run.paths, [&](Statement& q, int c, const PathPoint& p) { bindPath(q, c, id, caseId, p); });
    return static_cast<int64_t>(run.paths.size());
  });
  ins.locate.reset();
  ins.locate.bind(1, passes.first).bind(2, passes.rows).bind(3, paths.first).bind(4, paths.rows).bind(5, id).run();
  if (run.analysis || run.captureError) {
    Statement& q = ins.analysis;
    q.reset();
    q.bind(1, run.task.runId);
    if (const auto& a = run.analysis) {
      q.bind(2, a->passCount).bind(3, a->speedMax).bind(4, a->speedMin).bind(5, a->averageSpeed);
      q.bind(6, a->speedDeviation).bind(7, a->heightMax).bind(8, a->averageHeight).bind(9, a->kineticEnergyMax);
      q.bind(11, a->spinAtSpeedMax);
    }
    q.bind(10, run.captureError);
    q.run();
  }
  ins.stops.insert(run.stops, [&](Statement& q, int c, const StopRow& e) {
    q.bind(c, id).bind(c + 1, caseId).bind(c + 2, e.rock).bindStatic(c + 3, e.left ? "left" : "stopped");
    q.bind(c + 4, e.x).bind(c + 5, e.firstImpactX);
  });
  ins.profile.insert(run.profile, [&](Statement& q, int c, const ProfileColumn& p) {
    q.bind(c, id).bind(c + 1, caseId).bind(c + 2, p.column).bind(c + 3, p.xFrom).bind(c + 4, p.xTo);
    q.bind(c + 5, p.heightMax).bind(c + 6, p.speedMax).bind(c + 7, p.energyMax);
  });
  if (!run.draws.empty()) {
    // One row per rock (rock 0: the run's own draws) and one per rock and varied cell.
    using T = DrawnValue::Target;
    struct RockDraws {
      int64_t rock = 0;
      std::array<std::optional<double>, 8> v;  // the seed, then the values by target
    };
    int64_t lastRock = 0;
    for (const DrawRow& d : run.draws) lastRock = std::max(lastRock, d.rock);
    std::vector<RockDraws> rocks(static_cast<size_t>(lastRock) + 1);
    std::vector<bool> drawn(rocks.size(), false);
    std::map<std::pair<int64_t, int>, std::array<std::optional<double>, 3>> cells;
    for (const DrawRow& d : run.draws) {
      const auto r = static_cast<size_t>(d.rock);
      if (d.seed) {
        rocks[r].v[0] = d.value;
        drawn[r] = true;
        continue;
      }
      switch (d.target) {
        case T::Roughness: cells[{d.rock, d.cell}][0] = d.value; break;
        case T::Tangential: cells[{d.rock, d.cell}][1] = d.value; break;
        case T::Normal: cells[{d.rock, d.cell}][2] = d.value; break;
        default: rocks[r].v[1 + static_cast<size_t>(d.target)] = d.value; drawn[r] = true;
      }
    }
    // In key order, as the other rows: the rocks that drew something.
    size_t kept = 0;
    for (size_t r = 0; r < rocks.size(); ++r)
      if (drawn[r]) {
        rocks[kept] = rocks[r];
        rocks[kept++].rock = static_cast<int64_t>(r);
      }
    rocks.resize(kept);
    ins.draws.insert(rocks, [&](Statement& q, int c, const RockDraws& row) {
      q.bind(c, id).bind(c + 1, caseId).bind(c + 2, row.rock);
      for (int k = 0; k < 8; ++k) {
        const bool whole = k == 0 || k == 1 + static_cast<int>(T::Length) || k == 1 + static_cast<int>(T::Density);
        const std::optional<double>& v = row.v[static_cast<size_t>(k)];
        if (!v)
          q.bindNull(c + 3 + k);
        else if (whole)
          q.bind(c + 3 + k, static_cast<int64_t>(*v));
        else
          q.bind(c + 3 + k, *v);
      }
    });
    Statement c(db_, studydb::table("cell_draws").insertSql());
    for (const auto& [key, v] : cells) {
      c.bind(1, id).bind(2, caseId).bind(3, key.first).bind(4, key.second);
      for (int k = 0; k < 3; ++k) c.bind(5 + k, v[static_cast<size_t>(k)]);
      c.run();
    }
  }
  ins.timings.bind(1, run.task.runId).bind(2, run.cpuSeconds).run();
}

std::set<int64_t> StudyDatabase::recordedRuns() {
  std::set<int64_t> ids;
  Statement q(db_, "SELECT run_id FROM runs");
  while (q.step()) ids.insert(q.integer(0));
  return ids;
}

void StudyDatabase::writeCaseSummary(const CaseSummary& summary) {
  if (batch_) {
    insertCaseSummary(summary);  // with the runs that complete the case
    return;
  }
  Transaction t(db_);
  insertCaseSummary(summary);
  t.commit();
}

void StudyDatabase::insertCaseSummary(const CaseSummary& summary) {
  for (const char* table : summaryTables)
    Statement(db_, std::string("DELETE FROM ") + table + " WHERE case_id = ?").bind(1, summary.caseId).run();
  insertDesign(summary.caseId, summary.design);
  Statement insertQ(db_, studydb::table("collector_summary").insertSql());
  for (const CollectorSummary& row : summary.collectors) {
    insertQ.bind(1, summary.caseId).bind(2, row.x).bind(3, row.rocks).bind(4, row.passes);
    int col = 5;
    for (const auto* figures : {&row.speed, &row.height, &row.energy})
      for (const std::optional<double>& f : *figures) insertQ.bind(col++, f);
    insertQ.run();
  }
  Statement runoutQ(db_, studydb::table("runout").insertSql());
  for (const RunoutRow& r : summary.runout) runoutQ.bind(1, summary.caseId).bind(2, r.x).bind(3, r.fraction).run();
}

// retention, catchment and fence_design of one case.
void StudyDatabase::insertDesign(int64_t caseId, const DesignSummary& design) {
  if (const auto& f = design.retention) {
    Statement curve(db_, studydb::table("retention").insertSql());
    for (const auto& [d, pct] : f->curve) curve.bind(1, caseId).bind(2, d).bind(3, pct).run();
    Statement k(db_, studydb::table("catchment").insertSql());
    k.bind(1, caseId).bind(2, f->toeX).bind(3, f->ditchEdgeX).bind(4, f->released).bind(5, f->reachingToe);
    k.bind(6, f->leftSlope).bind(7, f->retainedAtDitchEdgePct);
    for (size_t i = 0; i < f->widths.size(); ++i) k.bind(8 + static_cast<int>(i), f->widths[i]);
    k.bind(12, f->impactP50).bind(13, f->impactP90).bind(14, f->impactMax).run();
  }
  Statement q(db_, studydb::table("fence_design").insertSql());
  const FenceFactors& k = design.factors;
  for (const NamedFenceDesign& n : design.fences) {
    const FenceDesign& d = n.design;
    q.bind(1, caseId).bind(2, d.collectorX);
    if (!n.name.empty()) q.bind(3, n.name);
    q.bind(4, d.passes).bind(5, d.percentile).bind(6, d.speedFps).bind(7, d.heightLowestFt);
    q.bind(8, d.heightCentreFt).bind(9, d.energyP95Ftlb).bind(10, d.energyP98Ftlb);
    q.bind(11, d.translationalP95Ftlb).bind(12, d.rotationalP95Ftlb);
    q.bind(13, k.gammaTr).bind(14, k.gammaDp).bind(15, k.gammaVol).bind(16, k.gammaGamma);
    q.bind(17, d.massKg).bind(18, d.designSpeedMs).bind(19, d.designMassKg).bind(20, d.designEnergyKJ);
    q.bind(21, d.freeBorderM).bind(22, d.designHeightM).bind(23, k.gammaEMel).bind(24, d.requiredMelKJ);
    q.bind(25, *d.melClass).bind(26, k.gammaESel).bind(27, d.requiredSelKJ).bind(28, *d.selClass);
    q.bind(29, d.nominalHeightM).run();
  }
}

void StudyDatabase::writeSummaries(int64_t runsPerCase, ValueBudget* budget) {
  Transaction t(db_);
  std::set<int64_t> complete;
  {
    Statement q(db_, "SELECT case_id FROM runs GROUP BY case_id HAVING count(*) = ? ORDER BY case_id");
    q.bind(1, runsPerCase);
    while (q.step()) complete.insert(q.integer(0));
  }
  // The summaries of cases that are not complete go (a resumed or merged study may have had them before);
  // those of complete cases stay.
  std::set<int64_t> summarized;
  {
    Statement cases(db_,
                    "SELECT case_id, EXISTS(SELECT 1 FROM collector_summary s WHERE s.case_id = c.case_id)"
                    " OR EXISTS(SELECT 1 FROM runout r WHERE r.case_id = c.case_id) FROM cases c");
    std::vector<int64_t> drop;
    while (cases.step()) {
      const int64_t id = cases.integer(0);
      if (!complete.count(id))
        drop.push_back(id);
      else if (cases.integer(1) != 0)
        summarized.insert(id);
    }
    cases.reset();
    for (int64_t id : drop)
      for (const char* table : summaryTables)
        Statement(db_, std::string("DELETE FROM ") + table + " WHERE case_id = ?").bind(1, id).run();
  }
  Statement rocksQ(db_, "SELECT sum(rocks_released) FROM runs WHERE case_id = ?");
  Statement collectorsQ(db_, "SELECT collector_x_ft FROM collectors WHERE case_id = ?");
  Statement passesQ(db_, "SELECT p.collector_x_ft, p.speed_fps, p.bounce_height_ft, p.kinetic_energy_ftlb FROM " +
                             studydb::runRowsJoin("passes") + " WHERE r.case_id = ?");
  Statement rangeQ(db_,
                   "SELECT first_x_ft, last_x_ft, toe_x_ft, ditch_edge_x_ft, radius_ft, mass_slug FROM cases"
                   " WHERE case_id = ?");
  Statement stopsQ(db_, "SELECT outcome, x_ft, first_impact_x_ft FROM stops WHERE case_id = ?");
  Statement fencesQ(db_, "SELECT collector_x_ft, name FROM collectors WHERE case_id = ? AND role = 'fence'");
  Statement fencePassesQ(db_,
                         "SELECT p.rock, p.collector_x_ft, p.speed_fps, p.bounce_height_ft, p.spin_rad_s,"
                         " p.kinetic_energy_ftlb, p.translational_energy_ftlb, p.rotational_energy_ftlb FROM " +
                             studydb::runRowsJoin("passes") +
                             " JOIN collectors k ON k.case_id = r.case_id AND k.collector_x_ft = p.collector_x_ft"
                             " WHERE r.case_id = ? AND k.role = 'fence'");
  const std::map<std::string, std::string> info = studyInfo();
  const FenceFactors factors = storedFenceFactors(info);
  const studydb::PercentileMethod percentiles = storedPercentiles(info);
  for (int64_t caseId : complete) {
    if (summarized.count(caseId)) continue;
    std::vector<double> xs;
    collectorsQ.bind(1, caseId);
    while (collectorsQ.step()) xs.push_back(collectorsQ.real(0));
    collectorsQ.reset();
    std::optional<int64_t> firstX, lastX;
    std::optional<double> toeX, edgeX;
    double radius = 0, mass = 0;
    rangeQ.bind(1, caseId);
    if (rangeQ.step()) {
      if (!rangeQ.isNull(0) && !rangeQ.isNull(1)) {
        firstX = rangeQ.integer(0);
        lastX = rangeQ.integer(1);
      }
      if (!rangeQ.isNull(2)) toeX = rangeQ.real(2);
      if (!rangeQ.isNull(3)) edgeX = rangeQ.real(3);
      if (!rangeQ.isNull(4)) radius = rangeQ.real(4);
      if (!rangeQ.isNull(5)) mass = rangeQ.real(5);
    }
    rangeQ.reset();
    CaseValues values(caseId, std::move(xs), firstX, lastX, budget);
    values.usePercentiles(percentiles);
    std::map<double, std::string> fences;
    fencesQ.bind(1, caseId);
    while (fencesQ.step()) fences[fencesQ.real(0)] = fencesQ.isNull(1) ? std::string() : fencesQ.text(1);
    fencesQ.reset();
    DesignValues& design = values.design();
    design =
        DesignValues(toeX, edgeX, lastX ? static_cast<double>(*lastX) : 0, std::move(fences), radius, mass, factors);
    fencePassesQ.bind(1, caseId);
    while (fencePassesQ.step()) {
      PassRow p;
      p.rock = fencePassesQ.integer(0);
      p.collectorX = fencePassesQ.real(1);
      p.speed = fencePassesQ.real(2);
      p.bounceHeight = fencePassesQ.real(3);
      p.spin = fencePassesQ.real(4);
      p.kineticEnergy = fencePassesQ.real(5);
      p.translationalEnergy = fencePassesQ.real(6);
      p.rotationalEnergy = fencePassesQ.real(7);
      design.addCrossing(p);
    }
    fencePassesQ.reset();
    rocksQ.bind(1, caseId);
    rocksQ.step();
    values.addRocks(rocksQ.integer(0));
    rocksQ.reset();
    passesQ.bind(1, caseId);
    while (passesQ.step()) values.addPass(passesQ.real(0), passesQ.real(1), passesQ.real(2), passesQ.real(3));
    passesQ.reset();
    stopsQ.bind(1, caseId);
    while (stopsQ.step()) {
      const bool left = stopsQ.text(0) == "left";
      values.addStop(left, stopsQ.real(1));
      RockOutcome o{left, stopsQ.real(1), std::nullopt};
      if (!stopsQ.isNull(2)) o.firstImpactX = stopsQ.real(2);
      design.addOutcome(o);
    }
    stopsQ.reset();
    insertCaseSummary(values.summarize());
  }
  t.commit();
}

namespace {

// Another study database attached read only as "src" for the length of a scope.
class Attached {
 public:
  Attached(studydb::Database& db, const fs::path& file) : db_(db) { db.attachReadOnly(file, "src"); }
  ~Attached() { db_.detach("src"); }
  Attached(const Attached&) = delete;
  Attached& operator=(const Attached&) = delete;

 private:
  studydb::Database& db_;
};

}  // namespace

void StudyDatabase::copyCasesFrom(const fs::path& other) {
  Attached src(db_, other);
  Transaction t(db_);
  for (const studydb::Table& table : studydb::tables())
    if (table.rows == Rows::Case)
      db_.exec("INSERT INTO main." + table.name + "(" + table.columnList() + ") SELECT " + table.columnList() +
               " FROM src." + table.name);
  t.commit();
}

void StudyDatabase::mergeRunsFrom(const fs::path& other, const std::string& label) {
  Attached src(db_, other);
  for (const studydb::Table& table : studydb::tables()) {
    if (table.rows != Rows::Case) continue;
    const std::string& t = table.name;
    const std::string cols = table.columnList();
    Statement q(db_, "SELECT count(*) FROM (SELECT " + cols + " FROM main." + t + " EXCEPT SELECT " + cols +
                         " FROM src." + t + ") UNION ALL SELECT count(*) FROM (SELECT " + cols + " FROM src." + t +
                         " EXCEPT SELECT " + cols + " FROM main." + t + ")");
    int64_t differ = 0;
    while (q.step()) differ += q.integer(0);
    if (differ != 0)
      throw DatabaseError(label + ": its " + t + " differ from those of the other databases (another study?)");
  }
  {
    Statement q(db_, "SELECT min(run_id) FROM src.runs WHERE run_id IN (SELECT run_id FROM main.runs)");
    q.step();
    if (!q.isNull(0))
      throw DatabaseError(label + ": run " + std::to_string(q.integer(0)) + " is in another of the databases too");
  }
  Transaction t(db_);
  for (const studydb::Table& table : studydb::tables())
    if (table.rows == Rows::Run && table.keyed)
      db_.exec("INSERT INTO main." + table.name + "(" + table.columnList() + ") SELECT " + table.columnList() +
               " FROM src." + table.name);
  // The summaries of the cases whose runs were all in that database (all of them when it recorded summaries
  // only): the same as they would be made again, and the only ones there are without the crossings.
  for (const studydb::Table& table : studydb::tables())
    if (table.rows == Rows::Summary)
      db_.exec("INSERT OR IGNORE INTO main." + table.name + "(" + table.columnList() + ") SELECT " +
               table.columnList() + " FROM src." + table.name);
  t.commit();
}

void StudyDatabase::mergeRunRowsFrom(const std::vector<fs::path>& others) {
  // Where each run's rows lie in the database that holds it.
  struct Located {
    int64_t runId = 0;
    size_t from = 0;  // index in `others`
    std::optional<int64_t> first[2];
    int64_t rows[2] = {0, 0};
  };
  const char* tablesOf[2] = {"passes", "paths"};
  std::vector<Located> runs;
  for (size_t i = 0; i < others.size(); ++i) {
    const studydb::Database in = studydb::Database::openReadOnly(others[i]);
    Statement q(in, "SELECT run_id, passes_rowid, passes_rows, paths_rowid, paths_rows FROM runs");
    while (q.step()) {
      Located l;
      l.runId = q.integer(0);
      l.from = i;
      for (int k = 0; k < 2; ++k) {
        l.first[k] = q.optInteger(1 + 2 * k);
        l.rows[k] = q.integer(2 + 2 * k);
      }
      runs.push_back(l);
    }
  }
  std::sort(runs.begin(), runs.end(), [](const Located& a, const Located& b) { return a.runId < b.runId; });
  // In the order of the runs, as one study writes them; each database attached while its runs come in turn.
  std::unique_ptr<Attached> src;
  std::unique_ptr<Transaction> t;
  size_t current = others.size();
  for (const Located& l : runs) {
    if (l.from != current) {
      if (t) t->commit();
      t.reset();
      src.reset();
      src = std::make_unique<Attached>(db_, others[l.from]);
      t = std::make_unique<Transaction>(db_);
      current = l.from;
    }
    std::optional<int64_t> first[2];
    for (int k = 0; k < 2; ++k) {
      if (!l.first[k] || l.rows[k] == 0) continue;
      const std::string table = tablesOf[k];
      Statement last(db_, "SELECT coalesce(max(rowid), 0) FROM main." + table);
      last.step();
      const int64_t before = last.integer(0);
      Statement copy(db_, "INSERT INTO main." + table + " SELECT * FROM src." + table + " WHERE rowid BETWEEN ? AND ?");
      copy.bind(1, *l.first[k]).bind(2, *l.first[k] + l.rows[k] - 1).run();
      if (sqlite3_changes64(db_.handle()) != l.rows[k])
        throw DatabaseError(others[l.from].string() + ": the rows of run " + std::to_string(l.runId) + " in " + table +
                            " are not where its runs row says");
      first[k] = before + 1;
    }
    Statement(db_, "UPDATE runs SET passes_rowid = ?, paths_rowid = ? WHERE run_id = ?")
        .bind(1, first[0])
        .bind(2, first[1])
        .bind(3, l.runId)
        .run();
  }
  if (t) t->commit();
}

void StudyDatabase::exportCsv(const fs::path& dir, bool byteOrderMark) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir)) throw DatabaseError(dir.string() + ": cannot make the folder");
  // Every table to its temporary file first; the files take their names only when all are complete, so that
  // a failed export leaves the folder as it was.
  std::vector<std::unique_ptr<OutputFile>> files;
  try {
    for (const studydb::Table& table : studydb::tables()) {
      files.push_back(std::make_unique<OutputFile>((dir / (table.name + ".csv")).string()));
      if (byteOrderMark) files.back()->stream() << "\xEF\xBB\xBF";
      studydb::writeCsv(db_, table.name, files.back()->stream());
      files.back()->finish();
    }
    // The design summary, the one view a study's reader most often wants as a sheet.
    files.push_back(std::make_unique<OutputFile>((dir / "design_summary.csv").string()));
    studydb::writeCsv(db_, "design_summary", files.back()->stream());
    files.back()->finish();
    for (const auto& out : files) out->commit();
  } catch (const FileError& e) {
    throw DatabaseError(e.what());
  }
}

void StudyDatabase::exportXlsx(const fs::path& file, int64_t rowsPerSheet) {
  try {
    OutputFile out(file.string());
    // The writer writes the file by its name, and its scratch files beside it rather than in /tmp, which may
    // be smaller than the folder asked for.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    studydb::writeXlsx(db_, out.temporaryPath(), folder.string(), rowsPerSheet);
    out.commit();
  } catch (const FileError& e) {
    throw DatabaseError(e.what());
  } catch (const studydb::XlsxError& e) {
    throw DatabaseError(file.string() + ": " + e.what());
  }
}

}  // namespace rs::study
