#include "file_digests.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "content.h"

namespace demostore {
namespace {

constexpr std::size_t kChunk = 1024 * 1024;
// Larger files are listed without a digest: working one out would hold the first status reply of
// a paid order for seconds (the scenarios of the scale tests serve files of several GiB).
constexpr std::uint64_t kLargestDigested = 1024ULL * 1024 * 1024;

struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct FileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};

std::string Hex(const unsigned char* bytes, unsigned int length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return hex;
}

std::string Compute(const DeliveredFile& file) {
  if (file.url || file.size > kLargestDigested) return {};
  std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return {};
  // A generated file needs no more buffer than it has bytes: an order of a hundred thousand
  // small files is digested without clearing a megabyte for each.
  const std::size_t bufferSize =
      file.source ? kChunk : static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, file.size));
  std::string buffer(bufferSize, '\0');
  if (file.content) {
    EVP_DigestUpdate(context.get(), file.content->data(), file.content->size());
  } else if (file.source) {
    std::unique_ptr<FILE, FileClose> in(std::fopen(file.source->c_str(), "rb"));
    if (!in) return {};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), in.get())) > 0) {
      EVP_DigestUpdate(context.get(), buffer.data(), got);
    }
    if (std::ferror(in.get())) return {};
  } else {
    const std::uint64_t seed = ContentSeed(file.file);
    for (std::uint64_t offset = 0; offset < file.size; offset += kChunk) {
      const auto length =
          static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, file.size - offset));
      GenerateContent(seed, offset, buffer.data(), length);
      EVP_DigestUpdate(context.get(), buffer.data(), length);
    }
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) return {};
  return Hex(digest.data(), length);
}

}  // namespace

std::string FileDigests::Sha256(const DeliveredFile& file) {
  // One lock for all: two status replies at once wait for one computation instead of doing two.
  std::lock_guard lock(mutex_);
  auto found = known_.find(file.file);
  if (found == known_.end()) found = known_.emplace(file.file, Compute(file)).first;
  return found->second;
}

}  // namespace demostore
