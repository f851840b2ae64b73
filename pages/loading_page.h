#pragma once
// The loading page, shown from the window's start until the product page: the spinner, and the
// time-out that shows "Failed", stops the spinner, ends the product fetch and lets the user close
// the window when no product has come after sixty whole seconds. UI thread only.
#include <cstdint>
#include <functional>
#include <utility>

#include "pages/page_host.h"

namespace pages {

// The time-out's timer, how often it looks at the clock, and how long it waits.
inline constexpr std::uint32_t kLoadingTimer = 2000;
inline constexpr std::uint32_t kLoadingTickMs = 100;
inline constexpr std::int64_t kLoadingTimeOutSeconds = 60;

class LoadingPage {
 public:
  explicit LoadingPage(PageHost& host);

  // Starts the time-out's timer, notes the time and starts the spinner.
  void Start();
  // The time-out's tick.
  void OnLoadingTimer();
  // Monotonic clock in nanoseconds (tests drive the time-out without waiting a minute).
  void SetMonotonicClock(std::function<std::int64_t()> clock) { monotonicNow_ = std::move(clock); }
  // Called when the time-out has shown its failure: nothing may go on fetching behind a page that
  // says the fetch failed.
  void SetOnGivenUp(std::function<void()> onGivenUp) { onGivenUp_ = std::move(onGivenUp); }

 private:
  PageHost& host_;
  std::function<std::int64_t()> monotonicNow_;
  std::function<void()> onGivenUp_;
  bool timerStarted_ = false;
  std::int64_t openedAt_ = 0;
};

}  // namespace pages
