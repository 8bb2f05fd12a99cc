#pragma once
// The exit statuses of rocksim_study's commands (the study's and the reports'), in one place.
namespace rs {

inline constexpr int exitDone = 0;     // everything asked was done (runs stopped by a run-time error included)
inline constexpr int exitFailure = 1;  // any other failure, an interruption included
inline constexpr int exitUsage = 2;    // a usage or study-file error: nothing written

}  // namespace rs
