#include "identity/user_id.h"

#include <openssl/evp.h>

namespace identity {

std::string MakeUserId(std::string_view fingerprint) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(fingerprint.data(), fingerprint.size(), digest, &length, EVP_md5(), nullptr) !=
          1 ||
      length != 16) {
    return {};
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string id;
  id.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    id.push_back(kDigits[digest[i] >> 4]);
    id.push_back(kDigits[digest[i] & 0xF]);
  }
  return id;
}

}  // namespace identity
