#pragma once
// The payment flow: the order-details line, the payment page with order creation and the QR
// code, the failure reports and the way back, and the polling thread that asks the store for the
// current order's status while a payment page waits, shows the scan and, on payment, moves to
// the download page with the order's files.
//
// Threads: BuildOrderDetails, ShowPayPage and what they call run on the task-queue worker; each
// control change is carried out on the UI thread and the worker waits for it, so the user sees
// the steps in order. PollPaymentStatus runs on the polling thread that StartPolling starts and
// JoinPolling joins. LeaveToProductPage runs on the UI thread; WakePolling on any thread.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "pages/download_page.h"
#include "pages/page_context.h"

namespace pages {

// The two ways to pay; the payment buttons and the order history choose one.
enum class Payway { Wxpay, Alipay };

// The order-details line in the kit's mark-up around an item text.
std::u16string OrderDetailsLine(std::u16string_view itemText);

class PaymentPage {
 public:
  // The paid order's files go to `downloads`.
  PaymentPage(PageContext context, DownloadPage& downloads);
  // Joins the polling thread.
  ~PaymentPage();
  PaymentPage(const PaymentPage&) = delete;
  PaymentPage& operator=(const PaymentPage&) = delete;

  // ---- payment page (task-queue worker) ----
  void BuildOrderDetails();
  void ShowPayPage(Payway payway);
  bool CreateOrder(std::string& qrImage);
  bool ShowQrImage(const std::string& bytes);
  // The box for a request that reached no answer (worded by its cause), then the product page.
  void ReportConnectionFailure(net::NetworkCause cause = net::NetworkCause::None);
  // The back button, after the product page has re-read the choice (UI thread).
  void LeaveToProductPage();

  // ---- polling ----
  void StartPolling();
  // The polling thread's body.
  void PollPaymentStatus();
  // Ends the pause between two requests at once; the window has set closing first.
  void WakePolling();
  void JoinPolling();
  // The pause between two status requests (1500 ms in the program).
  void SetPollInterval(std::chrono::milliseconds interval) { pollInterval_ = interval; }

 private:
  // Sleeps one polling interval; false as soon as the window is closing.
  bool PollPause();
  void HandlePaidReply(nlohmann::json files);

  PageContext ctx_;
  DownloadPage& downloads_;
  std::thread pollingThread_;
  std::chrono::milliseconds pollInterval_{1500};
  std::mutex pauseMutex_;
  std::condition_variable pauseWake_;
};

}  // namespace pages
