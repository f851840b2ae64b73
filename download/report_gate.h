#pragma once
// The gate every report of a transfer passes: open until the list's teardown closes it, after
// which nothing is reported, and the teardown can wait for the reports already on their way.
//
// Threads: Enter and Leave on any thread that reports (the transfer's, the UI thread for pause
// and continue); Close and WaitUntilIdle on the thread that tears the list down, never from
// inside a report; IsClosed anywhere.
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace download {

class ReportGate {
 public:
  // False once the gate is closed; otherwise the report is under way until Leave.
  bool Enter();
  void Leave();
  // Closes the gate; false when it was closed already. A report that enters afterwards is
  // refused; those under way go on (see WaitUntilIdle).
  bool Close();
  // Returns once no report that entered before Close is still under way.
  void WaitUntilIdle();

  bool IsClosed() const { return closed_.load(); }
  // The closed flag itself, for work that polls it to stop early (the size probe).
  const std::atomic<bool>& ClosedFlag() const { return closed_; }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int underWay_ = 0;
  std::atomic<bool> closed_{false};
};

}  // namespace download
