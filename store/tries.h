#pragma once
// Tries of a store request after network failures: a blip of a few seconds (Wi-Fi that
// reconnects, a proxy that restarts) is met by a later try instead of ending the purchase. The
// pauses grow (1, 2, 4 s with the program's limits); a reply that arrived, whatever it says, is
// never tried again here: the store's refusals are the pages' to handle.
#include <functional>

#include "net/network_limits.h"
#include "store/cancel_token.h"
#include "store/request.h"

namespace store {

struct TryPlan {
  int tries = 3;
  // false for a request the store must not see twice (an order creation): only a try that
  // cannot have reached the store is repeated.
  bool repeatSent = true;
};

// Calls send until a reply arrives, the tries run out or cancel is set; waits between tries on
// the calling thread (never the UI thread). The last try's reply.
Reply SendWithTries(const std::function<Reply()>& send, const TryPlan& plan,
                    const net::NetworkLimits& limits, const CancelToken* cancel);

}  // namespace store
