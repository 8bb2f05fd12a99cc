#pragma once
// Runs a study's tasks on several threads and hands each finished run to one writer, on the calling thread.
#include <atomic>
#include <functional>
#include <vector>

#include "study/case_run.h"

namespace rs::study {

// Runs `tasks` (each naming its case in `cases`) on `jobs` threads. `write` is called on the calling thread
// for every finished run, one at a time, in the order the runs finish. When `stop` becomes true no new run
// starts, the runs in progress are abandoned before their next rock, and runParallel returns after the
// runs already finished have been written. An exception from `write` stops the others and is rethrown.
// At most a few finished runs wait for the writer at any time, so memory stays bounded.
void runParallel(const std::vector<CaseSetup>& cases, const std::vector<RunTask>& tasks, int jobs,
                 std::atomic<bool>& stop, const std::function<void(RunRecord&&)>& write);

}  // namespace rs::study
