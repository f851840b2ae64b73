#pragma once
// The skin ZIP held in memory and read with libzip; nothing is written to disk.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::detail {

class SkinArchive {
 public:
  // Null when the bytes are not a readable ZIP archive.
  static std::unique_ptr<SkinArchive> Open(std::string_view zipBytes);
  ~SkinArchive();
  SkinArchive(const SkinArchive&) = delete;
  SkinArchive& operator=(const SkinArchive&) = delete;

  // The file's bytes; nothing when it is absent or cannot be read.
  std::optional<std::string> Read(const std::string& path) const;
  std::vector<std::string> Names() const;

 private:
  struct Handle;
  explicit SkinArchive(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace kit::detail
