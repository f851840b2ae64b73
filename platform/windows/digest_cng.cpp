// MD5 through the system's CNG provider (bcrypt.dll): Windows ships no OpenSSL.
#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

#include <memory>
#include <type_traits>

#include "platform/digest.h"

namespace platform {
namespace {

bool Succeeded(NTSTATUS status) { return status >= 0; }

struct AlgorithmCloser {
  void operator()(void* algorithm) const { BCryptCloseAlgorithmProvider(algorithm, 0); }
};
struct HashCloser {
  void operator()(void* hash) const { BCryptDestroyHash(hash); }
};
using Algorithm = std::unique_ptr<std::remove_pointer_t<BCRYPT_ALG_HANDLE>, AlgorithmCloser>;
using Hash = std::unique_ptr<std::remove_pointer_t<BCRYPT_HASH_HANDLE>, HashCloser>;

}  // namespace

std::optional<Md5Digest> Md5(std::string_view bytes) {
  BCRYPT_ALG_HANDLE rawAlgorithm = nullptr;
  if (!Succeeded(BCryptOpenAlgorithmProvider(&rawAlgorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0))) {
    return std::nullopt;
  }
  const Algorithm algorithm(rawAlgorithm);
  // With no object buffer given, CNG allocates and frees the hash object itself.
  BCRYPT_HASH_HANDLE rawHash = nullptr;
  if (!Succeeded(BCryptCreateHash(algorithm.get(), &rawHash, nullptr, 0, nullptr, 0, 0))) {
    return std::nullopt;
  }
  const Hash hash(rawHash);
  // BCryptHashData takes a 32-bit length: feed larger inputs in pieces.
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    const ULONG chunk = left > 0x40000000u ? 0x40000000u : static_cast<ULONG>(left);
    if (!Succeeded(BCryptHashData(hash.get(), const_cast<PUCHAR>(data), chunk, 0))) {
      return std::nullopt;
    }
    data += chunk;
    left -= chunk;
  }
  Md5Digest digest{};
  if (!Succeeded(
          BCryptFinishHash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0))) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace platform
