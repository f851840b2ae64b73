// The order history window and the main window's handling of its two requests.
#include <cstdio>

#include "exec/task_queue.h"
#include "pages/json_read.h"
#include "pages/main_window_base.h"
#include "pages/order_view.h"
#include "pages/skin_names.h"
#include "pages/text_format.h"
#include "platform/text.h"
#include "store/classify.h"
#include "store/json_number.h"

using nlohmann::json;
namespace skin = pages::skin;

COrderView::COrderView(pages::MainWindowBase& mainWindow) : mainWindow_(mainWindow) {}

COrderView::PaymentState COrderView::StateOf(const json* status) {
  const std::int32_t value = status != nullptr && status->is_number() ? store::ToInt32(*status) : 0;
  if (value == store::kStatusPaid) return PaymentState::Paid;
  if (value == store::kStatusScanned) return PaymentState::Paying;
  return PaymentState::Unpaid;
}

COrderView::RowTexts COrderView::TextsForStatus(const json* status) {
  switch (StateOf(status)) {
    case PaymentState::Paid:
      return {u"<c #1473e6>已支付</c>", u"去下载"};
    case PaymentState::Paying:
      return {u"正在支付", u"去支付"};
    case PaymentState::Unpaid:
      break;
  }
  return {u"<c #ff0000>未支付</c>", u"去支付"};
}

void COrderView::InitWindow() {
  kit::PaintManager& paint = GetPaintManager();
  orders_ = paint.Find<kit::List>(skin::kOrders);
  closeBtn_ = paint.FindControl(skin::kCloseButton);

  const auto document = mainWindow_.State().Product();
  const json* data = pages::ProductData(*document);
  const json* history = data != nullptr ? pages::Member(*data, "history") : nullptr;
  const std::size_t count = history != nullptr && history->is_array() ? history->size() : 0;
  for (std::size_t i = 0; i < count; ++i) {
    const json& entry = (*history)[i];
    kit::DialogBuilder builder;
    std::unique_ptr<kit::Control> row = builder.Create(u"OrderItem.xml", paint);
    if (row == nullptr) {
      continue;
    }
    // Members of another type than expected leave their label empty; the row stays usable.
    if (auto* time = paint.FindSubControlByName(row.get(), skin::kRowTime)) {
      if (const std::string* text = pages::StringMember(entry, "create_at")) {
        time->SetText(platform::FromUtf8(*text));
      }
    }
    if (auto* version = paint.FindSubControlByName(row.get(), skin::kRowVersion)) {
      if (const std::string* text = pages::StringMember(entry, "title")) {
        version->SetText(platform::FromUtf8(*text));
      }
    }
    if (auto* price = paint.FindSubControlByName(row.get(), skin::kRowPrice)) {
      if (const json* value = pages::NumberMember(entry, "price")) {
        price->SetText(pages::TwoDecimals(value->get<double>()));
      }
    }
    auto* status = paint.FindSubControlByName(row.get(), skin::kRowStatus);
    auto* handle = paint.FindSubControlByName(row.get(), skin::kRowHandle);
    if (status != nullptr && handle != nullptr) {
      const RowTexts texts = TextsForStatus(pages::Member(entry, "status"));
      status->SetText(texts.status);
      handle->SetText(texts.handle);
      handle->SetTag(i);
      char name[32];
      std::snprintf(name, sizeof name, "item_%zu", i);
      handle->SetName(platform::FromUtf8(name));
    }
    if (orders_ != nullptr) {
      orders_->Add(std::move(row));
    }
  }
  if (closeBtn_ != nullptr) {
    closeBtn_->SetEnabled(true);
  }
}

