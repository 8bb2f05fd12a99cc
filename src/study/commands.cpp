#include "study/commands.h"

#include <malloc.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/model.h"
#include "engine/slope_extent.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/number_form.h"
#include "platform/output_file.h"
#include "platform/version.h"
#include "study/calibrate.h"
#include "study/case_run.h"
#include "study/database.h"
#include "study/progress.h"
#include "study/scheduler.h"
#include "study/section_file.h"
#include "study/summary.h"
#include "studydb/database.h"
#include "studydb/schema.h"
#include "studydb/upgrade.h"

namespace rs::study {

namespace fs = std::filesystem;

std::string programVersion() { return "rocksim_study " + std::string(versionText()); }

bool parseShard(const std::string& text, Shard& shard) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  int64_t k = 0, n = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  auto r1 = std::from_chars(b, b + slash, k);
  auto r2 = std::from_chars(b + slash + 1, e, n);
  if (r1.ec != std::errc() || r1.ptr != b + slash || r2.ec != std::errc() || r2.ptr != e) return false;
  if (n < 1 || k < 1 || k > n) return false;
  shard = Shard{k, n};
  return true;
}

namespace {

std::string shardText(Shard s) { return std::to_string(s.k) + "/" + std::to_string(s.n); }

// What a case is, in one line: slope, rock, dimensions.
std::string caseName(const Case& c) {
  const int shape = c.rock.shape;
  std::string s = c.slope + ", " + shapeName(shape) + " " + numberText(c.rock.diameter).substr(1) + " ft";
  if (shape == shapeDisk) s += " x " + numberText(c.rock.thickness).substr(1) + " ft";
  if (shape == shapeCylinder) s += " x " + std::to_string(c.rock.cylinderLength) + " ft";
  return s + ", " + std::to_string(static_cast<int>(c.rock.density.value_or(Int16(165)))) + " lb/ft3";
}

// A value's exact hexadecimal form, the same in every locale.
std::string hexText(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::hex);
  return std::string(buf, r.ptr);
}

// Everything that decides a study's cases, so that --resume can tell whether they are still the same.
std::string casesFingerprint(const std::vector<CaseSetup>& setups) {
  std::string s;
  char buf[64];
  for (const CaseSetup& c : setups) {
    const RockChoice& r = c.source.rock;
    s += c.source.slope + "|" + c.slopeDigest + "|" + std::to_string(static_cast<int>(r.shape));
    s += "|" + hexText(r.diameter.value()) + "|" + hexText(r.thickness.value()) + "|" +
         std::to_string(r.cylinderLength) + "|" + std::to_string(static_cast<int>(r.density.value_or(Int16(165)))) +
         "|";
    if (!c.source.draws.empty()) s += "draws " + c.source.spreadText() + "|";
    for (const Collector& k : c.collectors) s += hexText(k.x) + ",";
    s += "\n";
  }
  uint64_t h = 14695981039346656037ull;
  for (unsigned char ch : s) {
    h ^= ch;
    h *= 1099511628211ull;
  }
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// The bytes of crossing values that the open cases may hold in memory; the rest wait in a scratch file.
constexpr int64_t valueBudget = int64_t{32} << 20;

// The cases whose runs are all made in this invocation, and their values while they are open: filled on the
// workers (each case under its own lock), a case's summary made by the worker that adds its last run.
class OpenCases {
 public:
  OpenCases(const std::vector<CaseSetup>& setups, const std::map<int64_t, int64_t>& perCase, int64_t runs,
            ValueBudget& budget, studydb::PercentileMethod percentiles)
      : setups_(setups), budget_(budget), percentiles_(percentiles) {
    for (const auto& [id, n] : perCase)
      if (n == runs) whole_.insert(id);
    runs_ = runs;
  }

  // The crossings a run still going on has gathered (whole rocks): taken before the rest of its record.
  void addPiece(const RunRecord& rec) {
    if (!whole_.count(rec.caseId)) return;
    Open& o = opened(rec.caseId);
    std::lock_guard caseLock(o.m);
    o.values->addPasses(rec.passes);
  }

  // A finished run's values (those not taken in pieces); the case's summary once its last run is in.
  void add(const RunRecord& rec) {
    if (!whole_.count(rec.caseId)) return;
    Open* o = &opened(rec.caseId);
    std::unique_lock caseLock(o->m);
    o->values->add(rec);
    if (--o->toCome > 0) return;
    CaseSummary summary = o->values->summarize();
    o->values.reset();
    caseLock.unlock();
    std::lock_guard lock(m_);
    done_.emplace(rec.caseId, std::move(summary));
    open_.erase(rec.caseId);
  }

  // The summary of a case whose runs have all been added (none for a case not made whole here).
  std::optional<CaseSummary> take(int64_t caseId) {
    std::lock_guard lock(m_);
    auto it = done_.find(caseId);
    if (it == done_.end()) return std::nullopt;
    CaseSummary s = std::move(it->second);
    done_.erase(it);
    return s;
  }

 private:
  struct Open {
    std::mutex m;
    std::unique_ptr<CaseValues> values;
    int64_t toCome = 0;
  };

  Open& opened(int64_t caseId) {
    std::lock_guard lock(m_);
    std::unique_ptr<Open>& slot = open_[caseId];
    if (!slot) {
      slot = std::make_unique<Open>();
      slot->values = std::make_unique<CaseValues>(setups_[static_cast<size_t>(caseId - 1)], &budget_);
      slot->values->usePercentiles(percentiles_);
      slot->toCome = runs_;
    }
    return *slot;
  }
  const std::vector<CaseSetup>& setups_;
  ValueBudget& budget_;
  const studydb::PercentileMethod percentiles_;
  std::set<int64_t> whole_;
  int64_t runs_ = 0;
  std::mutex m_;
  std::map<int64_t, std::unique_ptr<Open>> open_;
  std::map<int64_t, CaseSummary> done_;
};

// The time now, UTC, ISO 8601 to the second: "2027-01-02T15:04:05Z".
std::string utcNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// A single's shortest exact decimal form.
std::string singleText(Single v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v.value());
  return std::string(buf, r.ptr);
}

