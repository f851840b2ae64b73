// The product fetch: asks the store for the product, keeps the document, fills and shows the
// product page, and reports refusals and failures before closing the window.
#include <algorithm>
#include <chrono>

#include "kit/kit.h"
#include "pages/client_values.h"
#include "pages/network_texts.h"
#include "pages/product_page.h"
#include "pages/skin_names.h"
#include "pages/store_text.h"
#include "platform/text.h"
#include "store/classify.h"
#include "store/endpoints.h"

namespace pages {
namespace {

constexpr int kMaxAttempts = 5;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

}  // namespace

void ProductPage::FetchProduct() {
  const net::NetworkLimits& limits = ctx_.requestFrame.limits;
  // Every try begins and ends within the budget, so the fetch is over before the loading page
  // gives up on it; a try near its end gets only the time that is left.
  const Clock::time_point deadline = Clock::now() + limits.productBudget;
  const auto timeLeft = [deadline] {
    return std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
  };
  net::NetworkCause lastCause = net::NetworkCause::None;
  for (int attempt = 1;; ++attempt) {
    if (ctx_.state.closing.load() != 0 || fetchCancel_.IsCancelled()) {
      return;
    }
    const milliseconds tryLimit = std::min(limits.wholeTry, timeLeft());
    const store::Reply reply =
        tryLimit.count() > 0
            ? store::FetchProductReply(ctx_.requestFrame, Client().userId, Client().fingerprint,
                                       &fetchCancel_, tryLimit)
            : store::Reply{};
    if (ctx_.state.closing.load() != 0 || fetchCancel_.IsCancelled()) {
      // The window is going away, or the loading page has reported the failure already:
      // nothing is done with a reply any more, and nobody is told twice.
      return;
    }
    lastCause = reply.cause;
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
        break;
    }
    // A failed try: the next one after a pause that grows, so a network that is back within a
    // few seconds is met; none that could not end within the budget.
    const milliseconds pause = net::PauseBeforeTry(limits, attempt + 1);
    if (attempt < kMaxAttempts && pause < timeLeft()) {
      if (fetchCancel_.WaitFor(pause)) return;
      continue;
    }
    ctx_.host.OnUi([this] { ctx_.host.SetControlEnabled(skin::kCloseButton, true); });
    ctx_.host.Box(NetworkFailureText(lastCause), u"发生未知错误", kit::MessageIcon::Error);
    ctx_.host.CloseWithoutAsking();
    return;
  }
}

void ProductPage::AbandonFetch() { fetchCancel_.Cancel(); }

}  // namespace pages
