#pragma once
// SHA-256 of a downloaded file, computed while its bytes are written, so that a file whose store
// names its digest takes its final name only when the bytes are the ones the store meant.
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <string>

namespace download {

// A running SHA-256 over the bytes fed to it. A hash that OpenSSL could not set up or feed is
// broken: its digest is empty, which matches no expected digest.
class Sha256 {
 public:
  Sha256();
  // Starts over with no bytes.
  void Reset();
  void Update(const void* data, std::size_t size);
  // The digest of the bytes fed so far, as 64 lowercase hex digits; empty when the hash is
  // broken. The hash must be Reset before it is fed again.
  std::string FinishHex();
  std::int64_t Bytes() const { return bytes_; }

 private:
  struct ContextFree {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, ContextFree> context_;
  std::int64_t bytes_ = 0;
  bool ok_ = false;
};

// Feeds the first `length` bytes of the file at path; false when the file holds fewer or cannot
// be read.
bool HashFilePrefix(const std::string& path, std::int64_t length, Sha256& hash);

// The SHA-256 of a whole file as 64 lowercase hex digits; empty when it cannot be read.
std::string FileSha256(const std::string& path);

}  // namespace download
