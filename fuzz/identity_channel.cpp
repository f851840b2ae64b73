// The channel rule on arbitrary names: a code is 1 to 63 ASCII letters and digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "identity/channel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  if (const auto code = identity::ParseChannelCode(name)) {
    if (code->empty() || code->size() > identity::kChannelCodeLimit) std::abort();
    for (const char c : *code) {
      const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      if (!alnum) std::abort();
    }
  }
  return 0;
}