// The study file's collectors that lie off a slope, and design positions (a toe, a ditch edge) there: a
// warning on `err` for each slope and x, once. A design collector is named with its role and name: a fence
// off the slope has no design values.
void warnOffSlope(const std::vector<CaseSetup>& setups, std::ostream& err) {
  std::set<std::pair<std::string, std::string>> told;
  for (const CaseSetup& s : setups) {
    if (s.setupError) continue;
    const SlopeExtent extent = slopeExtent(s.sim.slope);
    auto warn = [&](const std::string& what, double x, const char* consequence) {
      const std::string line = what + " at " + offSlopeText(x, extent) + ": " + consequence;
      if (told.emplace(s.source.slope, line).second)
        err << "rocksim_study: warning: " << s.source.slope << ": " << line << "\n";
    };
    for (const Collector& c : s.offSlope) {
      std::string what = "collector";
      if (c.role != CollectorRole::Plain) what = std::string(collectorRoleName(c.role)) + " collector";
      if (!c.name.empty()) what += " \"" + c.name + "\"";
      warn(what, c.x, c.role == CollectorRole::Fence ? "not measured there, no fence design" : "not measured there");
    }
    if (s.source.design.toeX && !extent.contains(*s.source.design.toeX))
      warn("toe", *s.source.design.toeX, "the ditch design takes it as given");
    if (s.source.design.ditchEdgeX && !extent.contains(*s.source.design.ditchEdgeX))
      warn("ditch edge", *s.source.design.ditchEdgeX, "the ditch design takes it as given");
  }
}

// The journals SQLite keeps beside a database: what is left of them when a database is made or replaced (by a
// program killed on the way) would be read into the new one. Regular files only.
void removeJournals(const fs::path& db) {
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const std::string name = db.string() + suffix;
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(name, ec))) fs::remove(name, ec);
  }
}

// A new database made under a temporary name beside it and renamed over the name when its cases are in: the
// database either is as it was or holds its study and cases.
StudyDatabase createDatabase(const fs::path& db, const std::map<std::string, std::string>& info,
                             const std::function<void(StudyDatabase&)>& fill) {
  std::optional<OutputFile> out;
  try {
    out.emplace(db.string());
  } catch (const FileError& e) {
    throw DatabaseError(e.what());
  }
  const fs::path part = out->temporaryPath();
  try {
    {
      StudyDatabase d = StudyDatabase::create(part);
      d.setStudyInfo(info);
      fill(d);
    }
    removeJournals(db);
    out->commit();
  } catch (const FileError& e) {
    removeJournals(part);
    throw DatabaseError(e.what());
  } catch (...) {
    removeJournals(part);
    throw;
  }
  return StudyDatabase::open(db);
}

