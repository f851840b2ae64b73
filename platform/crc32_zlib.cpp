// CRC-32 through zlib, which both systems link.
#include <zlib.h>

#include <algorithm>

#include "platform/digest.h"

namespace platform {

std::uint32_t Crc32(std::string_view bytes) {
  // zlib takes the length as uInt: feed larger inputs in pieces.
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    const auto chunk = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
    crc = crc32(crc, data, chunk);
    data += chunk;
    left -= chunk;
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace platform
