#pragma once
// Long work without the GIL that Ctrl+C still stops.
#include <atomic>
#include <functional>

namespace rs::python {

// Runs `job` on a thread of its own, without the GIL, while the calling thread waits for it. The waiting
// thread looks at Python's signals every tenth of a second: when a handler raises (KeyboardInterrupt on
// Ctrl+C), `stop` is set for the job, the job is waited for, and the Python error is raised. An exception
// thrown by the job is thrown again on the calling thread. Called with the GIL held.
void runWithoutGil(const std::function<void(std::atomic<bool>& stop)>& job);

}  // namespace rs::python
