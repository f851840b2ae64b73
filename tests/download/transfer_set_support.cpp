/*
 * Feeds a transfer set's tasks to the shared thread pool and collects what the set reports on the
 * test's own thread. Pool threads only raise a flag and wake that thread; the pump loop then
 * drains the set into the stored reports, which therefore need no lock.
 */
#include "transfer_set_support.h"

#include "exec/thread_pool.h"

namespace downloadtest {

SetDriver::SetDriver(std::vector<download::TransferFile> files, std::string caFile,
                     std::vector<std::chrono::milliseconds> retryDelays, int tasks) {
  ThreadPool::Instance();  // made on this thread, as the program makes it on the UI thread
  download::TransferSet::Options options;
  options.caFile = std::move(caFile);
  options.retryDelays = std::move(retryDelays);
  options.tasks = tasks;
  options.runTask = [this](std::function<void()> task) {
    ++tasksHandedOut_;
    try {
      ThreadPool::Instance().Commit(std::move(task));
      return true;
    } catch (const std::runtime_error&) {
      return false;
    }
  };
  // The flag is set under the mutex so that a request landing between the pump's check and its
  // sleep is not lost.
  options.requestDrain = [this] {
    {
      std::lock_guard lock(mutex_);
      drainRequested_ = true;
    }
    wake_.notify_all();
  };
  set_ = std::make_unique<download::TransferSet>(std::move(options));
  set_->Replace(files);
}

SetDriver::~SetDriver() {
  // The set goes before the pool and the members its callbacks reach through this.
  set_->StopAll();
  set_.reset();
  ThreadPool::Release();  // a fresh pool for the next test
}

void SetDriver::DrainOnce() {
  download::TransferSet::Drained drained = set_->Drain();
  for (auto& event : drained.events) events_.push_back(std::move(event));
  if (drained.diskProblem) diskProblems_.push_back(*drained.diskProblem);
  if (drained.allFinished) {
    ++allFinishedReports_;
    anyFailed_ = drained.anyFailed;
  }
}

// Drains before testing done() and the deadline, so even a zero deadline collects once. Clearing
// the flag before the next drain keeps a request made during that drain for the following wait.
bool SetDriver::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  for (;;) {
    DrainOnce();
    if (done()) return true;
    if (Clock::now() >= end) return false;
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return drainRequested_; });
    drainRequested_ = false;
  }
}

void SetDriver::PumpFor(std::chrono::milliseconds period) {
  PumpUntil([] { return false; }, period);
}

std::vector<int> SetDriver::Codes(int index, download::TransferEvent::Kind kind) const {
  std::vector<int> codes;
  for (const auto& event : events_) {
    if (event.index == index && event.kind == kind) codes.push_back(event.code);
  }
  return codes;
}

// With 12 events and from 10, only events 10 and 11 are looked at; from at the end gives 0.
std::size_t SetDriver::ProgressSince(int index, std::size_t from) const {
  std::size_t count = 0;
  for (std::size_t i = from; i < events_.size(); ++i) {
    count +=
        events_[i].index == index && events_[i].kind == download::TransferEvent::Kind::Progress;
  }
  return count;
}

}  // namespace downloadtest
