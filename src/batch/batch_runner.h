#pragma once
// rocksim_batch's runs: the set-up, then the runs one after another (the stores cleared before each, the
// random generator going on), each written out as soon as it has finished, so that the memory held does not
// grow with the number of runs.
#include <ostream>

#include "batch/batch_options.h"

namespace rs::batch {

// Writes the results to `out` (text or JSON) and errors and warnings to `err`. Returns the exit status:
// 0 when every run finished; 1 after a run-time error ("rocksim_batch: error CODE: MESSAGE" on `err`; errors of the
// slope file name it; running out of memory is error 7) or when `out` cannot be written.
int runBatch(const BatchOptions& options, std::ostream& out, std::ostream& err);

}  // namespace rs::batch
