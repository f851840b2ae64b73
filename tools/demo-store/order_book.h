#pragma once
// The store's orders and their payment state machine: 0 unpaid -> 1 scanned -> 2 paid. Every
// change is written to the state directory at once, so a restarted store (and a restarted client)
// finds the same orders.
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace demostore {

struct Order {
  std::string order_sn;
  std::string hwid;
  std::int32_t productid = -1;
  std::int32_t pluginid = -1;
  std::string payby;
  double price = 0;
  std::string title;
  int status = 0;
  std::string create_at;
  double qrFetchedAt = 0;  // seconds since 1970; 0 while the QR image was never fetched
};

nlohmann::json OrderToJson(const Order& order);

class OrderBook {
 public:
  // seedOrders are taken only when the state directory holds no orders yet.
  OrderBook(std::string stateDir, const nlohmann::json& seedOrders, double autoPaySeconds);

  Order Create(const std::string& hwid, std::int32_t productid, std::int32_t pluginid,
               const std::string& payby, double price, const std::string& title);
  std::optional<Order> Find(const std::string& orderSn);
  // Newest first.
  std::vector<Order> HistoryOf(const std::string& hwid);
  bool HasUnpaid(const std::string& hwid, std::int32_t productid, std::int32_t pluginid,
                 const std::string& payby);
  // Moves the order forward to status (never back); false for an unknown order.
  bool Advance(const std::string& orderSn, int status);
  void NoteQrFetched(const std::string& orderSn);

 private:
  void Load(const nlohmann::json& seedOrders);
  void Save();                      // callers hold mutex_
  void ApplyAutoPay(Order& order);  // callers hold mutex_
  std::string NextOrderNumber();    // callers hold mutex_

  std::string path_;
  double autoPaySeconds_;
  std::mutex mutex_;
  std::vector<Order> orders_;
  std::uint64_t sequence_ = 0;
};

}  // namespace demostore
