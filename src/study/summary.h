#pragma once
// The summaries of one case, exact, in bounded memory: percentiles (nearest rank, or linear when the study
// asks) and the largest value of speed, bounce height and energy at each collector, and the runout (the
// share of the ended rocks that stopped beyond each whole foot or left the slope).
//
//   ValueBudget budget(32 << 20, dbFolder);     // shared by every case open at once
//   CaseValues values(setup, &budget);
//   values.add(run);                            // each run of the case, in any order
//   CaseSummary s = values.summarize();         // once, after the last run
//
// The percentiles need every value (a streaming estimate would not be exact). Each case keeps its values in
// memory until the values of all open cases pass the budget; then the case that pushed them over writes its
// own to a scratch file (unlinked as soon as it is made, so nothing is left behind by a crash) and goes on.
// The summary reads one quantity of one collector back at a time and selects the ranks (nth_element) instead
// of sorting. The stops need no list at all: a count per whole foot gives the runout exactly.
//
// Every figure depends on the multiset of values only, never on the order in which runs were added.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "study/case_run.h"
#include "study/design.h"
#include "studydb/percentiles.h"
#include "studydb/schema.h"

namespace rs::study {

using studydb::summaryPercentiles;
inline constexpr size_t summaryFigureCount = std::size(summaryPercentiles) + 1;  // and the largest

// The bytes of values that the open cases may hold in memory together, and where the rest go.
class ValueBudget {
 public:
  ValueBudget(int64_t bytes, std::filesystem::path scratchFolder) : limit_(bytes), folder_(std::move(scratchFolder)) {}
  int64_t limit() const { return limit_; }
  const std::filesystem::path& folder() const { return folder_; }
  // Adds `delta` (may be negative); returns the new total.
  int64_t change(int64_t delta) { return held_.fetch_add(delta) + delta; }
  int64_t held() const { return held_.load(); }

 private:
  const int64_t limit_;
  const std::filesystem::path folder_;
  std::atomic<int64_t> held_{0};
};

// The summary row of one collector: rocks of the case, crossings, then for speed, height and energy the
// percentiles in the order of summaryPercentiles and the largest value (none when no rock crossed).
struct CollectorSummary {
  double x = 0;  // ft
  int64_t rocks = 0;
  int64_t passes = 0;
  std::optional<double> speed[summaryFigureCount], height[summaryFigureCount], energy[summaryFigureCount];
};

struct RunoutRow {
  int64_t x = 0;                   // ft, every whole foot of the slope's extent
  std::optional<double> fraction;  // of the ended rocks, stopped beyond x or left; none when no rock ended
};

struct CaseSummary {
  int64_t caseId = 0;
  std::vector<CollectorSummary> collectors;  // by x
  std::vector<RunoutRow> runout;             // empty when the case was not set up
  DesignSummary design;                      // ditch retention and fence design (study/design.h)
};

class CaseValues {
 public:
  // The collectors and the slope's extent of a set-up case, no values yet. `budget` may be null (no limit).
  CaseValues(const CaseSetup& setup, ValueBudget* budget);
  // The same from what a database holds: the case, its collectors' x and the slope's extent.
  CaseValues(int64_t caseId, std::vector<double> collectorXs, std::optional<int64_t> firstX,
             std::optional<int64_t> lastX, ValueBudget* budget);
  ~CaseValues();
  CaseValues(const CaseValues&) = delete;
  CaseValues& operator=(const CaseValues&) = delete;

  // The values of one run (its rocks, crossings and ends).
  void add(const RunRecord& run);
  // The crossings of a run still going on (whole rocks), taken out of its record before the rest is added.
  void addPasses(const std::vector<PassRow>& passes);
  // The same piece by piece (values read from a database).
  void addRocks(int64_t released) { rocks_ += released; }
  void addPass(double collectorX, double speed, double height, double energy);
  void addStop(bool left, double x);

  // The summary, from every value added. Call once: the values are released on the way.
  CaseSummary summarize();

  // The design figures' values (set by the set-up constructor; one made from a database sets them itself).
  DesignValues& design() { return design_; }
  // How the collectors' percentiles are computed (nearest rank unless told).
  void usePercentiles(studydb::PercentileMethod method) { percentiles_ = method; }

  // Bytes of values held in memory now.
  int64_t bytesHeld() const { return held_; }

 private:
  struct Column;
  struct Spill;
  size_t collectorIndex(double x);
  void account(int64_t bytes);
  void spill();

  int64_t caseId_ = 0;
  std::vector<double> xs_;  // sorted collector positions
  std::vector<Column> columns_;
  int64_t rocks_ = 0;
  std::optional<int64_t> firstX_, lastX_;
  // Stops per whole foot: index k - (firstX - 1) counts the rocks that stopped at x with ceil(x) - 1 = k,
  // clamped to the extent; a rock stopped at x is beyond X exactly when X <= k.
  std::vector<int64_t> stopsAt_;
  int64_t stopped_ = 0, left_ = 0;
  ValueBudget* budget_;
  int64_t held_ = 0;
  std::unique_ptr<Spill> spill_;
  DesignValues design_;
  studydb::PercentileMethod percentiles_ = studydb::PercentileMethod::NearestRank;
};

// The percentiles of summaryPercentiles (by `method`) and the largest value of `values` (reordered), by
// selection; all none when it is empty.
void selectFigures(std::vector<double>& values, std::optional<double> (&out)[summaryFigureCount],
                   studydb::PercentileMethod method = studydb::PercentileMethod::NearestRank);

}  // namespace rs::study
