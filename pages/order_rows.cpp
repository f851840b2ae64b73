/*
 * Builds the history window's rows from the product document and decides which message a row's
 * button sends. Texts and requests both go through PaymentStateOf, so a row that reads as paid
 * also asks for a download. The link between a row and its order is the entry's index in history:
 * FillOrderRows puts it in the button's tag, and OrderRowRequest takes it to look the entry up in
 * the document again.
 */
#include "pages/order_rows.h"

#include <cstdio>

#include "kit/dialog_builder.h"
#include "kit/markup.h"
#include "pages/json_read.h"
#include "pages/skin_names.h"
#include "pages/text_format.h"
#include "platform/text.h"
#include "store/classify.h"
#include "store/json_number.h"

namespace pages {

using nlohmann::json;

namespace {

// Null covers a missing product, a missing history and one that is not an array; callers treat
// them alike as no orders.
const json* History(const json& document) {
  const json* data = ProductData(document);
  const json* history = data != nullptr ? Member(*data, "history") : nullptr;
  return history != nullptr && history->is_array() ? history : nullptr;
}

}  // namespace

PaymentState PaymentStateOf(const json* status) {
  // 0 stands for a status that is absent or not a number and matches neither constant below, so it
  // ends as unpaid.
  const std::int32_t value = status != nullptr && status->is_number() ? store::ToInt32(*status) : 0;
  if (value == store::kStatusPaid) return PaymentState::Paid;
  if (value == store::kStatusScanned) return PaymentState::Paying;
  return PaymentState::Unpaid;
}

OrderRowTexts OrderRowTextsFor(const json* status) {
  switch (PaymentStateOf(status)) {
    case PaymentState::Paid:
      return {u"<c #1473e6>已支付</c>", u"去下载"};
    case PaymentState::Paying:
      return {u"正在支付", u"去支付"};
    case PaymentState::Unpaid:
      break;
  }
  return {u"<c #ff0000>未支付</c>", u"去支付"};
}

// Joins the parts with a full-width comma. An entry with title "A", price 12.5, status 2 and no
// create_at gives "A，12.50元，已支付".
std::u16string OrderRowName(const json& entry) {
  std::u16string name;
  auto add = [&name](const std::u16string& part) {
    if (part.empty()) return;
    if (!name.empty()) name += u"，";
    name += part;
  };
  if (const std::string* text = StringMember(entry, "create_at")) add(platform::FromUtf8(*text));
  if (const std::string* text = StringMember(entry, "title")) add(platform::FromUtf8(*text));
  if (const json* value = NumberMember(entry, "price"))
    add(TwoDecimals(value->get<double>()) + u"元");
  // The status text carries colour tags for the label, which a screen reader must not read out.
  add(kit::MarkupToPlainText(OrderRowTextsFor(Member(entry, "status")).status));
  return name;
}

void FillOrderRows(kit::PaintManager& paint, kit::List* orders, const json& document) {
  const json* history = History(document);
  const std::size_t count = history != nullptr ? history->size() : 0;
  for (std::size_t i = 0; i < count; ++i) {
    const json& entry = (*history)[i];
    kit::DialogBuilder builder;
    std::unique_ptr<kit::Control> row = builder.Create(u"OrderItem.xml", paint);
    if (row == nullptr) {
      continue;
    }
    if (auto* time = paint.FindSubControlByName(row.get(), skin::kRowTime)) {
      if (const std::string* text = StringMember(entry, "create_at")) {
        time->SetText(platform::FromUtf8(*text));
      }
    }
    if (auto* version = paint.FindSubControlByName(row.get(), skin::kRowVersion)) {
      if (const std::string* text = StringMember(entry, "title")) {
        version->SetText(platform::FromUtf8(*text));
      }
    }
    if (auto* price = paint.FindSubControlByName(row.get(), skin::kRowPrice)) {
      if (const json* value = NumberMember(entry, "price")) {
        price->SetText(TwoDecimals(value->get<double>()));
      }
    }
    auto* status = paint.FindSubControlByName(row.get(), skin::kRowStatus);
    auto* handle = paint.FindSubControlByName(row.get(), skin::kRowHandle);
    if (status != nullptr && handle != nullptr) {
      const OrderRowTexts texts = OrderRowTextsFor(Member(entry, "status"));
      status->SetText(texts.status);
      handle->SetText(texts.handle);
      // The index in history, not the row's place in the list: a row that failed to build is
      // skipped, and later rows still point at their own entries.
      handle->SetTag(i);
      // "item_" with 20 digits and the closing zero takes 26 bytes, so the largest 64-bit index
      // fits.
      char name[32];
      std::snprintf(name, sizeof name, "item_%zu", i);
      handle->SetName(platform::FromUtf8(name));
    }
    // The row is named by what a reader needs to tell the orders apart: when, what, how much
    // and whether it is paid, as its columns show them.
    row->SetAccName(OrderRowName(entry));
    if (orders != nullptr) {
      orders->Add(std::move(row));
    }
  }
}

std::optional<std::uint32_t> OrderRowRequest(const json& document, std::uintptr_t index) {
  const json* history = History(document);
  if (history == nullptr || index >= history->size()) {
    return std::nullopt;
  }
  const json& entry = (*history)[index];
  if (!Member(entry, "order_sn") || !Member(entry, "payby") || !Member(entry, "status")) {
    return std::nullopt;
  }
  const bool paid = PaymentStateOf(Member(entry, "status")) == PaymentState::Paid;
  return paid ? kWmHistoryDownload : kWmHistoryPay;
}

}  // namespace pages
