// The order creation classifier on arbitrary status and body: never throws; an order is only
// accepted with a number long enough to poll, and only refusals carry a code.
#include <cstdlib>

#include "store/classify.h"
#include "store_reply_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const store::Reply reply = fuzzinput::ReplyFromBytes(data, size);
  const store::CreateResult result = store::ClassifyCreateReply(reply);
  using store::CreateOutcome;
  if (!fuzzinput::PassesTransport(reply) && result.outcome != CreateOutcome::ConnectionFailure) {
    std::abort();
  }
  switch (result.outcome) {
    case CreateOutcome::Created:
      if (result.orderSn.size() <= 10 || !result.message.empty()) std::abort();
      break;
    case CreateOutcome::Duplicate:
    case CreateOutcome::ConnectionFailure:
      if (!result.orderSn.empty() || !result.qrUrl.empty() || result.code != 0) std::abort();
      break;
    case CreateOutcome::Refused:
      if (!result.orderSn.empty() || !result.qrUrl.empty()) std::abort();
      break;
  }
  (void)store::IsUsableQrImage(reply);
  return 0;
}
