#pragma once
// The SHA-256 of some bytes as a store's status reply names a file's digest: 64 lowercase hex
// digits. Header-only, so that it serves the tests on every system they build for (the caller
// links OpenSSL's crypto library).
#include <openssl/evp.h>

#include <stdexcept>
#include <string>

namespace testsupport {

inline std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0x0F];
  }
  return hex;
}

}  // namespace testsupport
