#include "pages/main_window_base.h"

#include <chrono>
#include <cstdlib>
#include <utility>

#include "exec/thread_pool.h"
#include "pages/client_values.h"
#include "pages/skin_names.h"
#include "platform/digest.h"
#include "platform/os.h"
#include "store/settings.h"
#include "store/user_agent.h"

namespace pages {
namespace {

// Hands a transfer to a worker of the pool; false once the pool is being torn down.
bool RunTransfer(std::function<void()> task) {
  try {
    // The future is dropped: each transfer reports through the set.
    ThreadPool::Instance().Commit([task = std::move(task)] {
      // Transfers are bulk work: the UI thread gets the processor first on a busy machine.
      platform::LowerCurrentThreadPriority();
      task();
    });
    return true;
  } catch (const std::runtime_error&) {
    return false;  // the pool is being torn down: the window is closing
  }
}

std::int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

MainWindowBase::MainWindowBase() : downloads_(context_, &RunTransfer), monotonicNow_(&SteadyNowNs) {
  // The pool's first Instance() starts its 16 workers before any download can be started.
  ThreadPool::Instance();
  const std::string& fingerprint = Client().fingerprint;
  fingerprintChecksum_ = platform::Crc32(fingerprint);
  const store::StoreSettings settings = store::LoadStoreSettings();
  requestFrame_.baseUrl = settings.baseUrl;
  requestFrame_.caFile = settings.caFile;
  requestFrame_.userAgent = store::UserAgentForRequests(store::BuildUserAgent());
  requestFrame_.channel = Client().channel;
}

MainWindowBase::~MainWindowBase() {
  // The derived window runs the ordered teardown; this only makes sure no thread outlives us.
  StopWorkerThreads();
  TearDownTransfers();
}

void MainWindowBase::StartWorkerThreads() {
  pollingThread_ = std::thread([this] { PollPaymentStatus(); });
  productThread_ = std::thread([this] { FetchProduct(); });
}

void MainWindowBase::BeginShutdown() {
  state_.pollingSuspended = 1;
  state_.closing = 1;
  // A request in flight is cancelled instead of being waited for: nothing is done with a reply
  // once closing is set, and an unreachable or silent store would otherwise hold the joins (and
  // the queue's stop) for minutes or for ever. Every request of the window takes this token.
  cancel_.Cancel();
  { std::lock_guard lock(pauseMutex_); }
  pauseWake_.notify_all();
}

void MainWindowBase::StopWorkerThreads() {
  BeginShutdown();
  if (pollingThread_.joinable()) {
    pollingThread_.join();
  }
  if (productThread_.joinable()) {
    productThread_.join();
  }
}

void MainWindowBase::OnFinalMessage() {
  closeBtn_ = minBtn_ = slide_ = priceLabel_ = nullptr;
  saveDir_ = diskSpace_ = choiceDir_ = nullptr;
  downloads_.ForgetRows();
}

void MainWindowBase::TearDownTransfers() {
  downloads_.StopTransfers();
  if (ThreadPool::Exists()) {
    ThreadPool::Release();
  }
  downloads_.ReleaseTransfers();
}

bool MainWindowBase::PollPause() {
  std::unique_lock lock(pauseMutex_);
  pauseWake_.wait_for(lock, pollInterval_, [this] { return state_.closing.load() != 0; });
  return state_.closing.load() == 0;
}

void MainWindowBase::OnLoadingTimer() {
  constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
  const std::int64_t elapsedSeconds = (MonotonicNow() - openedAt_) / kNanosecondsPerSecond;
  if (elapsedSeconds <= kLoadingTimeOutSeconds) {
    return;
  }
  KillTimer(kLoadingTimer);
  loadingTimerStarted_ = false;
  if (auto* failed = Find<kit::Control>(skin::kFailed)) {
    failed->SetVisible(true);
  }
  if (closeBtn_ != nullptr) {
    closeBtn_->SetEnabled(true);
  }
}

bool MainWindowBase::OnUi(std::function<void()> change) {
  return kit::UiDispatcher::Instance().Invoke(std::move(change));
}

kit::MessageResult MainWindowBase::Box(std::u16string_view text, std::u16string_view caption,
                                       kit::MessageIcon icon, kit::MessageButtons buttons) {
  return kit::MessageBox(this, text, caption, icon, buttons);
}

void MainWindowBase::SelectTab(const skin::TabPage& page) {
  if (auto* tab = Find<kit::TabLayout>(page.layout)) {
    tab->SelectItem(page.index);
  }
}

void MainWindowBase::SetControlText(std::u16string_view name, std::u16string text) {
  if (auto* control = Find<kit::Control>(name)) {
    control->SetText(std::move(text));
  }
}

}  // namespace pages
