/*
 * Runs the loading page's time-out on the UI thread. Start must come before the ticks, because it
 * records the time they measure from. Each tick returns early until the limit has passed, then
 * shows the failure and calls the given-up callback.
 */
#include "pages/loading_page.h"

#include <chrono>

#include "kit/kit.h"
#include "pages/skin_names.h"

namespace pages {
namespace {

std::int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

LoadingPage::LoadingPage(PageHost& host) : host_(host), monotonicNow_(&SteadyNowNs) {}

void LoadingPage::Start() {
  kit::ExpectUiThread("LoadingPage::Start");
  timerStarted_ = host_.SetTimer(kLoadingTimer, kLoadingTickMs);
  openedAt_ = monotonicNow_();
  if (auto* loading = host_.Find<kit::LoadingSpinner>(skin::kLoading)) {
    loading->Start();
  }
}

void LoadingPage::OnLoadingTimer() {
  kit::ExpectUiThread("LoadingPage::OnLoadingTimer");
  constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
  // Division drops the fraction: 60.9 s counts as 60 and still waits, so giving up needs 61 s.
  const std::int64_t elapsedSeconds = (monotonicNow_() - openedAt_) / kNanosecondsPerSecond;
  if (elapsedSeconds <= kLoadingTimeOutSeconds) {
    return;
  }
  // Killing the timer first keeps later ticks from repeating the failure steps.
  host_.KillTimer(kLoadingTimer);
  timerStarted_ = false;
  if (auto* failed = host_.Find<kit::Control>(skin::kFailed)) {
    failed->SetVisible(true);
  }
  // A spinner that turns beside "failed" says the opposite of the text.
  if (auto* loading = host_.Find<kit::LoadingSpinner>(skin::kLoading)) {
    loading->Stop();
  }
  host_.SetControlEnabled(skin::kCloseButton, true);
  // The callback is optional; calling an empty std::function would throw.
  if (onGivenUp_) onGivenUp_();
}

}  // namespace pages
