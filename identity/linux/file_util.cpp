/*
 * Wraps the POSIX file calls so that errors come back as empty optionals and descriptors are
 * closed on every path. ReadText and ReadLine build on ReadBytes and share its limit handling.
 */
#include "identity/linux/file_util.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace identity::linux_host {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this test, self-assignment would close the descriptor and then keep its number.
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = other.Release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& path, std::size_t limit) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[4096];
  // Reads until end of file instead of asking for the size, since sysfs does not report the real
  // length of its attributes.
  while (data.size() < limit) {
    const ssize_t got = ::read(fd.Get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    data.insert(data.end(), chunk, chunk + got);
  }
  // The last chunk can overshoot: with a limit of 64, one read may bring 4096 bytes. Longer files
  // are cut, not refused.
  if (data.size() > limit) {
    data.resize(limit);
  }
  return data;
}

std::optional<std::string> ReadText(const std::string& path, std::size_t limit) {
  auto bytes = ReadBytes(path, limit);
  if (!bytes) {
    return std::nullopt;
  }
  return std::string(bytes->begin(), bytes->end());
}

std::optional<std::string> ReadLine(const std::string& path) {
  auto text = ReadText(path, 4096);
  if (!text) {
    return std::nullopt;
  }
  if (const auto end = text->find('\n'); end != std::string::npos) {
    text->resize(end);
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> ReadAt(int fd, std::uint64_t offset, std::size_t count) {
  std::vector<std::uint8_t> data(count);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got =
        ::pread(fd, data.data() + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    // Zero means end of file, so a short range gives nothing instead of partial data.
    if (got <= 0) return std::nullopt;
    done += static_cast<std::size_t>(got);
  }
  return data;
}

}  // namespace identity::linux_host
