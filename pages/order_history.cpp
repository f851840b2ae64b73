/*
 * Carries out the two requests of the history window on one entry of the product document. A
 * handler runs on the UI thread, finds the entry by index, copies its values into the shared frame
 * state and then posts a task that does the slow part on the worker. The task takes no entry with
 * it, so the state has to be filled before posting.
 */
#include "pages/order_history.h"

#include <utility>

#include "kit/ui_thread.h"
#include "pages/json_read.h"
#include "pages/skin_names.h"
#include "platform/text.h"
#include "store/json_number.h"

namespace pages {
namespace {

using nlohmann::json;

// The history entry at a message's index when it is an object holding the members the
// handlers need; null otherwise.
const json* HistoryEntry(const json& document, kit::WParam wParam) {
  // Signed, so an index sent as -1 shows as negative and is refused below, before the cast to
  // size_t could make it huge.
  const auto index = static_cast<std::intptr_t>(wParam);
  const json* data = ProductData(document);
  const json* history = data != nullptr ? Member(*data, "history") : nullptr;
  if (index < 0 || history == nullptr || !history->is_array() ||
      static_cast<std::size_t>(index) >= history->size()) {
    return nullptr;
  }
  const json& entry = (*history)[static_cast<std::size_t>(index)];
  // An entry lacking one of these is refused as a whole, before anything in the current order has
  // changed.
  for (const char* key : {"order_sn", "payby", "price", "title"}) {
    if (Member(entry, key) == nullptr) return nullptr;
  }
  return &entry;
}

}  // namespace

OrderHistory::OrderHistory(PageContext context, PaymentPage& payment, DownloadPage& downloads,
                           TaskPoster postTask)
    : ctx_(context), payment_(payment), downloads_(downloads), postTask_(std::move(postTask)) {}

void OrderHistory::ApplyHistoryEntry(const json& entry) {
  // Members of another type keep the current order's value rather than stopping anything.
  FrameState& state = ctx_.state;
  if (const json* price = NumberMember(entry, "price")) state.price = price->get<float>();
  if (const json* plugin = NumberMember(entry, "pluginid"))
    state.pluginid = store::ToInt32(*plugin);
  if (const json* product = NumberMember(entry, "productid"))
    state.productid = store::ToInt32(*product);
  if (const std::string* payby = StringMember(entry, "payby")) state.SetPayby(*payby);
  if (const std::string* orderSn = StringMember(entry, "order_sn")) state.SetOrderSn(*orderSn);
}

void OrderHistory::OnHistoryPay(kit::WParam wParam) {
  kit::ExpectUiThread("OrderHistory::OnHistoryPay");
  // entry points into this document, so the local holds it until the method ends.
  const auto document = ctx_.state.Product();
  const json* entry = HistoryEntry(*document, wParam);
  if (entry == nullptr) {
    return;
  }
  ApplyHistoryEntry(*entry);
  std::u16string title;
  if (const std::string* text = StringMember(*entry, "title")) title = platform::FromUtf8(*text);
  ctx_.state.SetOrderDetails(OrderDetailsLine(title));
  const std::string* payby = StringMember(*entry, "payby");
  if (payby == nullptr) {
    return;
  }
  if (*payby == "wxpay") {
    postTask_([this] { payment_.ShowPayPage(Payway::Wxpay); });
  } else if (*payby == "alipay") {
    postTask_([this] { payment_.ShowPayPage(Payway::Alipay); });
  }
}

void OrderHistory::OnHistoryDownload(kit::WParam wParam) {
  kit::ExpectUiThread("OrderHistory::OnHistoryDownload");
  // Polling stops before the order number changes; a poller still running would find this order
  // paid and go through the paid steps as well.
  ctx_.state.pollingSuspended = 1;
  ctx_.state.pollCount = 0;
  const auto document = ctx_.state.Product();
  const json* entry = HistoryEntry(*document, wParam);
  if (entry == nullptr) {
    return;
  }
  ApplyHistoryEntry(*entry);
  postTask_([this] {
    // A ShowPayPage task queued earlier may have set the flag back to 0 by now.
    ctx_.state.pollingSuspended = 1;
    ctx_.host.OnUi([this] { ctx_.host.SelectTab(skin::kDownloadPage); });
    downloads_.FetchFileList();
  });
}

}  // namespace pages
