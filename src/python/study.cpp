#include "python/study.h"

#include <filesystem>
#include <sstream>

#include "python/arguments.h"
#include "python/errors.h"
#include "python/interrupt.h"
#include "study/commands.h"
#include "studydb/schema.h"

namespace rs::python {

namespace {

study::Shard shardArg(py::handle shard) {
  study::Shard s;
  if (shard.is_none()) return s;
  if (py::isinstance<py::str>(shard)) {
    if (!study::parseShard(py::cast<std::string>(shard), s))
      throwValueError("shard must be \"K/N\" with 1 <= K <= N, not " + std::string(py::repr(shard)));
    return s;
  }
  if (!py::isinstance<py::sequence>(shard) || py::len(shard) != 2)
    throwTypeError("shard must be \"K/N\" or a pair (K, N)");
  const py::sequence kn = py::reinterpret_borrow<py::sequence>(shard);
  s.n = wholeArg(kn[1], "shard[1]", 1, std::numeric_limits<long long>::max());
  s.k = wholeArg(kn[0], "shard[0]", 1, s.n);
  return s;
}

py::object runStudy(py::object studyFile, py::object db, py::object jobs, py::object shard, bool overwrite, bool resume,
                    py::object percentiles) {
  study::RunCommand cmd;
  cmd.studyFile = pathArg(studyFile, "study_file");
  cmd.db = pathArg(db, "db");
  cmd.jobs = static_cast<int>(wholeArg(jobs, "jobs", 0, 4096));
  cmd.shard = shardArg(shard);
  cmd.overwrite = overwrite;
  cmd.resume = resume;
  cmd.quiet = true;
  if (!percentiles.is_none()) {
    if (!py::isinstance<py::str>(percentiles))
      throwTypeError("percentiles must be \"nearest_rank\", \"linear\" or None");
    cmd.percentiles = studydb::percentileMethodNamed(py::cast<std::string>(percentiles));
    if (!cmd.percentiles)
      throwValueError("percentiles must be \"nearest_rank\" or \"linear\", not " + std::string(py::repr(percentiles)));
  }
  cmd.commandLine =
      "rocksim.study(" + std::string(py::repr(py::str(cmd.studyFile.string()))) +
      ", db=" + std::string(py::repr(py::str(cmd.db.string()))) + ", jobs=" + std::to_string(cmd.jobs) + ", shard=\"" +
      std::to_string(cmd.shard.k) + "/" + std::to_string(cmd.shard.n) + "\"" + (overwrite ? ", overwrite=True" : "") +
      (resume ? ", resume=True" : "") +
      (cmd.percentiles ? std::string(", percentiles=\"") + studydb::percentileMethodName(*cmd.percentiles) + "\""
                       : std::string()) +
      ")";
  std::ostringstream err;
  int status = 0;
  runWithoutGil([&](std::atomic<bool>& stop) { status = study::runStudy(cmd, err, stop, false); });
  if (status != study::exitDone) {
    std::string message = err.str();
    while (!message.empty() && (message.front() == '\n')) message.erase(0, 1);
    while (!message.empty() && (message.back() == '\n')) message.pop_back();
    throw ModuleStudyError{status, message};
  }
  return py::str(cmd.db.string());
}

// An older study database copied into this version's schema as `out` (which must not exist).
void upgradeStudy(py::object old, py::object out) {
  const std::filesystem::path from = pathArg(old, "old"), to = pathArg(out, "out");
  std::ostringstream err;
  const int status = study::upgradeStudy(from, to, err);
  if (status != study::exitDone) {
    std::string message = err.str();
    while (!message.empty() && (message.back() == '\n')) message.pop_back();
    throw ModuleStudyError{status, message};
  }
}

constexpr const char* upgradeDoc = R"(_upgrade(old, out) -> None

Copies the study database `old`, of an earlier schema version, into a new database `out` of this version
(rocksim_study upgrade): what rocksim.Study reads an older database through.)";

constexpr const char* studyDoc = R"(_study(study_file, *, db, jobs, shard, overwrite, resume, percentiles) -> str

The run of a study behind rocksim.study() (see help(rocksim.study)): returns the database's name.)";

}  // namespace

void bindStudy(py::module_& m) {
  m.def("_study", &runStudy, py::arg("study_file"), py::kw_only(), py::arg("db"), py::arg("jobs") = 0,
        py::arg("shard") = py::none(), py::arg("overwrite") = false, py::arg("resume") = false,
        py::arg("percentiles") = py::none(), studyDoc);
  m.def("_upgrade", &upgradeStudy, py::arg("old"), py::arg("out"), upgradeDoc);
  m.attr("_schema_version") = studydb::schemaVersion;
}

}  // namespace rs::python
