#pragma once
// The main window's handling of the order history window's two requests: pay an unpaid earlier
// order again, or download a paid one again.
//
// Threads: OnHistoryPay and OnHistoryDownload run on the UI thread (the window's messages); the
// tasks they post run on the task-queue worker.
#include <functional>

#include "kit/types.h"
#include "pages/download_page.h"
#include "pages/order_rows.h"
#include "pages/page_context.h"
#include "pages/payment_page.h"

namespace pages {

class OrderHistory {
 public:
  // Hands a task to the window's task queue.
  using TaskPoster = std::function<void(std::function<void()>)>;

  OrderHistory(PageContext context, PaymentPage& payment, DownloadPage& downloads,
               TaskPoster postTask);

  // kWmHistoryPay: the entry at `wParam` becomes the current order and its payment page opens.
  void OnHistoryPay(kit::WParam wParam);
  // kWmHistoryDownload: polling stops, the entry at `wParam` becomes the current order and its
  // file list is fetched again.
  void OnHistoryDownload(kit::WParam wParam);

 private:
  void ApplyHistoryEntry(const nlohmann::json& entry);

  PageContext ctx_;
  PaymentPage& payment_;
  DownloadPage& downloads_;
  TaskPoster postTask_;
};

}  // namespace pages
