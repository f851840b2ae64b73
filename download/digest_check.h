#pragma once
// The check of a file against the SHA-256 its store names: the hash of the partial file's bytes
// from its first one, fed as they are written, so that a complete file is checked without being
// read again; and whether the file was already fetched anew once after a mismatch.
//
// Threads: the transfer's thread only (Expect before the first task).
#include <cstddef>
#include <cstdint>
#include <string>

#include "download/file_digest.h"

namespace download {

class DigestCheck {
 public:
  // 64 lowercase hex digits; empty: the store names none, and every file passes.
  void Expect(std::string sha256) { expected_ = std::move(sha256); }
  bool IsExpected() const { return !expected_.empty(); }

  // Sets the running hash to the partial file's first offset bytes before they are appended to.
  void HashKeptPrefix(const std::string& partialPath, std::int64_t offset);
  // Bytes just written to the partial file.
  void Update(const void* data, std::size_t size);
  // The complete file at path matches the expected digest, or none is expected. partialPath
  // names the partial file, whose hash was fed while writing.
  bool Matches(const std::string& path, const std::string& partialPath);

  bool Refetched() const { return refetched_; }
  void NoteRefetch() { refetched_ = true; }

 private:
  std::string expected_;
  Sha256 hash_;
  bool refetched_ = false;
};

}  // namespace download