// Whether `file` is a study database (that --overwrite may replace): SQLite's, with a study table, of any
// version.
bool isStudyDatabase(const fs::path& file) {
  try {
    studydb::recordedSchemaVersion(file);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The input a database would take the place of, if any: the study file or one of its slope files.
std::optional<std::string> inputNamedBy(const fs::path& db, const StudySpec& study) {
  if (sameFile(db.string(), study.file.string())) return "the study file " + study.file.string();
  for (const std::string& slope : study.slopes) {
    const fs::path p(slope);
    const fs::path where = p.is_absolute() ? p : study.folder / p;
    if (sameFile(db.string(), where.string())) return "the slope file " + where.string();
  }
  return std::nullopt;
}

}  // namespace

namespace {

// A run's study, checked before anything is written.
struct CheckedRun {
  StudySpec study;
  std::vector<Case> cases;
  bool exists = false;  // the database is there (to resume or replace)
};

// The study file, the number of runs, the options, an existing database: the exit status when refused.
std::optional<int> checkRun(const RunCommand& cmd, std::ostream& err, CheckedRun& c) {
  try {
    c.study = readStudyFile(cmd.studyFile);
  } catch (const StudyFileError& e) {
    err << "rocksim_study: " << e.what() << "\n";
    return exitUsage;
  }
  if (cmd.percentiles) c.study.percentiles = *cmd.percentiles;
  if (cmd.overwrite && cmd.resume) {
    err << "rocksim_study: --overwrite and --resume exclude each other\n";
    return exitUsage;
  }
  if (const std::optional<std::string> input = inputNamedBy(cmd.db, c.study)) {
    err << "rocksim_study: " << cmd.db.string() << " is the same file as " << *input << "; nothing was written\n";
    return exitUsage;
  }
  c.cases = expandCases(c.study);
  return std::nullopt;
}

// The database as it is found once the run holds it: refused when it is there without --overwrite or
// --resume, or when --overwrite would replace what is not a study database.
std::optional<int> checkDatabase(const RunCommand& cmd, std::ostream& err, CheckedRun& c) {
  std::error_code ec;
  c.exists = fs::exists(fs::symlink_status(cmd.db, ec));
  if (c.exists && !cmd.overwrite && !cmd.resume) {
    err << "rocksim_study: " << cmd.db.string()
        << " already exists: --overwrite replaces it, --resume adds the runs it lacks\n";
    return exitUsage;
  }
  if (c.exists && cmd.overwrite && !isStudyDatabase(cmd.db)) {
    err << "rocksim_study: " << cmd.db.string()
        << " is not a study database: --overwrite replaces only a study database; it is left as it is\n";
    return exitUsage;
  }
  return std::nullopt;
}

// Every case set up, the collectors off its slope said.
std::vector<CaseSetup> setUpCases(const CheckedRun& c, std::ostream& err) {
  std::vector<CaseSetup> setups;
  setups.reserve(c.cases.size());
  for (const Case& k : c.cases) setups.push_back(setUpCase(k, c.study));
  warnOffSlope(setups, err);
  return setups;
}

// What the study table keeps of a new run's study.
std::map<std::string, std::string> studyInfoOf(const RunCommand& cmd, const CheckedRun& c,
                                               const std::string& fingerprint) {
  return {
      {"title", c.study.title},
      {"study_file", cmd.studyFile.string()},
      {"study_text", c.study.text},
      {"version", programVersion()},
      {"command_line", cmd.commandLine},
      {"runs_per_case", std::to_string(c.study.runs)},
      {"case_count", std::to_string(c.cases.size())},
      {"shard", shardText(cmd.shard)},
      {"cases_fingerprint", fingerprint},
      {"seed", std::to_string(c.study.seed)},
      {"rocks_per_run", std::to_string(c.study.rocks)},
      {"start_velocity_x_fps", singleText(c.study.startVX)},
      {"start_velocity_y_fps", singleText(c.study.startVY)},
      {"percentiles", studydb::percentileMethodName(c.study.percentiles)},
      {"started_utc", utcNow()},
  };
}

// The database the runs go into: the existing one to resume (when it holds this study and shard), or a new
// one with the study and its cases. None when it may not be resumed (said on `err`).
std::optional<StudyDatabase> databaseForRun(const RunCommand& cmd, const CheckedRun& c,
                                            const std::vector<CaseSetup>& setups, const std::string& fingerprint,
                                            std::ostream& err) {
  if (!(c.exists && cmd.resume)) {
    return createDatabase(cmd.db, studyInfoOf(cmd, c, fingerprint), [&](StudyDatabase& d) { d.writeCases(setups); });
  }
  StudyDatabase db = StudyDatabase::open(cmd.db);
  db.checkValues();
  auto info = db.studyInfo();
  std::string why;
  if (info["study_text"] != c.study.text)
    why = "the study file has changed since";
  else if (info["cases_fingerprint"] != fingerprint && info.count("upgraded_from"))
    // An earlier version took the fingerprint of other figures: the cases cannot be compared.
    why = "it was upgraded from schema version " + info["upgraded_from"] +
          ", whose cases cannot be compared with those of the study file (merge takes it; to add runs, run the "
          "study again)";
  else if (info["cases_fingerprint"] != fingerprint)
    why = "its slope files have changed since";
  else if (info["shard"] != shardText(cmd.shard))
    why = "it holds shard " + info["shard"] + ", not " + shardText(cmd.shard);
  else if (const std::string p = studydb::percentileMethodName(storedPercentiles(info));
           p != studydb::percentileMethodName(c.study.percentiles))
    why = "its percentiles are " + p + ", not " + studydb::percentileMethodName(c.study.percentiles);
  if (why.empty()) return db;
  err << "rocksim_study: cannot resume " << cmd.db.string() << ": " << why << "\n";
  return std::nullopt;
}

// The runs of the plan the database lacks, and how many of them each case has.
struct PendingRuns {
  std::vector<RunTask> tasks;
  std::map<int64_t, int64_t> perCase;  // by case_id
};

PendingRuns pendingRuns(const std::vector<RunTask>& plan, const std::set<int64_t>& recorded,
                        const std::vector<CaseSetup>& setups) {
  PendingRuns p;
  for (const RunTask& t : plan)
    if (!recorded.count(t.runId)) {
      p.tasks.push_back(t);
      ++p.perCase[setups[static_cast<size_t>(t.caseIndex)].source.caseId];
    }
  return p;
}

// Runs the pending runs on the jobs asked for, writing each run as it ends; returns how many were written.
int64_t runPending(StudyDatabase& db, const std::vector<CaseSetup>& setups, const PendingRuns& pending,
                   const RunCommand& cmd, const StudySpec& study, std::atomic<bool>& stop, std::ostream& err,
                   bool progressIsTerminal) {
  std::map<int64_t, std::string> names;
  for (const auto& [id, n] : pending.perCase) names[id] = caseName(setups[static_cast<size_t>(id - 1)].source);
  const ProgressStyle style = cmd.quiet            ? ProgressStyle::Quiet
                              : progressIsTerminal ? ProgressStyle::Bar
                                                   : ProgressStyle::Lines;
  Progress progress(err, style, pending.perCase, names);
  int jobs = cmd.jobs;
  if (jobs <= 0) jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int64_t written = 0;
  ValueBudget budget(valueBudget, cmd.db.parent_path());
  RunRowsFile::removeLeftOver(cmd.db);  // of a study killed before (the database is locked: no other is at work)
  db.prepareForRuns();
  // The summaries of a case whose runs are all made now are made from the records on the worker that
  // finishes its last run, while the other runs go on; the others' (a resumed study) from the database at
  // the end. A study that records summaries only writes each case's runs with its summaries, at once.
  OpenCases open(setups, pending.perCase, study.runs, budget, study.percentiles);
  const bool summaryOnly = study.record == RecordLevel::Summary;
  std::map<int64_t, int64_t> toWrite = pending.perCase;
  std::map<int64_t, std::vector<RunRecord>> held;
  RunSink sink;
  // A long run's crossings and path points leave its record in pieces as it runs: their values to its case,
  // the rows (unless only summaries are recorded) to the run's scratch file, which the writer copies whole.
  sink.piece = [&](RunRecord& rec) {
    open.addPiece(rec);
    if (summaryOnly) {
      rec.passes.clear();
      return;
    }
    if (!rec.stored)
      rec.stored =
          std::make_shared<RunRowsFile>(RunRowsFile::nameFor(cmd.db, rec.task.runId), rec.task.runId, rec.caseId);
    static_cast<RunRowsFile&>(*rec.stored).add(rec);
  };
  sink.finished = [&](RunRecord& rec) {
    open.add(rec);
    if (rec.stored) {
      // its rows are in the scratch file: the storage they had goes before the record waits for the writer
      static_cast<RunRowsFile&>(*rec.stored).finish();
      std::vector<PassRow>().swap(rec.passes);
      std::vector<PathPoint>().swap(rec.paths);
    }
    if (summaryOnly) {
      std::vector<PassRow>().swap(rec.passes);
      std::vector<StopRow>().swap(rec.stops);
    }
  };
  sink.write = [&](RunRecord&& rec) {
    const int64_t caseId = rec.caseId;
    progress.runWritten(rec);
    const bool last = --toWrite[caseId] == 0;
    std::optional<CaseSummary> summary;
    if (last) summary = open.take(caseId);
    if (summaryOnly) {
      std::vector<RunRecord>& runs = held[caseId];
      runs.push_back(std::move(rec));
      if (!last) return;
      db.writeRuns(runs, summary ? &*summary : nullptr);
      written += static_cast<int64_t>(runs.size());
      held.erase(caseId);
    } else {
      db.addRun(rec);
      ++written;
      if (summary) db.writeCaseSummary(*summary);
    }
  };
  sink.waiting = [&] { db.commitRuns(); };
  runParallel(setups, pending.tasks, jobs, stop, sink);
  progress.finish();
  db.writeSummaries(study.runs, &budget);
  return written;
}

// The end of a run: the time it ended when every run of the plan is in; else the status of an interruption.
int finishRun(StudyDatabase& db, const RunCommand& cmd, int64_t have, int64_t planned, std::ostream& err) {
  if (have == planned) {
    db.setStudyInfo({{"finished_utc", utcNow()}});
    return exitDone;
  }
  err << "rocksim_study: interrupted: " << have << " of " << planned << " runs are in " << cmd.db.string()
      << "; --resume runs the others\n";
  return exitFailure;
}

}  // namespace

DatabaseLock::DatabaseLock(const fs::path& db) : name_(db.string() + ".lock") {
  for (int attempt = 0; attempt < 100; ++attempt) {
    fd_ = ::open(name_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd_ < 0) throw DatabaseError(name_ + ": cannot lock the database: " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      release(false);
      throw DatabaseError(name_ + ": not a regular file; it is left as it is");
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      std::string owner;
      if (e == EWOULDBLOCK) {
        char buf[32] = {};
        const ssize_t n = ::pread(fd_, buf, sizeof buf - 1, 0);
        owner = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
        while (!owner.empty() && (owner.back() == '\n' || owner.back() == ' ')) owner.pop_back();
      }
      release(false);
      if (e != EWOULDBLOCK) throw DatabaseError(name_ + ": cannot lock the database: " + std::strerror(e));
      throw DatabaseError(db.string() + ": DB is in use by " +
                          (owner.empty() ? "another process" : "process " + owner));
    }
    // The lock file the previous holder removed as this one opened it is no lock: open the one at the name.
    struct stat now {};
    if (::stat(name_.c_str(), &now) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev) {
      const std::string pid = std::to_string(::getpid()) + "\n";
      if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        const int e = errno;
        release(true);
        throw DatabaseError(name_ + ": cannot lock the database: " + std::strerror(e));
      }
      return;
    }
    release(false);
  }
  throw DatabaseError(name_ + ": cannot lock the database");
}

