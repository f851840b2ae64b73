/*
 * Hashes the fingerprint's bytes with MD5 and spells the digest as text, high half of each byte
 * first, so 0x3A becomes "3a".
 */
#include "identity/user_id.h"

#include "platform/digest.h"

namespace identity {

std::string MakeUserId(std::string_view fingerprint) {
  const auto digest = platform::Md5(fingerprint);
  if (!digest) {
    return {};
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string id;
  id.reserve(2 * digest->size());
  for (const std::uint8_t byte : *digest) {
    id.push_back(kDigits[byte >> 4]);
    id.push_back(kDigits[byte & 0xF]);
  }
  return id;
}

}  // namespace identity
