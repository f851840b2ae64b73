#pragma once
// The SHA-256 of each delivered file as the status reply names it, worked out the first time an
// order's files are listed and kept for the store's life: a scenario of many large generated files
// costs nothing until an order is paid.
#include <map>
#include <mutex>
#include <string>

#include "scenario.h"

namespace demostore {

class FileDigests {
 public:
  // 64 lowercase hex digits of the file's bytes as first published (no fault switches); empty for
  // a file served elsewhere ("url"), one above 1 GiB, or one that cannot be read.
  std::string Sha256(const DeliveredFile& file);

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> known_;  // by file name
};

}  // namespace demostore