DatabaseLock::~DatabaseLock() { release(true); }

void DatabaseLock::release(bool remove) {
  if (fd_ < 0) return;
  // Removed while held, so that the next run never takes a lock on a file that is no longer at the name.
  if (remove) ::unlink(name_.c_str());
  ::close(fd_);
  fd_ = -1;
}

int runStudy(const RunCommand& cmd, std::ostream& err, std::atomic<bool>& stop, bool progressIsTerminal) {
#ifdef __GLIBC__
  // The records and values are large blocks made on one thread and freed on another: from their own
  // mappings they go back to the system when freed, instead of staying in each worker's heap. Below that
  // size a heap keeps up to 1 MiB free at its top: SQLite balances its 64 KiB pages through a scratch block
  // of some 330 KiB made and freed at each split, and giving that back every time (the default keeps 128 KiB)
  // interrupted every core running one of the program's threads to flush its address translations
  // (measured: 0.90 of the wall time of a study of 192 short runs on 15 jobs, 0.96 with a collector every
  // foot on 8; 10 MiB more at the peak of 15 jobs).
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 20);
#endif
  CheckedRun checked;
  if (const std::optional<int> refused = checkRun(cmd, err, checked)) return *refused;
  std::vector<CaseSetup> setups;
  try {
    setups = setUpCases(checked, err);
  } catch (const StudyFileError& e) {
    err << "rocksim_study: " << e.what() << "\n";
    return exitUsage;
  }
  try {
    // Held until the run ends: no other run adds to, replaces or makes this database meanwhile.
    const DatabaseLock lock(cmd.db);
    if (const std::optional<int> refused = checkDatabase(cmd, err, checked)) return *refused;
    const std::string fingerprint = casesFingerprint(setups);
    const std::vector<RunTask> plan = planRuns(static_cast<int64_t>(checked.cases.size()), checked.study, cmd.shard);
    std::optional<StudyDatabase> db = databaseForRun(cmd, checked, setups, fingerprint, err);
    if (!db) return exitUsage;
    const std::set<int64_t> recorded = db->recordedRuns();
    const PendingRuns pending = pendingRuns(plan, recorded, setups);
    const int64_t written = runPending(*db, setups, pending, cmd, checked.study, stop, err, progressIsTerminal);
    return finishRun(*db, cmd, static_cast<int64_t>(recorded.size()) + written, static_cast<int64_t>(plan.size()), err);
  } catch (const std::exception& e) {
    err << "\nrocksim_study: " << e.what() << "\n";
    return exitFailure;
  }
}

