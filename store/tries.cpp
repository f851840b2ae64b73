/*
 * Repeats a send on the caller's thread while no HTTP status arrives and the plan allows it.
 */
#include "store/tries.h"

#include <thread>

namespace store {

Reply SendWithTries(const std::function<Reply()>& send, const TryPlan& plan,
                    const net::NetworkLimits& limits, const CancelToken* cancel) {
  Reply reply;
  for (int attempt = 1;; ++attempt) {
    reply = send();
    const bool arrived = reply.status != 0;
    if (arrived || reply.cancelled || attempt >= plan.tries) return reply;
    if (!plan.repeatSent && !reply.notSent) return reply;
    // Takes the number of the coming try, so the first pause is asked for with 2.
    const auto pause = net::PauseBeforeTry(limits, attempt + 1);
    if (cancel == nullptr) {
      std::this_thread::sleep_for(pause);
    } else if (cancel->WaitFor(pause)) {
      reply.cancelled = true;
      return reply;
    }
  }
}

}  // namespace store
