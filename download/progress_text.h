#pragma once
// The texts and figures a download row shows, kept free of any window code so that the rules
// (units, rounding, state names, the one-time "all finished" trigger) are testable on their own.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace download {

// "hh:mm:ss" of the remaining time of a transfer; hours are not limited to two digits. Empty
// when the speed is 0 (nothing to estimate from).
std::u16string RemainingTimeText(double announced, double receivedNow, double speed);
// The same formatting for a number of seconds (truncated), e.g. 3725 -> "01:02:05".
std::u16string FormatDuration(double seconds);

// A speed in bytes per second with its unit: the next unit is used only when the speed is
// strictly above the unit's size, so 1024 stays "1024.00B/s" and 2048 becomes "2.00kB/s".
std::u16string FormatSpeed(double bytesPerSecond);
// The row's info line: "速度：<speed>, 剩余时间：<remaining>".
std::u16string ProgressInfoText(double bytesPerSecond, std::u16string_view remainingText);

// The info line of a row: ProgressInfoText while a length is announced; for a file whose server
// announces none, the bytes received so far and the speed ("已接收：1.50M, 速度：...").
std::u16string RowInfoText(double announced, double received, double bytesPerSecond,
                           std::u16string_view remainingText);

// received / announced x 100 truncated, kept within 0..100; 0 while nothing is announced.
int ProgressPercent(double announced, double received);

// The row's state text for a state code; unknown codes read "就绪".
std::u16string StateText(int code);
// True for the codes after which a file counts as finished (done or failed).
bool IsFinishingState(int code);
// The row's state text while a transfer waits before try attempt of attempts ("重试中（1/5）",
// short enough for the state column), and the tool tip that says why.
std::u16string RetryText(int attempt, int attempts);
std::u16string RetryToolTip(int attempt, int attempts);

// Counts finished files against the number of files in the list. FinishOne increments and
// compares in one atomic step, so of several workers finishing together exactly one is told
// that it finished the last file.
class FinishedCounter {
 public:
  void AddFiles(std::int32_t count) { files_.fetch_add(count); }
  void Reset() {
    files_.store(0);
    finished_.store(0);
  }
  // True only for the call that makes the finished count equal to the file count.
  bool FinishOne() { return finished_.fetch_add(1) + 1 == files_.load(); }

  std::int32_t Files() const { return files_.load(); }
  std::int32_t Finished() const { return finished_.load(); }

 private:
  std::atomic<std::int32_t> files_{0};
  std::atomic<std::int32_t> finished_{0};
};

}  // namespace download
