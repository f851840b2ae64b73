// Storage descriptor decoding and IDENTIFY text extraction on arbitrary replies.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "identity/disk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> reply(data, size);
  // ReadDiskIdentity uses fields 16 and 24, for the product and the serial. An input too short to
  // hold a field reads as offset 0 and gives an empty text.
  for (const std::size_t field : {12u, 16u, 20u, 24u}) {
    for (const bool swap : {false, true}) {
      const std::string text = identity::DescriptorText(reply, field, swap);
      if (text.size() > identity::kDescriptorTextLimit) std::abort();
    }
  }
  identity::IdentifyBlock block{};
  std::memcpy(block.data(), data, std::min(size, block.size()));
  const std::string serial = identity::IdentifyText(block, 10, 10);
  const std::string model = identity::IdentifyText(block, 27, 20);
  // Each word gives two characters, so 10 words bound the serial at 20 and 20 words the model at
  // 40.
  if (serial.size() > 20 || model.size() > 40) std::abort();
  (void)identity::IsAcceptableSerial(serial);
  return 0;
}
