#pragma once
// Run-time state of the main window that the pages share across threads: the product document,
// the current order and the polling flags. Flags and counters are atomic 32-bit values; the
// strings sit behind one lock so that no reader ever sees a half-written value.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace pages {

class FrameState {
 public:
  FrameState();

  // The product document is stored once by the product fetch and read by the UI thread and the
  // queue worker. Readers get an immutable snapshot, so a later store can never change what a
  // reader is looking at. Never null (a null JSON value before the fetch).
  std::shared_ptr<const nlohmann::json> Product() const;
  void SetProduct(nlohmann::json document);

  std::string OrderSn() const;
  void SetOrderSn(std::string orderSn);
  std::string Payby() const;
  void SetPayby(std::string payby);
  std::u16string OrderDetails() const;
  void SetOrderDetails(std::u16string details);

  std::atomic<float> price{0.0f};
  std::atomic<std::int32_t> pluginid{-1};
  std::atomic<std::int32_t> productid{-1};
  std::atomic<std::uint32_t> slideIndex{0};

  std::atomic<std::int32_t> closing{0};
  std::atomic<std::int32_t> pollingSuspended{1};
  std::atomic<std::int32_t> pollCount{0};

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const nlohmann::json> product_;
  std::string order_sn;
  std::string payby;
  std::u16string orderDetails_;
};

}  // namespace pages