int mergeStudies(const fs::path& out, const std::vector<fs::path>& inputs, const std::string& commandLine,
                 std::ostream& err) {
  std::error_code ec;
  if (fs::exists(out, ec)) {
    err << "rocksim_study: " << out.string() << " already exists: merge makes a new database\n";
    return exitUsage;
  }
  if (inputs.empty()) {
    err << "rocksim_study: merge needs at least one database to merge\n";
    return exitUsage;
  }
  try {
    const DatabaseLock lock(out);
    if (fs::exists(fs::symlink_status(out, ec))) {
      err << "rocksim_study: " << out.string() << " already exists: merge makes a new database\n";
      return exitUsage;
    }
    std::map<std::string, std::string> first;
    std::string shards;
    for (const fs::path& in : inputs) {
      StudyDatabase shard = StudyDatabase::openReadOnly(in);
      shard.checkValues();
      std::map<std::string, std::string> info = shard.studyInfo();
      if (first.empty()) first = info;
      if (info["study_text"] != first["study_text"] || info["cases_fingerprint"] != first["cases_fingerprint"] ||
          storedPercentiles(info) != storedPercentiles(first))
        throw DatabaseError(in.string() + ": holds another study than " + inputs.front().string());
      // The merged study started with its first shard and ended with its last.
      if (!info["started_utc"].empty() && info["started_utc"] < first["started_utc"])
        first["started_utc"] = info["started_utc"];
      if (!info["finished_utc"].empty() && info["finished_utc"] > first["finished_utc"])
        first["finished_utc"] = info["finished_utc"];
      shards += info["command_line"] + "\n";
    }
    std::map<std::string, std::string> info = first;
    info["command_line"] = commandLine;
    info["merged_from"] = shards;
    info["shard"] = "1/1";
    info["version"] = programVersion();
    const int64_t runsPerCase = std::stoll(first["runs_per_case"]);
    const int64_t total = runsPerCase * std::stoll(first["case_count"]);
    StudyDatabase db = createDatabase(out, info, [&](StudyDatabase& d) {
      // The cases of the first input, then every input's runs.
      d.copyCasesFrom(inputs.front());
      for (const fs::path& in : inputs) d.mergeRunsFrom(in, in.string());
      d.mergeRunRowsFrom(inputs);
    });
    ValueBudget budget(valueBudget, out.parent_path());
    db.writeSummaries(runsPerCase, &budget);
    const int64_t have = static_cast<int64_t>(db.recordedRuns().size());
    if (have < total) {
      err << "rocksim_study: " << out.string() << " holds " << have << " of the study's " << total
          << " runs: a shard is missing or unfinished\n";
      return exitFailure;
    }
    return exitDone;
  } catch (const std::exception& e) {
    err << "rocksim_study: " << e.what() << "\n";
    return exitFailure;
  }
}

