#pragma once
// What a study tells the user while it runs, on standard error: a progress bar redrawn in place on a
// terminal (runs done of total, rocks per second, time left), a plain line per finished case otherwise,
// nothing when quiet.
#include <chrono>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include "study/case_run.h"

namespace rs::study {

enum class ProgressStyle { Bar, Lines, Quiet };

class Progress {
 public:
  // `runsPerCase`: the runs of each case that this invocation will write (case_id -> count).
  Progress(std::ostream& out, ProgressStyle style, std::map<int64_t, int64_t> runsPerCase,
           const std::map<int64_t, std::string>& caseNames);

  // One run written.
  void runWritten(const RunRecord& run);
  // The last line: ends the bar.
  void finish();

  // "1:05:03", "4:07", "0:09": a duration in whole seconds.
  static std::string clockText(double seconds);

 private:
  void drawBar(bool force);

  std::ostream& out_;
  ProgressStyle style_;
  std::map<int64_t, int64_t> left_;    // runs still to come per case
  std::map<int64_t, int64_t> errors_;  // error runs per case
  std::map<int64_t, std::string> names_;
  int64_t total_ = 0;
  int64_t done_ = 0;
  int64_t rocks_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastDraw_{};
  bool drawn_ = false;
};

}  // namespace rs::study
