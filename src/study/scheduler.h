#pragma once
// Runs a study's tasks on several threads and hands each finished run to one writer, on the calling thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "study/case_run.h"

namespace rs::study {

// What the scheduler does with each finished run: `finished` on the worker that made it (it may take what it
// needs from the record and drop what is not to be written; it runs on several workers at once), then
// `write` on the calling thread, one run at a time, in the order the runs were queued.
struct RunSink {
  std::function<void(RunRecord&)> finished;
  std::function<void(RunRecord&&)> write;
};

// The default bound on the bytes of the records in flight and waiting for the writer.
inline constexpr int64_t defaultRecordBudget = int64_t{32} << 20;

// Runs `tasks` (each naming its case in `cases`; a unit of work is one run of a case) on `jobs` threads, in
// the tasks' order. When `stop` becomes true no new run starts, the runs in progress are abandoned before
// their next rock, and runParallel returns after the runs already finished have been written. An exception
// from `finished` or `write` stops the others and is rethrown.
//
// Memory is bounded by bytes, not by runs: the records being made and those waiting for the writer hold at
// most about `recordBudget` bytes together. A run whose record would pass it waits before its next rock until
// the writer has freed some; the earliest run in progress goes on regardless, so that a record larger than the
// budget still gets made and the next record is on its way while the writer writes one.
void runParallel(const std::vector<CaseSetup>& cases, const std::vector<RunTask>& tasks, int jobs,
                 std::atomic<bool>& stop, const RunSink& sink, int64_t recordBudget = defaultRecordBudget);

// The same with nothing done on the workers.
void runParallel(const std::vector<CaseSetup>& cases, const std::vector<RunTask>& tasks, int jobs,
                 std::atomic<bool>& stop, const std::function<void(RunRecord&&)>& write);

}  // namespace rs::study
