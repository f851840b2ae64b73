// The product fetch: asks the store for the product once, keeps the document, fills and shows
// the product page, and reports refusals and failures before closing the window.
#include "kit/kit.h"
#include "pages/client_values.h"
#include "pages/main_window_base.h"
#include "pages/skin_names.h"
#include "platform/text.h"
#include "store/classify.h"
#include "store/endpoints.h"

namespace pages {
namespace {
constexpr int kMaxAttempts = 5;
}

void MainWindowBase::FetchProduct() {
  int failedAttempts = 0;
  for (;;) {
    if (state_.closing.load() != 0) {
      return;
    }
    const store::Reply reply =
        store::FetchProductReply(requestFrame_, Client().userId, Client().fingerprint, &cancel_);
    if (state_.closing.load() != 0) {
      return;  // the window is going away: nothing is done with a reply any more
    }
    store::ProductResult result = store::ClassifyProductReply(reply);
    if (result.document) {
      // Every parsed reply replaces the document, also one that then fails the tests.
      state_.SetProduct(std::move(*result.document));
    }

    switch (result.outcome) {
      case store::ProductOutcome::Success: {
        const bool startSlides = result.hasSlides;
        OnUi([this, startSlides] {
          FillProductPage();
          SelectTab(skin::kProductPage);
          if (closeBtn_ != nullptr) {
            closeBtn_->SetEnabled(true);
          }
          if (startSlides) {
            slideTimerStarted_ = SetTimer(kSlideTimer, kSlideIntervalMs);
          }
        });
        if (result.verify && *result.verify != fingerprintChecksum_) {
          Box(u"数据验证失败，请稍后重试！", u"发生错误", kit::MessageIcon::Error);
          PostMessage(kit::kWmClose);
          return;
        }
        if (result.hasHistory) {
          OnUi([this] {
            if (auto* history = Find<kit::Control>(skin::kHistoryButton)) {
              history->SetVisible(true);
            }
          });
          // The history window runs modally on the UI thread; this thread does not wait for it.
          kit::UiDispatcher::Instance().Post([this] { OpenOrderHistory(); });
        }
        return;
      }
      case store::ProductOutcome::Refused:
        Box(platform::FromUtf8(result.message), u"发生错误", kit::MessageIcon::Error);
        OnUi([this] {
          if (closeBtn_ != nullptr) {
            closeBtn_->SetEnabled(true);
          }
        });
        PostMessage(kit::kWmClose);
        return;
      case store::ProductOutcome::FailedAttempt:
        if (++failedAttempts < kMaxAttempts) {
          continue;  // at once: there is no pause between attempts
        }
        OnUi([this] {
          if (closeBtn_ != nullptr) {
            closeBtn_->SetEnabled(true);
          }
        });
        Box(u"无法连接服务器，请稍后重试！", u"发生未知错误", kit::MessageIcon::Error);
        PostMessage(kit::kWmClose);
        return;
    }
  }
}

}  // namespace pages
