// The order status classifier and the file list reader on arbitrary status and body: never
// throw; the reason is set exactly when the reply is unusable, and the entries of the file list
// keep their positions, whether the list is read or taken apart.
#include <cstdlib>
#include <utility>

#include "store/classify.h"
#include "store_reply_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const store::Reply reply = fuzzinput::ReplyFromBytes(data, size);
  const store::StatusResult result = store::ClassifyStatusReply(reply);
  using store::StatusOutcome;
  using store::UnusableReason;
  if ((result.outcome == StatusOutcome::Unusable) != (result.unusable != UnusableReason::None)) {
    std::abort();
  }
  if (!fuzzinput::PassesTransport(reply) && result.unusable != UnusableReason::Transport)
    std::abort();
  if (result.outcome != StatusOutcome::Status && (!result.files.is_null() || result.status != 0)) {
    std::abort();
  }
  if (!result.files.is_null() && !result.files.is_array()) std::abort();
  if (result.outcome != StatusOutcome::StoreError && !result.message.empty()) std::abort();

  const auto entries = store::ReadFileEntries(result.files);
  if (entries.size() > result.files.size()) std::abort();
  std::int64_t previous = -1;
  for (const auto& entry : entries) {
    if (entry.index <= previous || static_cast<std::size_t>(entry.index) >= result.files.size()) {
      std::abort();
    }
    const auto& source = result.files[static_cast<std::size_t>(entry.index)];
    if (source["name"] != entry.name || source["file"] != entry.file ||
        source["url"] != entry.url) {
      std::abort();
    }
    previous = entry.index;
  }
  // Taken apart instead of read, the list gives the same entries.
  nlohmann::json copy = result.files;
  const auto taken = store::ReadFileEntries(std::move(copy));
  if (taken.size() != entries.size()) std::abort();
  for (std::size_t i = 0; i < taken.size(); ++i) {
    if (taken[i].index != entries[i].index || taken[i].name != entries[i].name ||
        taken[i].file != entries[i].file || taken[i].url != entries[i].url ||
        taken[i].sha256 != entries[i].sha256) {
      std::abort();
    }
  }
  return 0;
}
