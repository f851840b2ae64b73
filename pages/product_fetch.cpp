// The product fetch: asks the store for the product once, keeps the document, fills and shows
// the product page, and reports refusals and failures before closing the window.
#include "kit/kit.h"
#include "pages/client_values.h"
#include "pages/product_page.h"
#include "pages/skin_names.h"
#include "pages/store_text.h"
#include "platform/text.h"
#include "store/classify.h"
#include "store/endpoints.h"

namespace pages {
namespace {
constexpr int kMaxAttempts = 5;
}

void ProductPage::FetchProduct() {
  int failedAttempts = 0;
  for (;;) {
    if (ctx_.state.closing.load() != 0) {
      return;
    }
    const store::Reply reply = store::FetchProductReply(ctx_.requestFrame, Client().userId,
                                                        Client().fingerprint, &ctx_.cancel);
    if (ctx_.state.closing.load() != 0) {
      return;  // the window is going away: nothing is done with a reply any more
    }
    store::ProductResult result = store::ClassifyProductReply(reply);
    if (result.document) {
      // Every parsed reply replaces the document, also one that then fails the tests.
      ctx_.state.SetProduct(std::move(*result.document));
    }

    switch (result.outcome) {
      case store::ProductOutcome::Success: {
        const bool startSlides = result.hasSlides;
        ctx_.host.OnUi([this, startSlides] {
          FillProductPage();
          ctx_.host.SelectTab(skin::kProductPage);
          ctx_.host.SetControlEnabled(skin::kCloseButton, true);
          if (startSlides) {
            slideTimerStarted_ = ctx_.host.SetTimer(kSlideTimer, kSlideIntervalMs);
          }
        });
        if (result.verify && *result.verify != fingerprintChecksum_) {
          ctx_.host.Box(u"数据验证失败，请稍后重试！", u"发生错误", kit::MessageIcon::Error);
          ctx_.host.CloseWithoutAsking();
          return;
        }
        if (result.hasHistory) {
          ctx_.host.OnUi([this] {
            if (auto* history = ctx_.host.Find<kit::Control>(skin::kHistoryButton)) {
              history->SetVisible(true);
            }
          });
          // The history window runs modally on the UI thread; this thread does not wait for it.
          ctx_.host.OpenOrderHistory();
        }
        return;
      }
      case store::ProductOutcome::Refused:
        ctx_.host.Box(ShownStoreText(result.message), u"发生错误", kit::MessageIcon::Error);
        ctx_.host.OnUi([this] { ctx_.host.SetControlEnabled(skin::kCloseButton, true); });
        ctx_.host.CloseWithoutAsking();
        return;
      case store::ProductOutcome::FailedAttempt:
        if (++failedAttempts < kMaxAttempts) {
          continue;  // at once: there is no pause between attempts
        }
        ctx_.host.OnUi([this] { ctx_.host.SetControlEnabled(skin::kCloseButton, true); });
        ctx_.host.Box(u"无法连接服务器，请稍后重试！", u"发生未知错误", kit::MessageIcon::Error);
        ctx_.host.CloseWithoutAsking();
        return;
    }
  }
}

}  // namespace pages
