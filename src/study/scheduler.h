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
  // On the worker, before a rock once the record holds pieceRows rows of crossings and path points (of the
  // rocks before, whole), and once more at the run's end when it has taken rows before: takes rows out of the
  // record as it will (their values to the case, the rows to record.stored), so that no worker holds a long
  // run's rows. It runs on several workers at once.
  std::function<void(RunRecord&)> piece;
  std::function<void(RunRecord&)> finished;
  std::function<void(RunRecord&&)> write;
  // On the calling thread, whenever the next run to write has not finished yet, and once after the last:
  // what `write` has begun is to be completed now (the runs written so far committed).
  std::function<void()> waiting;
};

// The rows of crossings and path points a record gathers before they are offered to RunSink::piece.
inline constexpr size_t pieceRows = size_t{1} << 13;

// The default bound on the bytes of the records in flight and waiting for the writer.
inline constexpr int64_t defaultRecordBudget = int64_t{32} << 20;

// Runs `tasks` (each naming its case in `cases`; a unit of work is one run of a case) on `jobs` threads,
// started in the tasks' order and written in it, whatever order they finish in (a run that finished early
// waits for those before it; no run starts more than twice `jobs` tasks ahead of the next to be written).
// When `stop` becomes true no new run starts, the runs in progress are abandoned before their next rock, and
// runParallel returns after the runs already finished have been written. An exception from `piece`,
// `finished` or `write` stops the others and is rethrown.
//
// Memory is bounded by bytes, not by runs: the records being made and those waiting for the writer hold at
// most about `recordBudget` bytes together. A run whose record would pass it waits before its next rock until
// the writer has freed some; the run to be written next goes on regardless, so that a record larger than the
// budget still gets made.
void runParallel(const std::vector<CaseSetup>& cases, const std::vector<RunTask>& tasks, int jobs,
                 std::atomic<bool>& stop, const RunSink& sink, int64_t recordBudget = defaultRecordBudget);

// The same with nothing done on the workers.
void runParallel(const std::vector<CaseSetup>& cases, const std::vector<RunTask>& tasks, int jobs,
                 std::atomic<bool>& stop, const std::function<void(RunRecord&&)>& write);

}  // namespace rs::study
