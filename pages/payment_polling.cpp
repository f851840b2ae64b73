// The polling thread: while a payment page waits, asks the store for the current order's status
// once per interval, shows the scan, and on payment moves to the download page with the files.
#include "kit/kit.h"
#include "pages/main_window_base.h"
#include "pages/skin_names.h"
#include "platform/text.h"
#include "store/classify.h"
#include "store/endpoints.h"

namespace pages {
namespace {
constexpr std::int32_t kRequestLimit = 300;
}

void MainWindowBase::PollPaymentStatus() {
  for (;;) {
    if (state_.closing.load() != 0) {
      return;
    }
    const std::string orderSn = state_.OrderSn();
    if (state_.pollingSuspended.load() == 0 && !orderSn.empty()) {
      ++state_.pollCount;
      const store::Reply reply = store::FetchOrderStatus(requestFrame_, orderSn, &cancel_);
      if (state_.closing.load() != 0) {
        return;
      }
      const store::StatusResult result = store::ClassifyStatusReply(reply);
      if (result.outcome == store::StatusOutcome::Status) {
        if (result.status == store::kStatusScanned) {
          OnUi([this] { SetControlText(skin::kPayStatus, u"扫码成功，请支付！"); });
        } else if (result.status == store::kStatusPaid) {
          HandlePaidReply(result.files);
        }
      } else if (result.outcome == store::StatusOutcome::StoreError) {
        state_.pollingSuspended = 1;
        Box(platform::FromUtf8(result.message), u"发生错误", kit::MessageIcon::Error);
        PostMessage(kit::kWmClose);
        return;
      }
      if (state_.pollCount.load() > kRequestLimit) {
        Box(u"等待时间太长，请重启后再次尝试！", u"超时退出", kit::MessageIcon::Error);
        PostMessage(kit::kWmClose);
        return;
      }
    }
    if (!PollPause()) {
      return;
    }
  }
}

void MainWindowBase::HandlePaidReply(const nlohmann::json& files) {
  state_.pollCount = 0;
  state_.pollingSuspended = 1;
  bool hasDownTab = false;
  OnUi([this, &hasDownTab] {
    SelectTab(skin::kDownloadPage);
    hasDownTab = Find<kit::TabLayout>(skin::kDownTablayout) != nullptr;
  });
  if (!hasDownTab) {
    return;
  }
  if (files.is_array()) {
    downloads_.BuildFileList(files);
  }
  OnUi([this] { SelectTab(skin::kFileList); });
  Box(u"付款完成，您可以开始下载！", u"完成", kit::MessageIcon::None);
}

}  // namespace pages
