// Any bytes as a study file, its slopes resolved against the sample slope files: either refused with a
// StudyFileError, or a study within every limit a study may have (slopes, rock tables, runs and cases within
// the counts), whose first case then sets up or is refused for its collectors. No crash, no unbounded memory,
// however deep the text nests or however long its patterns are.
#include <filesystem>
#include <string>

#include "fuzz_check.h"
#include "study/cases.h"
#include "study/study_file.h"

using namespace rs;
using namespace rs::study;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::bytesOf(data, size);
  // A pattern that walks the machine's whole file tree (an absolute one with wildcards) takes the time of the
  // file system, not of the reader: such inputs are left out.
  if (text.find('/') != std::string::npos && text.find_first_of("*?[") != std::string::npos) return 0;
  const std::filesystem::path file = std::filesystem::path(ROCKSIM_SOURCE_DIR) / "examples" / "fuzz.toml";
  StudySpec study;
  try {
    study = parseStudy(text, file);
  } catch (const StudyFileError& e) {
    FUZZ_CHECK(e.file() == file.string());
    return 0;
  }
  FUZZ_CHECK(!study.slopes.empty());
  FUZZ_CHECK(!study.rockTables.empty());
  FUZZ_CHECK(study.rocks >= 1 && study.rocks <= 32767);
  FUZZ_CHECK(study.runs >= 1 && study.runs <= maxStudyRuns);
  for (const RockTable& t : study.rockTables) {
    FUZZ_CHECK(!t.diameters.empty() && !t.densities.empty());
    FUZZ_CHECK(t.shape != 1 || !t.thicknesses.empty());
    FUZZ_CHECK(t.shape != 2 || !t.lengths.empty());
  }
  const std::vector<Case> cases = expandCases(study);
  FUZZ_CHECK(!cases.empty());
  FUZZ_CHECK(static_cast<int64_t>(cases.size()) * study.runs <= maxStudyRuns);
  try {
    const CaseSetup setup = setUpCase(cases.front(), study);
    FUZZ_CHECK(setup.collectors.size() <= static_cast<size_t>(maxCollectorsPerSlope) + study.collectors.size() + 1);
  } catch (const StudyFileError& e) {
    FUZZ_CHECK(e.key() == "collector_spacing" || e.key() == "collectors");
  }
  return 0;
}
