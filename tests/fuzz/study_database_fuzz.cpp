// Any bytes as a study database, read as report, merge and --resume read one: either refused (a file that is
// not a study database, or a damaged one) or read into figures within their ranges. No crash, no loop without
// end, no overflow, whatever the file holds. (The drawing of the report is left out: fontconfig keeps its
// configuration to the end of the process, which the leak checker would report after every input.)
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_check.h"
#include "report/report_error.h"
#include "report/study_data.h"
#include "study/commands.h"

using namespace rs;

namespace {

std::string folder;

}  // namespace

// Works in a folder of its own for the whole run, removed at the end.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char name[] = "/tmp/rocksim-fuzz-studydb-XXXXXX";
  if (!::mkdtemp(name)) std::abort();
  folder = name;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(e.path(), ec);
  const std::string db = folder + "/in.sqlite";
  std::ofstream(db, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  // The report's reader.
  try {
    const StudyData study = loadStudy(db);
    for (const ReportCase& c : study.cases) {
      FUZZ_CHECK(c.rocks() >= 0);
      for (const CollectorSummary& k : c.collectors) FUZZ_CHECK(k.rocks >= 0 && k.passes >= 0);
    }
  } catch (const ReportError&) {
  }
  // merge's reader, with --resume's checks of the values (the same layer).
  std::ostringstream err;
  const int status = study::mergeStudies(folder + "/merged.sqlite", {db}, "rocksim_study merge", err);
  FUZZ_CHECK(status == study::exitDone || status == study::exitFailure);
  return 0;
}
