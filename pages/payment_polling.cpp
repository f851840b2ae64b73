// The polling thread: while a payment page waits, asks the store for the current order's status
// once per interval, shows the scan, and on payment moves to the download page with the files.
#include <utility>

#include "kit/kit.h"
#include "pages/payment_page.h"
#include "pages/skin_names.h"
#include "pages/store_text.h"
#include "platform/text.h"
#include "store/classify.h"
#include "store/endpoints.h"

namespace pages {
namespace {
// The test is "more than", so the 301st counted request ends the wait; with 1500 ms pauses that is
// at least 300 x 1.5 = 450 seconds.
constexpr std::int32_t kRequestLimit = 300;
}

// May run only while no earlier thread is unjoined: assigning over a joinable std::thread ends the
// program.
void PaymentPage::StartPolling() {
  pollingThread_ = std::thread([this] { PollPaymentStatus(); });
}

// The empty lock matters: closing may be set outside the mutex, so the poller could have tested it
// and not yet be waiting. Passing through the mutex puts the notification after that moment;
// otherwise it could be lost and the pause run its full length.
void PaymentPage::WakePolling() {
  { std::lock_guard lock(pauseMutex_); }
  pauseWake_.notify_all();
}

void PaymentPage::JoinPolling() {
  if (pollingThread_.joinable()) {
    pollingThread_.join();
  }
}

bool PaymentPage::PollPause() {
  std::unique_lock lock(pauseMutex_);
  pauseWake_.wait_for(lock, pollInterval_, [this] { return ctx_.state.closing.load() != 0; });
  return ctx_.state.closing.load() == 0;
}

void PaymentPage::PollPaymentStatus() {
  for (;;) {
    if (ctx_.state.closing.load() != 0) {
      return;
    }
    const std::string orderSn = ctx_.state.OrderSn();
    if (ctx_.state.pollingSuspended.load() == 0 && !orderSn.empty()) {
      // Only requests count, so time with polling suspended does not use up the limit.
      ++ctx_.state.pollCount;
      store::StatusResult result;
      {
        const store::Reply reply =
            store::FetchOrderStatus(ctx_.requestFrame, orderSn, &ctx_.cancel);
        if (ctx_.state.closing.load() != 0) {
          return;
        }
        result = store::ClassifyStatusReply(reply);
      }  // the reply's text goes before a paid order's list is read from the result

      // Other outcomes change nothing here and the next round asks again, still counted toward the
      // limit.
      if (result.outcome == store::StatusOutcome::Status) {
        if (result.status == store::kStatusScanned) {
          ctx_.host.OnUi(
              [this] { ctx_.host.SetControlText(skin::kPayStatus, u"扫码成功，请支付！"); });
        } else if (result.status == store::kStatusPaid) {
          HandlePaidReply(std::move(result.files));
        }
      } else if (result.outcome == store::StatusOutcome::StoreError) {
        ctx_.state.pollingSuspended = 1;
        ctx_.host.Box(ShownStoreText(result.message), u"发生错误", kit::MessageIcon::Error);
        ctx_.host.CloseWithoutAsking();
        return;
      }
      if (ctx_.state.pollCount.load() > kRequestLimit) {
        ctx_.host.Box(u"等待时间太长，请重启后再次尝试！", u"超时退出", kit::MessageIcon::Error);
        ctx_.host.CloseWithoutAsking();
        return;
      }
    }
    if (!PollPause()) {
      return;
    }
  }
}

void PaymentPage::HandlePaidReply(nlohmann::json files) {
  // Set ahead of the early return below: the paid order is not asked about again, and the limit
  // check after this call sees 0.
  ctx_.state.pollCount = 0;
  ctx_.state.pollingSuspended = 1;
  bool hasDownTab = false;
  ctx_.host.OnUi([this, &hasDownTab] {
    ctx_.host.SelectTab(skin::kDownloadPage);
    hasDownTab = ctx_.host.Find<kit::TabLayout>(skin::kDownTablayout) != nullptr;
  });
  if (!hasDownTab) {
    return;
  }
  if (files.is_array()) {
    downloads_.BuildFileList(std::move(files));
  }
  ctx_.host.OnUi([this] { ctx_.host.SelectTab(skin::kFileList); });
  ctx_.host.Box(u"付款完成，您可以开始下载！", u"完成", kit::MessageIcon::None);
}

}  // namespace pages