int upgradeStudy(const fs::path& old, const fs::path& out, std::ostream& err) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(out, ec))) {
    err << "rocksim_study: " << out.string()
        << (sameFile(out.string(), old.string()) ? " is the database to upgrade; nothing was written\n"
                                                 : ": already exists (upgrade makes a new database)\n");
    return exitUsage;
  }
  try {
    const int version = studydb::recordedSchemaVersion(old);
    if (version == studydb::schemaVersion) {
      err << "rocksim_study: " << old.string() << " is of schema version " << version
          << " already: nothing to upgrade\n";
      return exitUsage;
    }
    if (version < studydb::oldestUpgradableVersion || version > studydb::schemaVersion)
      studydb::Database::openReadOnly(old);  // refused, saying which version it is
    const DatabaseLock lock(out);
    createDatabase(out, {}, [&](StudyDatabase& d) { studydb::upgradeInto(d.database(), old, version); });
    return exitDone;
  } catch (const std::exception& e) {
    err << "rocksim_study: " << e.what() << "\n";
    return exitFailure;
  }
}

int exportStudy(const ExportCommand& cmd, std::ostream& err) {
  const std::string db = cmd.db.string();
  if (cmd.csvDir.empty() && cmd.xlsxFile.empty()) {
    err << "rocksim_study: export: give --csv DIR, --xlsx FILE or both\n";
    return exitUsage;
  }
  std::error_code ec;
  if (!cmd.csvDir.empty())
    for (const fs::directory_entry& e : fs::directory_iterator(cmd.csvDir, ec))
      if (e.path().extension() == ".csv" && sameFile(e.path().string(), db)) {
        err << "rocksim_study: " << e.path().string() << " is the same file as the database " << db
            << "; nothing was written\n";
        return exitUsage;
      }
  if (!cmd.xlsxFile.empty() && sameFile(cmd.xlsxFile.string(), db)) {
    err << "rocksim_study: --xlsx " << cmd.xlsxFile.string() << " is the same file as the database " << db
        << "; nothing was written\n";
    return exitUsage;
  }
  try {
    StudyDatabase study = StudyDatabase::openForReading(cmd.db);
    if (!cmd.csvDir.empty()) study.exportCsv(cmd.csvDir, cmd.byteOrderMark);
    if (!cmd.xlsxFile.empty()) study.exportXlsx(cmd.xlsxFile, cmd.rowsPerSheet);
    return exitDone;
  } catch (const std::exception& e) {
    err << "rocksim_study: " << e.what() << "\n";
    return exitFailure;
  }
}

