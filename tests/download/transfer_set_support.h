#pragma once
// Drives a download::TransferSet the way the window does: the test's thread plays the UI thread,
// draining the set when it asks for it (and at least every 20 ms) and keeping every report.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/transfer_set.h"

namespace downloadtest {

class SetDriver {
 public:
  using Clock = std::chrono::steady_clock;

  // Files are served by the store at urls[i] (index i); tasks run on the program's thread pool,
  // at most `tasks` at once.
  SetDriver(std::vector<download::TransferFile> files, std::string caFile,
            std::vector<std::chrono::milliseconds> retryDelays, int tasks = 32);
  ~SetDriver();

  download::TransferSet& Set() { return *set_; }
  // Drains (as the UI thread) until done() holds or the deadline passes; false on the deadline.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline);
  // Drains for the whole period, keeping the reports.
  void PumpFor(std::chrono::milliseconds period);

  const std::vector<download::TransferEvent>& Events() const { return events_; }
  std::vector<int> States(int index) const {
    return Codes(index, download::TransferEvent::Kind::State);
  }
  std::vector<int> RetryAttempts(int index) const {
    return Codes(index, download::TransferEvent::Kind::Retry);
  }
  // Progress reports of index at or after report number from.
  std::size_t ProgressSince(int index, std::size_t from) const;
  int AllFinishedReports() const { return allFinishedReports_; }
  // The tasks the set handed to the pool so far.
  int TasksHandedOut() const { return tasksHandedOut_.load(); }
  bool AnyFailed() const { return anyFailed_; }
  const std::vector<download::DiskProblem>& DiskProblems() const { return diskProblems_; }

 private:
  void DrainOnce();
  std::vector<int> Codes(int index, download::TransferEvent::Kind kind) const;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool drainRequested_ = false;
  std::atomic<int> tasksHandedOut_{0};
  std::unique_ptr<download::TransferSet> set_;
  std::vector<download::TransferEvent> events_;
  int allFinishedReports_ = 0;
  bool anyFailed_ = false;
  std::vector<download::DiskProblem> diskProblems_;
};

}  // namespace downloadtest