void COrderView::OnClick(kit::TNotifyUI& msg) {
  if (msg.sender == nullptr) {
    return;
  }
  if (msg.sender == closeBtn_) {
    Close();
    return;
  }
  const std::u16string& name = msg.sender->GetName();
  if (name.size() <= skin::kRowActionPrefix.size() ||
      !kit::NameStartsWith(name, skin::kRowActionPrefix)) {
    return;
  }
  const std::uintptr_t index = msg.sender->GetTag();
  const auto document = mainWindow_.State().Product();
  const json* data = pages::ProductData(*document);
  const json* history = data != nullptr ? pages::Member(*data, "history") : nullptr;
  if (history != nullptr && history->is_array() && index < history->size()) {
    const json& entry = (*history)[index];
    if (pages::Member(entry, "order_sn") && pages::Member(entry, "payby") &&
        pages::Member(entry, "status")) {
      const bool paid = StateOf(pages::Member(entry, "status")) == PaymentState::Paid;
      mainWindow_.PostMessage(paid ? pages::kWmHistoryDownload : pages::kWmHistoryPay, index, 0);
    }
  }
  Close();
}

void COrderView::OnFinalMessage() {
  mainWindow_.ForgetHistoryWindow(this);
  delete this;
}

namespace pages {
namespace {

// The history entry at a message's index when it is an object holding the members the
// handlers need; null otherwise.
const json* HistoryEntry(const json& document, kit::WParam wParam) {
  const auto index = static_cast<std::intptr_t>(wParam);
  const json* data = ProductData(document);
  const json* history = data != nullptr ? Member(*data, "history") : nullptr;
  if (index < 0 || history == nullptr || !history->is_array() ||
      static_cast<std::size_t>(index) >= history->size()) {
    return nullptr;
  }
  const json& entry = (*history)[static_cast<std::size_t>(index)];
  for (const char* key : {"order_sn", "payby", "price", "title"}) {
    if (Member(entry, key) == nullptr) return nullptr;
  }
  return &entry;
}

}  // namespace

void MainWindowBase::OpenOrderHistory() {
  // The kit's window model: the object deletes itself after its window is gone.
  auto* view = new COrderView(*this);
  if (!view->Create(this, u"create")) {
    delete view;
    return;
  }
  view->CenterWindow();
  historyWindow_ = view;
  view->ShowModal();  // the view has deleted itself when this returns
}

void MainWindowBase::ApplyHistoryEntry(const json& entry) {
  // Members of another type keep the current order's value rather than stopping anything.
  if (const json* price = NumberMember(entry, "price")) state_.price = price->get<float>();
  if (const json* plugin = NumberMember(entry, "pluginid"))
    state_.pluginid = store::ToInt32(*plugin);
  if (const json* product = NumberMember(entry, "productid"))
    state_.productid = store::ToInt32(*product);
  if (const std::string* payby = StringMember(entry, "payby")) state_.SetPayby(*payby);
  if (const std::string* orderSn = StringMember(entry, "order_sn")) state_.SetOrderSn(*orderSn);
}

void MainWindowBase::OnHistoryPay(kit::WParam wParam) {
  const auto document = state_.Product();
  const json* entry = HistoryEntry(*document, wParam);
  if (entry == nullptr) {
    return;
  }
  ApplyHistoryEntry(*entry);
  std::u16string title;
  if (const std::string* text = StringMember(*entry, "title")) title = platform::FromUtf8(*text);
  state_.SetOrderDetails(OrderDetailsLine(title));
  const std::string* payby = StringMember(*entry, "payby");
  if (payby == nullptr) {
    return;
  }
  if (*payby == "wxpay") {
    TaskQueue::Instance().Post([this] { ShowPayPage(pages::Payway::Wxpay); });
  } else if (*payby == "alipay") {
    TaskQueue::Instance().Post([this] { ShowPayPage(pages::Payway::Alipay); });
  }
}

void MainWindowBase::OnHistoryDownload(kit::WParam wParam) {
  state_.pollingSuspended = 1;
  state_.pollCount = 0;
  const auto document = state_.Product();
  const json* entry = HistoryEntry(*document, wParam);
  if (entry == nullptr) {
    return;
  }
  ApplyHistoryEntry(*entry);
  TaskQueue::Instance().Post([this] {
    state_.pollingSuspended = 1;
    OnUi([this] { SelectTab(skin::kDownloadPage); });
    downloads_.FetchFileList();
  });
}

}  // namespace pages