int writeSectionSlope(const fs::path& sectionFile, const fs::path& dat, const std::string& name, bool list,
                      std::ostream& out, std::ostream& err) {
  std::vector<GeneratedSlope> slopes;
  try {
    slopes = readSectionFile(sectionFile);
  } catch (const StudyFileError& e) {
    err << "rocksim_study: " << e.what() << "\n";
    return exitUsage;
  }
  if (list) {
    for (const GeneratedSlope& g : slopes) {
      out << g.name << ": " << g.file.cellCount << " cells, toe at " << g.design.toeX.value_or(0)
          << " ft, catchment edge at " << g.design.ditchEdgeX.value_or(0) << " ft\n";
      for (const std::string& n : g.notes) out << "  note: " << n << "\n";
    }
    return exitDone;
  }
  const GeneratedSlope* pick = nullptr;
  if (name.empty() && slopes.size() == 1) pick = &slopes[0];
  for (const GeneratedSlope& g : slopes)
    if (!name.empty() && g.name == name) pick = &g;
  if (!pick) {
    err << "rocksim_study: " << sectionFile.string() << ": "
        << (name.empty() ? "makes " + std::to_string(slopes.size()) + " slopes; choose one with --name:"
                         : "no slope named \"" + name + "\"; the slopes are:")
        << "\n";
    for (const GeneratedSlope& g : slopes) err << "  " << g.name << "\n";
    return exitUsage;
  }
  std::error_code ec;
  if (fs::equivalent(sectionFile, dat, ec)) {
    err << "rocksim_study: --dat " << dat.string() << " is the section file itself\n";
    return exitUsage;
  }
  try {
    writeFile(dat.string(), sectionSlopeBytes(*pick));
  } catch (const RunError& e) {
    err << "rocksim_study: cannot write " << dat.string() << ": " << errorMessage(e.code()) << "\n";
    return exitFailure;
  }
  for (const std::string& n : pick->notes) err << "rocksim_study: note: " << n << "\n";
  return exitDone;
}

