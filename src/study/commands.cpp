#include "study/commands.h"

#include <malloc.h>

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

#include "engine/model.h"
#include "engine/slope_extent.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/number_form.h"
#include "platform/version.h"
#include "study/database.h"
#include "study/progress.h"
#include "study/scheduler.h"
#include "study/section_file.h"
#include "study/summary.h"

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

// Everything that decides a study's cases, so that --resume can tell whether they are still the same.
std::string casesFingerprint(const std::vector<CaseSetup>& setups) {
  std::string s;
  char buf[64];
  for (const CaseSetup& c : setups) {
    const RockChoice& r = c.source.rock;
    s += c.source.slope + "|" + c.slopeDigest + "|" + std::to_string(static_cast<int>(r.shape));
    std::snprintf(buf, sizeof buf, "|%a|%a|%d|%d|", static_cast<double>(r.diameter.value()),
                  static_cast<double>(r.thickness.value()), r.cylinderLength,
                  static_cast<int>(r.density.value_or(Int16(165))));
    s += buf;
    for (const Collector& k : c.collectors) {
      std::snprintf(buf, sizeof buf, "%a,", k.x);
      s += buf;
    }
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
            ValueBudget& budget)
      : setups_(setups), budget_(budget) {
    for (const auto& [id, n] : perCase)
      if (n == runs) whole_.insert(id);
    runs_ = runs;
  }

  void add(const RunRecord& rec) {
    if (!whole_.count(rec.caseId)) return;
    Open* o = nullptr;
    {
      std::lock_guard lock(m_);
      std::unique_ptr<Open>& slot = open_[rec.caseId];
      if (!slot) {
        slot = std::make_unique<Open>();
        slot->values = std::make_unique<CaseValues>(setups_[static_cast<size_t>(rec.caseId - 1)], &budget_);
        slot->toCome = runs_;
      }
      o = slot.get();
    }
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
  const std::vector<CaseSetup>& setups_;
  ValueBudget& budget_;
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

// The study file's collectors that lie off a slope: a warning on `err` for each slope and x, once.
void warnOffSlope(const std::vector<CaseSetup>& setups, std::ostream& err) {
  std::set<std::pair<std::string, double>> told;
  for (const CaseSetup& s : setups)
    for (double x : s.offSlope)
      if (told.emplace(s.source.slope, x).second)
        err << "rocksim_study: warning: " << s.source.slope << ": collector at "
            << offSlopeText(x, slopeExtent(s.sim.slope)) << ": not measured there\n";
}

void removeDatabaseFiles(const fs::path& db) {
  std::error_code ec;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(fs::path(db.string() + suffix), ec);
}

// A new database made under a temporary name and renamed when its cases are in: the database either does
// not exist or holds its study and cases.
StudyDatabase createDatabase(const fs::path& db, const std::map<std::string, std::string>& info,
                             const std::function<void(StudyDatabase&)>& fill) {
  const fs::path part = db.string() + ".part";
  removeDatabaseFiles(part);
  {
    StudyDatabase d = StudyDatabase::create(part);
    d.setStudyInfo(info);
    fill(d);
  }
  std::error_code ec;
  fs::rename(part, db, ec);
  if (ec) {
    removeDatabaseFiles(part);
    throw DatabaseError(db.string() + ": " + ec.message());
  }
  return StudyDatabase::open(db);
}

}  // namespace

int runStudy(const RunCommand& cmd, std::ostream& err, std::atomic<bool>& stop, bool progressIsTerminal) {
#ifdef __GLIBC__
  // The records and values are large blocks made on one thread and freed on another: from their own
  // mappings they go back to the system when freed, instead of staying in each worker's heap.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  StudySpec study;
  try {
    study = readStudyFile(cmd.studyFile);
  } catch (const StudyFileError& e) {
    err << "rocksim_study: " << e.what() << "\n";
    return exitUsage;
  }
  const std::vector<Case> cases = expandCases(study);
  if (study.runs > maxStudyRuns / static_cast<int64_t>(cases.size())) {
    err << "rocksim_study: " << cmd.studyFile.string() << ": runs: " << cases.size() << " cases of " << study.runs
        << " runs are more than " << maxStudyRuns << " runs\n";
    return exitUsage;
  }
  if (cmd.overwrite && cmd.resume) {
    err << "rocksim_study: --overwrite and --resume exclude each other\n";
    return exitUsage;
  }
  std::error_code ec;
  const bool exists = fs::exists(cmd.db, ec);
  if (exists && !cmd.overwrite && !cmd.resume) {
    err << "rocksim_study: " << cmd.db.string()
        << " already exists: --overwrite replaces it, --resume adds the runs it lacks\n";
    return exitUsage;
  }

  try {
    std::vector<CaseSetup> setups;
    setups.reserve(cases.size());
    for (const Case& c : cases) setups.push_back(setUpCase(c, study));
    warnOffSlope(setups, err);
    const std::string fingerprint = casesFingerprint(setups);
    const std::vector<RunTask> plan = planRuns(static_cast<int64_t>(cases.size()), study, cmd.shard);

    std::optional<StudyDatabase> db;
    if (exists && cmd.resume) {
      db = StudyDatabase::open(cmd.db);
      auto info = db->studyInfo();
      std::string why;
      if (info["study_text"] != study.text)
        why = "the study file has changed since";
      else if (info["cases_fingerprint"] != fingerprint)
        why = "its slope files have changed since";
      else if (info["shard"] != shardText(cmd.shard))
        why = "it holds shard " + info["shard"] + ", not " + shardText(cmd.shard);
      if (!why.empty()) {
        err << "rocksim_study: cannot resume " << cmd.db.string() << ": " << why << "\n";
        return exitUsage;
      }
    } else {
      if (exists) removeDatabaseFiles(cmd.db);
      const std::map<std::string, std::string> info = {
          {"title", study.title},
          {"study_file", cmd.studyFile.string()},
          {"study_text", study.text},
          {"version", programVersion()},
          {"command_line", cmd.commandLine},
          {"runs_per_case", std::to_string(study.runs)},
          {"case_count", std::to_string(cases.size())},
          {"shard", shardText(cmd.shard)},
          {"cases_fingerprint", fingerprint},
          {"seed", std::to_string(study.seed)},
          {"rocks_per_run", std::to_string(study.rocks)},
          {"start_velocity_x_fps", singleText(study.startVX)},
          {"start_velocity_y_fps", singleText(study.startVY)},
          {"started_utc", utcNow()},
      };
      db = createDatabase(cmd.db, info, [&](StudyDatabase& d) { d.writeCases(setups); });
    }

    const std::set<int64_t> recorded = db->recordedRuns();
    std::vector<RunTask> pending;
    std::map<int64_t, int64_t> perCase;
    for (const RunTask& t : plan)
      if (!recorded.count(t.runId)) {
        pending.push_back(t);
        ++perCase[setups[static_cast<size_t>(t.caseIndex)].source.caseId];
      }
    std::map<int64_t, std::string> names;
    for (const auto& [id, n] : perCase) names[id] = caseName(setups[static_cast<size_t>(id - 1)].source);

    const ProgressStyle style = cmd.quiet            ? ProgressStyle::Quiet
                                : progressIsTerminal ? ProgressStyle::Bar
                                                     : ProgressStyle::Lines;
    Progress progress(err, style, perCase, names);
    int jobs = cmd.jobs;
    if (jobs <= 0) jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    int64_t written = 0;
    ValueBudget budget(valueBudget, cmd.db.parent_path());
    // The summaries of a case whose runs are all made now are made from the records on the worker that
    // finishes its last run, while the other runs go on; the others' (a resumed study) from the database at
    // the end. A study that records summaries only writes each case's runs with its summaries, at once.
    OpenCases open(setups, perCase, study.runs, budget);
    const bool summaryOnly = study.record == RecordLevel::Summary;
    std::map<int64_t, int64_t> toWrite = perCase;
    std::map<int64_t, std::vector<RunRecord>> held;
    RunSink sink;
    sink.finished = [&](RunRecord& rec) {
      open.add(rec);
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
        db->writeRuns(runs, summary ? &*summary : nullptr);
        written += static_cast<int64_t>(runs.size());
        held.erase(caseId);
      } else {
        db->writeRun(rec);
        ++written;
        if (summary) db->writeCaseSummary(*summary);
      }
    };
    runParallel(setups, pending, jobs, stop, sink);
    progress.finish();
    db->writeSummaries(study.runs, &budget);
    const int64_t have = static_cast<int64_t>(recorded.size()) + written;
    if (have == static_cast<int64_t>(plan.size())) db->setStudyInfo({{"finished_utc", utcNow()}});
    if (have < static_cast<int64_t>(plan.size())) {
      err << "rocksim_study: interrupted: " << have << " of " << plan.size() << " runs are in " << cmd.db.string()
          << "; --resume runs the others\n";
      return exitFailure;
    }
    return exitDone;
  } catch (const DatabaseError& e) {
    err << "\nrocksim_study: " << e.what() << "\n";
    return exitFailure;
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
    std::map<std::string, std::string> first;
    std::string shards;
    for (const fs::path& in : inputs) {
      std::map<std::string, std::string> info = StudyDatabase::openReadOnly(in).studyInfo();
      if (first.empty()) first = info;
      // The merged study started with its first shard and ended with its last.
      if (!info["started_utc"].empty() && info["started_utc"] < first["started_utc"])
        first["started_utc"] = info["started_utc"];
      if (!info["finished_utc"].empty() && info["finished_utc"] > first["finished_utc"])
        first["finished_utc"] = info["finished_utc"];
      else if (info["study_text"] != first["study_text"] || info["cases_fingerprint"] != first["cases_fingerprint"])
        throw DatabaseError(in.string() + ": holds another study than " + inputs.front().string());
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
    removeDatabaseFiles(fs::path(out.string() + ".part"));
    err << "rocksim_study: " << e.what() << "\n";
    return exitFailure;
  }
}

int exportStudy(const fs::path& db, const fs::path& dir, std::ostream& err) {
  try {
    StudyDatabase::openReadOnly(db).exportCsv(dir);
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

}  // namespace rs::study
