#include "study/scheduler.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

namespace rs::study {

namespace {

// What the workers and the writer share.
struct Pool {
  Pool(int64_t bytes, std::atomic<bool>& stopFlag) : budget(bytes), stop(stopFlag) {}

  struct Queued {
    RunRecord record;
    int64_t bytes = 0;
  };

  const int64_t budget;
  std::atomic<bool>& stop;
  std::mutex m;
  std::condition_variable ready;  // a record is queued, or a worker has finished
  std::condition_variable gate;   // bytes were freed, or the earliest run in progress changed
  std::deque<Queued> queue;
  std::atomic<int64_t> held{0};  // bytes of the records in flight, queued and being written
  int64_t queuedBytes = 0;       // of the records queued and being written
  std::set<size_t> inFlight;     // task indices of the runs in progress
  size_t next = 0;               // the next task to start
  size_t running = 0;            // workers not yet finished
  bool writerFailed = false;
  std::exception_ptr workerError;
};

// One worker's account of its run's record, told before each rock.
class Pacer final : public RunPacer {
 public:
  Pacer(Pool& pool, size_t task) : pool_(pool), task_(task) {}

  void recordGrew(int64_t bytes) override {
    const int64_t delta = bytes - reported_;
    reported_ = bytes;
    if (pool_.held.fetch_add(delta) + delta <= pool_.budget) return;
    std::unique_lock lock(pool_.m);
    // Over the budget: wait for the writer. The earliest run in progress waits only while what waits for the
    // writer is over the budget by itself, so that something always goes on and the next record is being
    // made while the writer writes the last.
    while (!(pool_.held.load() <= pool_.budget || pool_.stop.load() || pool_.writerFailed ||
             (*pool_.inFlight.begin() == task_ && pool_.queuedBytes <= pool_.budget)))
      pool_.gate.wait_for(lock, std::chrono::milliseconds(100));
  }

  int64_t reported() const { return reported_; }

 private:
  Pool& pool_;
  const size_t task_;
  int64_t reported_ = 0;
};

}  // namespace

void runParallel(const std::vector<CaseSetup>& cases, const std::vector<RunTask>& tasks, int jobs,
                 std::atomic<bool>& stop, const RunSink& sink, int64_t recordBudget) {
  if (tasks.empty()) return;
  const size_t threads = static_cast<size_t>(std::max(1, std::min<int>(jobs, static_cast<int>(tasks.size()))));
  Pool pool(recordBudget, stop);
  pool.running = threads;

  auto worker = [&] {
    for (;;) {
      size_t i = 0;
      {
        std::lock_guard lock(pool.m);
        if (stop.load() || pool.writerFailed || pool.next >= tasks.size()) break;
        i = pool.next++;
        pool.inFlight.insert(i);
      }
      Pacer pacer(pool, i);
      auto leave = [&](int64_t bytes) {
        pool.held.fetch_sub(bytes);
        pool.inFlight.erase(i);
        pool.gate.notify_all();
      };
      try {
        const RunTask& task = tasks[i];
        RunRecord rec = runCase(cases[static_cast<size_t>(task.caseIndex)], task, &stop, nullptr, &pacer);
        if (sink.finished) sink.finished(rec);
        const int64_t bytes = recordBytes(rec);
        std::lock_guard lock(pool.m);
        if (pool.writerFailed) {
          leave(pacer.reported());
          break;
        }
        pool.held.fetch_add(bytes - pacer.reported());
        pool.inFlight.erase(i);
        pool.queuedBytes += bytes;
        pool.queue.push_back(Pool::Queued{std::move(rec), bytes});
        pool.ready.notify_one();
        pool.gate.notify_all();
      } catch (const RunInterrupted&) {
        // abandoned between two rocks: nothing of the run is kept
        std::lock_guard lock(pool.m);
        leave(pacer.reported());
        break;
      } catch (...) {
        std::lock_guard lock(pool.m);
        leave(pacer.reported());
        if (!pool.workerError) pool.workerError = std::current_exception();
        stop = true;
        break;
      }
    }
    std::lock_guard lock(pool.m);
    --pool.running;
    pool.ready.notify_one();
    pool.gate.notify_all();
  };

  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (size_t t = 0; t < threads; ++t) workers.emplace_back(worker);

  std::exception_ptr writeError;
  for (;;) {
    std::unique_lock lock(pool.m);
    pool.ready.wait(lock, [&] { return !pool.queue.empty() || pool.running == 0; });
    if (pool.queue.empty()) break;  // every worker has finished
    Pool::Queued q = std::move(pool.queue.front());
    pool.queue.pop_front();
    lock.unlock();
    try {
      sink.write(std::move(q.record));
    } catch (...) {
      writeError = std::current_exception();
      stop = true;
      std::lock_guard relock(pool.m);
      pool.writerFailed = true;
      pool.gate.notify_all();
      break;
    }
    { RunRecord freed = std::move(q.record); }  // its memory given back before the workers are told
    lock.lock();
    pool.held.fetch_sub(q.bytes);
    pool.queuedBytes -= q.bytes;
    pool.gate.notify_all();
  }
  for (std::thread& t : workers) t.join();
  if (writeError) std::rethrow_exception(writeError);
  if (pool.workerError) std::rethrow_exception(pool.workerError);
}

void runParallel(const std::vector<CaseSetup>& cases, const std::vector<RunTask>& tasks, int jobs,
                 std::atomic<bool>& stop, const std::function<void(RunRecord&&)>& write) {
  runParallel(cases, tasks, jobs, stop, RunSink{nullptr, write});
}

}  // namespace rs::study
