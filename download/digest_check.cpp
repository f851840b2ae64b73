#include "download/digest_check.h"

#include "download/local_files.h"

namespace download {

void DigestCheck::HashKeptPrefix(const std::string& partialPath, std::int64_t offset) {
  if (expected_.empty() || (offset > 0 && offset == hash_.Bytes())) {
    return;  // no digest to check, or the hash already ends where the kept bytes end
  }
  hash_.Reset();
  if (offset > 0) {
    // A short read leaves the hash behind the file; the final check then reads the whole file.
    HashFilePrefix(partialPath, offset, hash_);
  }
}

void DigestCheck::Update(const void* data, std::size_t size) {
  if (!expected_.empty()) {
    hash_.Update(data, size);
  }
}

bool DigestCheck::Matches(const std::string& path, const std::string& partialPath) {
  if (expected_.empty()) {
    return true;
  }
  // The hash fed while writing covers the partial file when it ends where the file ends;
  // anything else (a file from an earlier run, a short read of the kept bytes) is read again.
  const auto onDisk = RegularFileSize(path);
  const bool hashedWhileWriting = path == partialPath && onDisk && *onDisk == hash_.Bytes();
  const std::string actual = hashedWhileWriting ? hash_.FinishHex() : FileSha256(path);
  return actual == expected_;
}

}  // namespace download
