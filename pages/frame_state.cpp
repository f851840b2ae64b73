/*
 * Keeps the values that threads share behind one mutex. Getters copy under the lock, so a result
 * stays valid after a later store. Each call locks separately, so OrderSn followed by Payby can
 * straddle an update.
 */
#include "pages/frame_state.h"

#include <utility>

namespace pages {

FrameState::FrameState() : product_(std::make_shared<const nlohmann::json>()) {}

std::shared_ptr<const nlohmann::json> FrameState::Product() const {
  std::lock_guard lock(mutex_);
  return product_;
}

void FrameState::SetProduct(nlohmann::json document) {
  // The snapshot is built before locking to keep the lock short; readers holding the old document
  // keep it alive through their own pointer.
  auto snapshot = std::make_shared<const nlohmann::json>(std::move(document));
  std::lock_guard lock(mutex_);
  product_ = std::move(snapshot);
}

std::string FrameState::OrderSn() const {
  std::lock_guard lock(mutex_);
  return order_sn;
}

void FrameState::SetOrderSn(std::string orderSn) {
  std::lock_guard lock(mutex_);
  order_sn = std::move(orderSn);
}

std::string FrameState::Payby() const {
  std::lock_guard lock(mutex_);
  return payby;
}

void FrameState::SetPayby(std::string value) {
  std::lock_guard lock(mutex_);
  payby = std::move(value);
}

std::u16string FrameState::OrderDetails() const {
  std::lock_guard lock(mutex_);
  return orderDetails_;
}

void FrameState::SetOrderDetails(std::u16string details) {
  std::lock_guard lock(mutex_);
  orderDetails_ = std::move(details);
}

}  // namespace pages
