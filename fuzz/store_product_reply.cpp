// The product reply classifier on arbitrary status and body: never throws, and its result holds
// together (only a success carries the product's flags; a usable outcome always has its document).
#include <cstdlib>

#include "store/classify.h"
#include "store_reply_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const store::Reply reply = fuzzinput::ReplyFromBytes(data, size);
  const store::ProductResult result = store::ClassifyProductReply(reply);
  using store::ProductOutcome;
  if (!fuzzinput::PassesTransport(reply) &&
      (result.outcome != ProductOutcome::FailedAttempt || result.document)) {
    std::abort();
  }
  if (result.outcome != ProductOutcome::FailedAttempt && !result.document) std::abort();
  if (result.outcome != ProductOutcome::Success &&
      (result.verify || result.hasHistory || result.hasSlides)) {
    std::abort();
  }
  if (result.outcome != ProductOutcome::Refused && !result.message.empty()) std::abort();
  if (result.document) {
    // The pages keep and re-read the document; serialising must not throw either.
    (void)result.document->dump();
  }
  return 0;
}
