#pragma once
// The rows of the order history window and the request each row's button makes: what the
// window shows of the product document's `history` and what a click asks of the main window.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/lists.h"
#include "kit/paint_manager.h"
#include "kit/types.h"

namespace pages {

// The messages the history window posts to the main window, with the entry's index in wParam.
inline constexpr std::uint32_t kWmHistoryPay = kit::kWmUser + 150;       // 1174
inline constexpr std::uint32_t kWmHistoryDownload = kit::kWmUser + 155;  // 1179

// An entry's payment state, read one way for both its row texts and its button's request:
// a number is read as a 32-bit integer, as the order status reply's status is, so 2.0 and 2.5
// are both paid; anything else (missing, a string) is unpaid.
enum class PaymentState { Unpaid, Paying, Paid };
PaymentState PaymentStateOf(const nlohmann::json* status);

// Row texts by order status: 2 paid, 1 being paid, anything else unpaid.
struct OrderRowTexts {
  std::u16string status;
  std::u16string handle;
};
OrderRowTexts OrderRowTextsFor(const nlohmann::json* status);

// What a screen reader calls an order's row: its time, title, price and payment state, as the
// row's columns show them, the parts the entry lacks left out.
std::u16string OrderRowName(const nlohmann::json& entry);

// One "OrderItem.xml" row per entry of the product document's `data.history`, added to
// `orders` (rows are still built, and dropped, when the list is missing). Members of another
// type than expected leave their label empty; the row stays usable.
void FillOrderRows(kit::PaintManager& paint, kit::List* orders, const nlohmann::json& document);

// The message a click on the button of entry `index` posts: kWmHistoryDownload for a paid order,
// kWmHistoryPay otherwise; none for an index out of range or an entry without `order_sn`,
// `payby` or `status`.
std::optional<std::uint32_t> OrderRowRequest(const nlohmann::json& document, std::uintptr_t index);

}  // namespace pages
