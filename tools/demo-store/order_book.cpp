/*
 * Keeps the orders in one vector under one mutex and mirrors the whole list to orders.json after a
 * change. The constructor fills the vector from that file, or from the seed orders when the file
 * does not exist yet. No timer drives automatic payment: finding an order, listing a history and
 * checking for unpaid orders work out the elapsed time when they are called and store the new
 * status then. That clock starts when the first QR fetch is noted, so an order whose image was
 * never fetched moves only through an explicit advance.
 */
#include "order_book.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace demostore {
namespace {

// Wall-clock time, not a steady clock, because the value is saved with the order and compared
// again after a restart.
double NowSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string FormatLocal(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  // The longest format used here gives 19 characters and a terminating null, so 32 bytes are
  // enough; a longer format needs a larger buffer.
  char text[32];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

// Only order_sn is required and throws when absent. A seed order can leave out the rest, and
// without qr_fetched_at its automatic payment has not begun.
Order OrderFromJson(const nlohmann::json& j) {
  Order order;
  order.order_sn = j.at("order_sn").get<std::string>();
  order.hwid = j.value("hwid", "");
  order.productid = j.value("productid", -1);
  order.pluginid = j.value("pluginid", -1);
  order.payby = j.value("payby", "wxpay");
  order.price = j.value("price", 0.0);
  order.title = j.value("title", "");
  order.status = j.value("status", 0);
  order.create_at = j.value("create_at", "");
  order.qrFetchedAt = j.value("qr_fetched_at", 0.0);
  return order;
}

}  // namespace

nlohmann::json OrderToJson(const Order& order) {
  return {{"order_sn", order.order_sn},   {"hwid", order.hwid},
          {"productid", order.productid}, {"pluginid", order.pluginid},
          {"payby", order.payby},         {"price", order.price},
          {"title", order.title},         {"status", order.status},
          {"create_at", order.create_at}, {"qr_fetched_at", order.qrFetchedAt}};
}

OrderBook::OrderBook(std::string stateDir, const nlohmann::json& seedOrders, double autoPaySeconds)
    : path_(std::move(stateDir) + "/orders.json"), autoPaySeconds_(autoPaySeconds) {
  Load(seedOrders);
}

void OrderBook::Load(const nlohmann::json& seedOrders) {
  std::lock_guard lock(mutex_);
  // An existing file wins even if its order list is empty. One that does not parse throws out of
  // the constructor rather than being replaced by the seeds.
  if (std::filesystem::exists(path_)) {
    std::ifstream in(path_, std::ios::binary);
    const auto saved = nlohmann::json::parse(in);
    sequence_ = saved.value("sequence", std::uint64_t{0});
    for (const auto& entry : saved.at("orders")) orders_.push_back(OrderFromJson(entry));
    return;
  }
  for (const auto& entry : seedOrders) orders_.push_back(OrderFromJson(entry));
  // Saved at once, so the next start reads this file and ignores the seeds.
  Save();
}

void OrderBook::Save() {
  nlohmann::json saved{{"sequence", sequence_}, {"orders", nlohmann::json::array()}};
  for (const auto& order : orders_) saved["orders"].push_back(OrderToJson(order));
  const std::string temporary = path_ + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << saved.dump(2);
    // The flush brings out write errors before the rename, so a failed write leaves the previous
    // orders.json in place. The enclosing block closes the stream before the file is moved.
    if (!out.flush()) throw std::runtime_error("cannot write " + temporary);
  }
  std::filesystem::rename(temporary, path_);  // atomic: a crash leaves the old or the new list
}

std::string OrderBook::NextOrderNumber() {
  // Date and time, then a sequence number that survives restarts: 20 digits, always unique.
  ++sequence_;
  // The modulo holds the suffix to six digits: 42 gives 000042 and 1000003 gives 000003. It also
  // keeps the subtraction below from going under zero.
  std::string sequence = std::to_string(sequence_ % 1000000);
  sequence.insert(0, 6 - sequence.size(), '0');
  return FormatLocal("%Y%m%d%H%M%S") + sequence;
}

Order OrderBook::Create(const std::string& hwid, std::int32_t productid, std::int32_t pluginid,
                        const std::string& payby, double price, const std::string& title) {
  std::lock_guard lock(mutex_);
  Order order;
  order.order_sn = NextOrderNumber();
  order.hwid = hwid;
  order.productid = productid;
  order.pluginid = pluginid;
  order.payby = payby;
  order.price = price;
  order.title = title;
  order.create_at = FormatLocal("%Y-%m-%d %H:%M:%S");
  orders_.push_back(order);
  Save();
  return order;
}

void OrderBook::ApplyAutoPay(Order& order) {
  if (autoPaySeconds_ <= 0 || order.qrFetchedAt <= 0 || order.status >= 2) return;
  const double waited = NowSeconds() - order.qrFetchedAt;
  // With autoPaySeconds_ at 3, an order is unpaid at 2.9 seconds, scanned at 3 and paid at 6. If
  // nobody asks in between, it goes from 0 to 2 in one step.
  const int due = waited >= 2 * autoPaySeconds_ ? 2 : waited >= autoPaySeconds_ ? 1 : 0;
  // Only a higher status is stored, so an order already advanced by hand is not pulled back while
  // its time is still running.
  if (due > order.status) {
    order.status = due;
    Save();
  }
}

std::optional<Order> OrderBook::Find(const std::string& orderSn) {
  std::lock_guard lock(mutex_);
  for (auto& order : orders_) {
    if (order.order_sn != orderSn) continue;
    ApplyAutoPay(order);
    // Returns a copy, which the caller can go on using after the lock is released.
    return order;
  }
  return std::nullopt;
}

std::vector<Order> OrderBook::HistoryOf(const std::string& hwid) {
  std::lock_guard lock(mutex_);
  std::vector<Order> history;
  for (auto& order : orders_) {
    if (order.hwid != hwid) continue;
    ApplyAutoPay(order);
    history.push_back(order);
  }
  // New orders are appended, so reversing puts the newest first.
  std::reverse(history.begin(), history.end());
  return history;
}

bool OrderBook::HasUnpaid(const std::string& hwid, std::int32_t productid, std::int32_t pluginid,
                          const std::string& payby) {
  std::lock_guard lock(mutex_);
  return std::any_of(orders_.begin(), orders_.end(), [&](Order& order) {
    // Runs before the comparison so that an order whose payment has just fallen due counts as
    // paid. A scanned order, status 1, still counts as unpaid.
    ApplyAutoPay(order);
    return order.hwid == hwid && order.productid == productid && order.pluginid == pluginid &&
           order.payby == payby && order.status != 2;
  });
}

bool OrderBook::Advance(const std::string& orderSn, int status) {
  std::lock_guard lock(mutex_);
  for (auto& order : orders_) {
    if (order.order_sn != orderSn) continue;
    // Asking for status 1 on a paid order changes nothing and still returns true, since the result
    // only tells whether the order exists.
    if (status > order.status) {
      order.status = status;
      Save();
    }
    return true;
  }
  return false;
}

void OrderBook::NoteQrFetched(const std::string& orderSn) {
  std::lock_guard lock(mutex_);
  for (auto& order : orders_) {
    // Only the first fetch starts the payment clock; loading the image again does not restart it.
    if (order.order_sn == orderSn && order.qrFetchedAt <= 0) {
      order.qrFetchedAt = NowSeconds();
      Save();
    }
  }
}

}  // namespace demostore
