#pragma once
// The main window's page logic: everything the product page, the payment page, the polling, the
// order history and the download page do on the window, as operations of one window object.
// The program's main window (CFrameWnd) derives from this class and adds the window's own
// wiring: layout, click dispatch, messages, timers, close behaviour and teardown order.
//
// Threads: the product-fetch and polling threads run FetchProduct and PollPaymentStatus; the
// queue worker runs ShowPayPage and FetchFileList; the transfers run in a download::TransferSet
// whose reports the UI thread drains (DrainTransferReports). None of them
// touches a control: every control change goes to the UI thread through the kit's dispatcher,
// and a thread that must wait for it uses Invoke, which answers "not done" once the window's
// modal run has ended, so no join can hang on a UI thread that no longer pumps.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "download/transfer_set.h"
#include "kit/kit.h"
#include "pages/download_page.h"
#include "pages/frame_state.h"
#include "pages/kit_window_host.h"
#include "pages/save_folder_panel.h"
#include "pages/skin_names.h"
#include "store/cancel_token.h"
#include "store/classify.h"
#include "store/request.h"

namespace pages {

// Window messages of the program (numbers relative to WM_USER = 1024).
inline constexpr std::uint32_t kWmHistoryPay = kit::kWmUser + 150;       // 1174
inline constexpr std::uint32_t kWmHistoryDownload = kit::kWmUser + 155;  // 1179
// Timers of the main window.
inline constexpr std::uint32_t kLoadingTimer = 2000;
inline constexpr std::uint32_t kSlideTimer = 2019;
// How often the loading page looks at the clock, and how long it waits for the product.
inline constexpr std::uint32_t kLoadingTickMs = 100;
inline constexpr std::int64_t kLoadingTimeOutSeconds = 60;
// How long each picture of the product page's carousel stays.
inline constexpr std::uint32_t kSlideIntervalMs = 3000;

// The two ways to pay; the payment buttons and the order history choose one.
enum class Payway { Wxpay, Alipay };

// The order-details line in the kit's mark-up around an item text.
std::u16string OrderDetailsLine(std::u16string_view itemText);

class MainWindowBase : public kit::WindowImplBase {
 public:
  MainWindowBase();
  ~MainWindowBase() override;

  FrameState& State() { return state_; }
  const store::RequestFrame& RequestFrame() const { return requestFrame_; }

  // ---- product: fetch thread and page (product fetch, product page) ----
  void FetchProduct();
  void FillProductPage();
  void ReadSelection();
  void OnSlideTimer();

  // ---- payment page, order creation, polling ----
  void BuildOrderDetails();
  void ShowPayPage(Payway payway);
  bool CreateOrder(std::string& qrImage);
  bool ShowQrImage(const std::string& bytes);
  void ReportConnectionFailure();
  void OnPrevUI();
  void PollPaymentStatus();

  // ---- order history ----
  void OpenOrderHistory();
  // The order history window while its modal run lasts, else null.
  kit::WindowImplBase* HistoryWindow() const { return historyWindow_; }
  // Called by the history window as it goes away.
  void ForgetHistoryWindow(const kit::WindowImplBase* window) {
    if (historyWindow_ == window) historyWindow_ = nullptr;
  }
  void OnHistoryPay(kit::WParam wParam);
  void OnHistoryDownload(kit::WParam wParam);

  // ---- download page and save folder ----
  DownloadPage& Downloads() { return downloads_; }
  SaveFolderPanel& FolderPanel() { return saveFolder_; }
  // The list's transfers (UI thread).
  download::TransferSet& Transfers() { return downloads_.Transfers(); }
  std::int32_t FileCount() const { return downloads_.FileCount(); }
  std::int32_t FinishedCount() const { return downloads_.FinishedCount(); }
  void UpdateFreeSpace() { saveFolder_.UpdateFreeSpace(); }
  // Stops running transfers (reported as stopped) and waits for their tasks, then releases the
  // pool and the transfers (UI thread).
  void TearDownTransfers();

  // The window is gone: the kept control pointers die with its control tree.
  void OnFinalMessage() override;

  // ---- seams for tests and the demo ----
  // The pause between two status requests (1500 ms in the program).
  void SetPollInterval(std::chrono::milliseconds interval) { pollInterval_ = interval; }
  // Ends the process after the all-files-downloaded box, at once and without further teardown
  // (std::_Exit in the program: the transfers have closed their files by then).
  void SetProcessExit(std::function<void(int)> exitProcess) {
    downloads_.SetProcessExit(std::move(exitProcess));
  }
  // Monotonic clock in nanoseconds for the loading time-out.
  void SetMonotonicClock(std::function<std::int64_t()> clock) { monotonicNow_ = std::move(clock); }

 protected:
  // Starts the polling thread, then the product-fetch thread.
  void StartWorkerThreads();
  // Sets the closing flags, cancels every store request in flight and wakes the polling pause;
  // joins nothing. Any thread (UI thread at the end of the run); calling it again does nothing new.
  void BeginShutdown();
  // BeginShutdown, then joins the polling and the product-fetch threads (UI thread).
  void StopWorkerThreads();
  // The loading time-out tick (timer 2000).
  void OnLoadingTimer();
  std::int64_t MonotonicNow() const { return monotonicNow_(); }

  // Runs a control change on the UI thread and waits for it; false when it was not done.
  bool OnUi(std::function<void()> change);
  // A message box owned by this window, shown on the UI thread; the caller waits for it.
  kit::MessageResult Box(std::u16string_view text, std::u16string_view caption,
                         kit::MessageIcon icon,
                         kit::MessageButtons buttons = kit::MessageButtons::Ok);
  void SelectTab(const skin::TabPage& page);
  void SetControlText(std::u16string_view name, std::u16string text);
  // Sleeps one polling interval; false as soon as the window is closing.
  bool PollPause();

  template <typename T>
  T* Find(std::u16string_view name) {
    return GetPaintManager().Find<T>(name);
  }

  FrameState state_;
  store::RequestFrame requestFrame_;
  std::uint32_t fingerprintChecksum_ = 0;
  store::CancelToken cancel_;

  // Controls kept by InitWindow; a control missing from the layout leaves its pointer null.
  kit::Control* closeBtn_ = nullptr;
  kit::Control* minBtn_ = nullptr;
  kit::Control* slide_ = nullptr;
  kit::Control* priceLabel_ = nullptr;
  kit::Control* saveDir_ = nullptr;
  kit::Control* diskSpace_ = nullptr;
  kit::Control* choiceDir_ = nullptr;

  KitWindowHost host_{*this, [this] { OpenOrderHistory(); }};
  PageContext context_{host_, state_, requestFrame_, cancel_};
  DownloadPage downloads_;
  SaveFolderPanel saveFolder_{host_};

  std::thread pollingThread_;
  std::thread productThread_;
  bool slideTimerStarted_ = false;
  bool loadingTimerStarted_ = false;
  std::int64_t openedAt_ = 0;

 private:
  void ApplyHistoryEntry(const nlohmann::json& entry);
  void HandlePaidReply(const nlohmann::json& files);

  kit::WindowImplBase* historyWindow_ = nullptr;
  std::chrono::milliseconds pollInterval_{1500};
  std::mutex pauseMutex_;
  std::condition_variable pauseWake_;
  std::function<std::int64_t()> monotonicNow_;
};

}  // namespace pages
