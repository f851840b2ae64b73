#pragma once
// Small file helpers for the Linux sources: bounded whole-file reads and an owning descriptor.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace identity::linux_host {

// Owns one file descriptor; closes it on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd();

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// The whole file, at most `limit` bytes; nothing when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& path, std::size_t limit);
std::optional<std::string> ReadText(const std::string& path, std::size_t limit = 64 * 1024);
// The first line of a small text file without its line end; nothing when unreadable.
std::optional<std::string> ReadLine(const std::string& path);
// `count` bytes at `offset`; nothing when fewer could be read.
std::optional<std::vector<std::uint8_t>> ReadAt(int fd, std::uint64_t offset, std::size_t count);

}  // namespace identity::linux_host
