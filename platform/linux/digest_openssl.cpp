// MD5 through OpenSSL's EVP interface.
#include <openssl/evp.h>

#include "platform/digest.h"

namespace platform {

std::optional<Md5Digest> Md5(std::string_view bytes) {
  Md5Digest digest{};
  unsigned int length = 0;
  // The digest counts only when the call succeeds and the length written fills the whole array;
  // otherwise the caller gets nullopt.
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 ||
      length != digest.size()) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace platform
