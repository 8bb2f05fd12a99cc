/*
 * Worker threads claim task indices from an atomic counter, compute the runs and push the records
 * into a bounded queue, which the calling thread drains through write. One mutex guards the queue,
 * the count of running workers, the writer's failure flag and the first worker exception. Errors
 * on either side set stop, and are rethrown only after all threads are joined.
 */
#include "study/scheduler.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace rs::study {

void runParallel(const std::vector<CaseSetup>& cases, const std::vector<RunTask>& tasks, int jobs,
                 std::atomic<bool>& stop, const std::function<void(RunRecord&&)>& write) {
  if (tasks.empty()) return;
  // Zero or negative jobs still gives one thread, and there are never more threads than tasks.
  const size_t threads = static_cast<size_t>(std::max(1, std::min<int>(jobs, static_cast<int>(tasks.size()))));
  const size_t capacity = 2 * threads;

  std::mutex m;
  std::condition_variable ready;  // a record is queued, or a worker has finished
  std::condition_variable room;   // the queue has room, or the writer has given up
  std::deque<RunRecord> queue;
  size_t running = threads;
  bool writerFailed = false;
  std::exception_ptr workerError;
  std::atomic<size_t> next{0};

  auto worker = [&] {
    try {
      for (;;) {
        if (stop.load()) break;
        const size_t i = next.fetch_add(1);
        if (i >= tasks.size()) break;
        const RunTask& task = tasks[i];
        RunRecord rec = runCase(cases[static_cast<size_t>(task.caseIndex)], task, &stop);
        std::unique_lock lock(m);
        room.wait(lock, [&] { return queue.size() < capacity || writerFailed; });
        if (writerFailed) break;
        queue.push_back(std::move(rec));
        ready.notify_one();
      }
    } catch (const RunInterrupted&) {
      // abandoned between two rocks: nothing of the run is kept
    } catch (...) {
      std::lock_guard lock(m);
      if (!workerError) workerError = std::current_exception();
      stop = true;
    }
    std::lock_guard lock(m);
    // Reached on every way out of the loop, exceptions included; otherwise the writer would wait
    // forever.
    --running;
    ready.notify_one();
  };

  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (size_t t = 0; t < threads; ++t) pool.emplace_back(worker);

  std::exception_ptr writeError;
  for (;;) {
    std::unique_lock lock(m);
    ready.wait(lock, [&] { return !queue.empty() || running == 0; });
    if (queue.empty()) break;  // every worker has finished
    RunRecord rec = std::move(queue.front());
    queue.pop_front();
    room.notify_one();
    // Writing happens unlocked, so workers can queue records meanwhile.
    lock.unlock();
    try {
      write(std::move(rec));
    } catch (...) {
      writeError = std::current_exception();
      stop = true;
      std::lock_guard relock(m);
      writerFailed = true;
      // Wakes workers blocked on a full queue, which the join below would otherwise wait for
      // endlessly.
      room.notify_all();
      break;
    }
  }
  for (std::thread& t : pool) t.join();
  if (writeError) std::rethrow_exception(writeError);
  if (workerError) std::rethrow_exception(workerError);
}

}  // namespace rs::study
