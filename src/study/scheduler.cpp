#include "study/scheduler.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace rs::study {

namespace {

// What the workers and the writer share.
struct Pool {
  Pool(int64_t bytes, std::atomic<bool>& stopFlag, size_t ahead) : budget(bytes), stop(stopFlag), window(ahead) {}

  struct Queued {
    RunRecord record;
    int64_t bytes = 0;
  };

  const int64_t budget;
  std::atomic<bool>& stop;
  const size_t window;  // how far beyond the next task to write a task may start
  std::mutex m;
  std::condition_variable ready;   // a record is queued, a run was given up, or a worker has finished
  std::condition_variable gate;    // bytes were freed, or a run was written or given up
  std::map<size_t, Queued> queue;  // by task index
  std::set<size_t> givenUp;        // task indices of runs abandoned or failed: never written
  size_t nextToWrite = 0;
  std::atomic<int64_t> held{0};  // bytes of the records in flight, queued and being written
  int64_t queuedBytes = 0;       // of the records queued and being written
  size_t next = 0;               // the next task to start
  size_t running = 0;            // workers not yet finished
  bool writerFailed = false;
  std::exception_ptr workerError;
};

// One worker's account of its run's record, told before each rock: it offers the record's rows to the sink
// in pieces and waits while the records in flight hold more than the budget.
class Pacer final : public RunPacer {
 public:
  Pacer(Pool& pool, size_t task, const RunSink& sink) : pool_(pool), task_(task), sink_(sink) {}

  void beforeRock(RunRecord& record) override {
    if (sink_.piece && record.passes.size() + record.paths.size() >= pieceRows) {
      sink_.piece(record);
      pieces_ = true;
    }
    const int64_t bytes = recordBytes(record);
    const int64_t delta = bytes - reported_;
    reported_ = bytes;
    if (pool_.held.fetch_add(delta) + delta <= pool_.budget) return;
    std::unique_lock lock(pool_.m);
    // Over the budget: wait for the writer, unless this is the run it is to write next (the runs are written
    // in order), which goes on regardless, so that something always goes on.
    while (
        !(pool_.held.load() <= pool_.budget || pool_.stop.load() || pool_.writerFailed || pool_.nextToWrite == task_))
      pool_.gate.wait_for(lock, std::chrono::milliseconds(100));
  }

  int64_t reported() const { return reported_; }
  bool tookPieces() const { return pieces_; }

 private:
  Pool& pool_;
  const size_t task_;
  const RunSink& sink_;
  int64_t reported_ = 0;
  bool pieces_ = false;
};

}  // namespace

void runParallel(const std::vector<CaseSetup>& cases, const std::vector<RunTask>& tasks, int jobs,
                 std::atomic<bool>& stop, const RunSink& sink, int64_t recordBudget) {
  if (tasks.empty()) return;
  const size_t threads = static_cast<size_t>(std::max(1, std::min<int>(jobs, static_cast<int>(tasks.size()))));
  Pool pool(recordBudget, stop, 2 * threads);
  pool.running = threads;

  auto worker = [&] {
    for (;;) {
      size_t i = 0;
      {
        std::unique_lock lock(pool.m);
        pool.gate.wait(lock, [&] {
          return stop.load() || pool.writerFailed || pool.next >= tasks.size() ||
                 pool.next < pool.nextToWrite + pool.window;
        });
        if (stop.load() || pool.writerFailed || pool.next >= tasks.size()) break;
        i = pool.next++;
      }
      Pacer pacer(pool, i, sink);
      // A run that is not written: its bytes given back, the writer told to pass it by.
      auto giveUp = [&](int64_t bytes) {
        pool.held.fetch_sub(bytes);
        pool.givenUp.insert(i);
        pool.ready.notify_one();
        pool.gate.notify_all();
      };
      try {
        const RunTask& task = tasks[i];
        RunRecord rec = runCase(cases[static_cast<size_t>(task.caseIndex)], task, &stop, nullptr, &pacer);
        if (pacer.tookPieces()) sink.piece(rec);
        if (sink.finished) sink.finished(rec);
        const int64_t bytes = recordBytes(rec);
        std::lock_guard lock(pool.m);
        if (pool.writerFailed) {
          giveUp(pacer.reported());
          break;
        }
        pool.held.fetch_add(bytes - pacer.reported());
        pool.queuedBytes += bytes;
        pool.queue.emplace(i, Pool::Queued{std::move(rec), bytes});
        pool.ready.notify_one();
        pool.gate.notify_all();
      } catch (const RunInterrupted&) {
        // abandoned between two rocks: nothing of the run is kept
        std::lock_guard lock(pool.m);
        giveUp(pacer.reported());
        break;
      } catch (...) {
        std::lock_guard lock(pool.m);
        giveUp(pacer.reported());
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
  auto failed = [&] {
    writeError = std::current_exception();
    stop = true;
    std::lock_guard relock(pool.m);
    pool.writerFailed = true;
    pool.gate.notify_all();
  };
  for (;;) {
    std::unique_lock lock(pool.m);
    if (sink.waiting && !pool.queue.count(pool.nextToWrite)) {
      lock.unlock();
      try {
        sink.waiting();
      } catch (...) {
        failed();
        break;
      }
      lock.lock();
    }
    // The next run in the tasks' order: queued, given up, or still to come while a worker goes on (a task
    // that never started has no queued run after it).
    pool.ready.wait(lock, [&] {
      return pool.queue.count(pool.nextToWrite) || pool.givenUp.count(pool.nextToWrite) || pool.running == 0;
    });
    if (pool.givenUp.count(pool.nextToWrite)) {
      ++pool.nextToWrite;
      pool.gate.notify_all();
      continue;
    }
    const auto found = pool.queue.find(pool.nextToWrite);
    if (found == pool.queue.end()) break;  // every worker has finished
    Pool::Queued q = std::move(found->second);
    pool.queue.erase(found);
    lock.unlock();
    try {
      sink.write(std::move(q.record));
    } catch (...) {
      failed();
      break;
    }
    { RunRecord freed = std::move(q.record); }  // its memory (and scratch file) given back before the workers are told
    lock.lock();
    ++pool.nextToWrite;
    pool.held.fetch_sub(q.bytes);
    pool.queuedBytes -= q.bytes;
    pool.gate.notify_all();
  }
  // What was written before is completed, also after a write that failed (which wrote nothing).
  if (sink.waiting) {
    try {
      sink.waiting();
    } catch (...) {
      if (!writeError) failed();
    }
  }
  for (std::thread& t : workers) t.join();
  // What was queued but never written (the writer failed) goes with its scratch files.
  pool.queue.clear();
  if (writeError) std::rethrow_exception(writeError);
  if (pool.workerError) std::rethrow_exception(pool.workerError);
}

void runParallel(const std::vector<CaseSetup>& cases, const std::vector<RunTask>& tasks, int jobs,
                 std::atomic<bool>& stop, const std::function<void(RunRecord&&)>& write) {
  runParallel(cases, tasks, jobs, stop, RunSink{nullptr, nullptr, write, nullptr});
}

}  // namespace rs::study
