/*
 * Counts the runs as they are written and reports them in the style chosen at construction. Each
 * runWritten call lowers its case's remaining count; a case reaching zero prints a line in one
 * style, while the other redraws the bar. Rate and time left are measured from construction.
 * Nothing is locked, so calls must not overlap.
 */
#include "study/progress.h"

#include <cstdio>

namespace rs::study {

Progress::Progress(std::ostream& out, ProgressStyle style, std::map<int64_t, int64_t> runsPerCase,
                   const std::map<int64_t, std::string>& caseNames)
    : out_(out), style_(style), left_(std::move(runsPerCase)), names_(caseNames) {
  for (const auto& [id, n] : left_) total_ += n;
  if (style_ == ProgressStyle::Bar) drawBar(true);
}

std::string Progress::clockText(double seconds) {
  // The negated comparison also catches NaN, and the upper limit keeps the cast below in range.
  if (!(seconds >= 0) || seconds > 1e9) return "?";
  const long long s = static_cast<long long>(seconds + 0.5);
  char buf[48];
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
  return buf;
}

void Progress::runWritten(const RunRecord& run) {
  ++done_;
  rocks_ += run.rocksReleased;
  if (run.error) ++errors_[run.caseId];
  const int64_t left = --left_[run.caseId];
  if (style_ == ProgressStyle::Lines && left == 0) {
    const int64_t errors = errors_[run.caseId];
    out_ << "case " << run.caseId << " done: " << names_[run.caseId] << " (" << done_ << " of " << total_
         << " runs written";
    if (errors > 0) out_ << "; " << errors << (errors == 1 ? " run" : " runs") << " of this case stopped by an error";
    out_ << ")\n";
    out_.flush();
  }
  // The last run is drawn even within 100 ms of the previous drawing.
  if (style_ == ProgressStyle::Bar) drawBar(done_ == total_);
}

void Progress::drawBar(bool force) {
  const auto now = std::chrono::steady_clock::now();
  if (!force && drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  drawn_ = true;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  constexpr int width = 30;
  const int filled = total_ > 0 ? static_cast<int>(done_ * width / total_) : width;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(width - filled), '.');
  char line[160];
  const double rate = elapsed > 0 ? static_cast<double>(rocks_) / elapsed : 0;
  // Assumes the remaining runs take the average time so far: 20 of 100 runs in 10 s gives 10 * 80
  // / 20 = 40 s.
  const std::string left =
      done_ > 0 ? clockText(elapsed * static_cast<double>(total_ - done_) / static_cast<double>(done_)) : "?";
  std::snprintf(line, sizeof line, "\r[%s] %lld/%lld runs  %.0f rocks/s  %s left ", bar.c_str(),
                static_cast<long long>(done_), static_cast<long long>(total_), rate, left.c_str());
  // Erases what a longer earlier line left to the right.
  out_ << line << "\x1b[K";
  out_.flush();
}

void Progress::finish() {
  if (style_ == ProgressStyle::Bar) {
    drawBar(true);
    out_ << "\n";
    out_.flush();
  }
}

}  // namespace rs::study
