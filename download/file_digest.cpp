/*
 * Computes SHA-256 through OpenSSL, over bytes fed piece by piece or over files read in chunks.
 * HashFilePrefix adds to the caller's hash without resetting it, while FileSha256 finishes one of
 * its own. An OpenSSL failure clears ok_, and until the next Reset updates do nothing and the
 * digest is empty.
 */
#include "download/file_digest.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "download/curl_resources.h"
#include "platform/files.h"

namespace download {
namespace {

constexpr std::size_t kReadChunk = 256 * 1024;

}  // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new()) { Reset(); }

void Sha256::Reset() {
  bytes_ = 0;
  ok_ = context_ != nullptr && EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) == 1;
}

void Sha256::Update(const void* data, std::size_t size) {
  if (!ok_ || size == 0) {
    return;
  }
  ok_ = EVP_DigestUpdate(context_.get(), data, size) == 1;
  bytes_ += static_cast<std::int64_t>(size);
}

std::string Sha256::FinishHex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  const bool finished = ok_ && EVP_DigestFinal_ex(context_.get(), digest.data(), &length) == 1;
  ok_ = false;  // a finished context takes no more bytes until it is reset
  if (!finished) {
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: a byte 0xAF becomes "af", so the 32 bytes of a SHA-256 give 64 digits.
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0F]);
  }
  return hex;
}

bool HashFilePrefix(const std::string& path, std::int64_t length, Sha256& hash) {
  FileStream in(platform::OpenFile(path, "rb"));
  if (!in) {
    return length == 0;
  }
  std::string buffer(kReadChunk, '\0');
  std::int64_t left = length;
  while (left > 0) {
    // The last read is cut to what is left: a 600 KiB prefix takes reads of 256, 256 and 88 KiB,
    // and nothing beyond it is hashed.
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::int64_t>(left, static_cast<std::int64_t>(buffer.size())));
    const std::size_t got = std::fread(buffer.data(), 1, want, in.get());
    hash.Update(buffer.data(), got);
    left -= static_cast<std::int64_t>(got);
    if (got != want) {
      return false;
    }
  }
  return true;
}

std::string FileSha256(const std::string& path) {
  FileStream in(platform::OpenFile(path, "rb"));
  if (!in) {
    return {};
  }
  Sha256 hash;
  std::string buffer(kReadChunk, '\0');
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get());
    hash.Update(buffer.data(), got);
    // A short read is the end or an error, which ferror tells apart below. A file of exactly 256
    // KiB takes a second read of 0 bytes, which Update ignores.
    if (got != buffer.size()) {
      break;
    }
  }
  if (std::ferror(in.get())) {
    return {};
  }
  return hash.FinishHex();
}

}  // namespace download