int calibrateStudy(const fs::path& file, int jobs, std::ostream& out, std::ostream& err) {
  CalibrationSpec plan;
  try {
    plan = readCalibrationFile(file);
    std::vector<std::pair<const StudySpec*, Case>> all;
    for (const Case& c : expandCases(plan.study)) all.emplace_back(&plan.study, c);
    if (plan.predict)
      for (const Case& c : expandCases(*plan.predict)) all.emplace_back(&*plan.predict, c);
    for (const auto& [study, c] : all) {
      const CaseSetup s = setUpCase(c, *study);
      for (int cell : plan.cells)
        if (!s.setupError && cell > static_cast<int>(s.sim.slope.cellCount))
          throw StudyFileError(file.string(), 0, "calibrate.cells",
                               "cell " + std::to_string(cell) + " is beyond the cells of " + c.slope);
    }
  } catch (const StudyFileError& e) {
    err << "rocksim_study: " << e.what() << "\n";
    return exitUsage;
  } catch (const toml::parse_error& e) {
    err << "rocksim_study: " << file.string() << ": " << e.description() << "\n";
    return exitUsage;
  }
  const int threads = jobs > 0 ? jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  writeCalibrationReport(plan, calibrate(plan, threads), out);
  return exitDone;
}

int runOneRockOf(const fs::path& studyFile, int64_t runId, int64_t rock, std::ostream& out, std::ostream& err) {
  StudySpec study;
  try {
    study = readStudyFile(studyFile);
  } catch (const StudyFileError& e) {
    err << "rocksim_study: " << e.what() << "\n";
    return exitUsage;
  }
  const std::vector<Case> cases = expandCases(study);
  const int64_t total = static_cast<int64_t>(cases.size()) * study.runs;
  if (runId < 1 || runId > total) {
    err << "rocksim_study: --run " << runId << ": the study has runs 1.." << total << "\n";
    return exitUsage;
  }
  if (rock < 1 || rock > study.rocks) {
    err << "rocksim_study: --rock " << rock << ": a run has rocks 1.." << study.rocks << "\n";
    return exitUsage;
  }
  const RunTask task = planRuns(static_cast<int64_t>(cases.size()), study, Shard{runId, total}).at(0);
  const Case& c = cases.at(static_cast<size_t>(task.caseIndex));
  if (!c.perRock()) {
    err << "rocksim_study: run " << runId << " (case " << c.caseId
        << ") draws nothing for every rock: its rocks are one simulation, run the whole run\n";
    return exitUsage;
  }
  CaseSetup setup;
  try {
    setup = setUpCase(c, study);
  } catch (const StudyFileError& e) {
    err << "rocksim_study: " << e.what() << "\n";
    return exitUsage;
  }
  const RunRecord r = runRock(setup, task, rock);
  using nlohmann::json;
  json j = {{"run_id", runId}, {"case_id", c.caseId}, {"rock", rock}};
  if (r.error) j["error_code"] = r.errorCode;
  using T = DrawnValue::Target;
  static const char* const names[] = {"diameter_ft",  "thickness_ft", "length_ft", "density_pcf",
                                      "start_vx_fps", "start_vy_fps", "start_y_ft"};
  json draws = json::object(), cells = json::object();
  for (const DrawRow& d : r.draws) {
    if (d.rock != rock) continue;  // the run's own draws belong to rock 0
    if (d.seed) {
      draws["seed"] = static_cast<int64_t>(d.value);
    } else if (d.target == T::Roughness || d.target == T::Tangential || d.target == T::Normal) {
      const char* n = d.target == T::Roughness    ? "roughness_ft"
                      : d.target == T::Tangential ? "tangential_coeff"
                                                  : "normal_coeff";
      cells[std::to_string(d.cell)][n] = d.value;
    } else if (d.target == T::Length || d.target == T::Density) {
      draws[names[static_cast<int>(d.target)]] = static_cast<int64_t>(d.value);
    } else {
      draws[names[static_cast<int>(d.target)]] = d.value;
    }
  }
  j["draws"] = draws;
  j["cell_draws"] = cells;
  j["stops"] = json::array();
  for (const StopRow& s : r.stops) j["stops"].push_back({{"outcome", s.left ? "left" : "stopped"}, {"x_ft", s.x}});
  j["passes"] = json::array();
  for (const PassRow& p : r.passes)
    j["passes"].push_back({{"collector_x_ft", p.collectorX},
                           {"speed_fps", p.speed},
                           {"bounce_height_ft", p.bounceHeight},
                           {"spin_rad_s", p.spin},
                           {"kinetic_energy_ftlb", p.kineticEnergy},
                           {"translational_energy_ftlb", p.translationalEnergy},
                           {"rotational_energy_ftlb", p.rotationalEnergy}});
  j["paths"] = json::array();
  for (const PathPoint& p : r.paths) j["paths"].push_back({{"seq", p.seq}, {"x_ft", p.x}, {"y_ft", p.y}});
  out << j.dump() << "\n";
  return r.error ? exitFailure : exitDone;
}

}  // namespace rs::study
