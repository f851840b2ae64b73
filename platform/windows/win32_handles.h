#pragma once
// Owners for the Windows handles the core opens: each closes its handle exactly once.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::win32 {

// A kernel object handle (file, device). INVALID_HANDLE_VALUE and null both mean "none".
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.handle_) {
    other.handle_ = INVALID_HANDLE_VALUE;
  }
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.handle_;
      other.handle_ = INVALID_HANDLE_VALUE;
    }
    return *this;
  }
  ~UniqueHandle() { Close(); }

  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

 private:
  void Close() {
    if (Valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A registry key opened for reading values; closed on destruction. Always the system's own
// (64-bit) view: a 32-bit program on 64-bit Windows would otherwise read the copies under
// WOW6432Node, and the machine's description must not depend on which build runs.
class RegistryKey {
 public:
  RegistryKey(HKEY parent, const char* subKey) {
    if (RegOpenKeyExA(parent, subKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key_) !=
        ERROR_SUCCESS) {
      key_ = nullptr;
    }
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }

  bool Open() const { return key_ != nullptr; }

  // The raw bytes of a value of the given type; nothing when absent or of another type.
  std::optional<std::vector<std::uint8_t>> Value(const char* name, DWORD wantedType) const {
    DWORD type = 0;
    DWORD size = 0;
    if (key_ == nullptr ||
        RegQueryValueExA(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != wantedType) {
      return std::nullopt;
    }
    // One byte more than asked for, so a text stored without its zero still ends in one.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1, 0);
    DWORD read = size;
    if (RegQueryValueExA(key_, name, nullptr, &type, bytes.data(), &read) != ERROR_SUCCESS ||
        type != wantedType || read > size) {
      return std::nullopt;
    }
    bytes.resize(read);
    return bytes;
  }

  // A REG_SZ value up to its first zero byte; nothing when absent or of another type.
  std::optional<std::string> Text(const char* name) const {
    const auto bytes = Value(name, REG_SZ);
    if (!bytes) {
      return std::nullopt;
    }
    std::string text(bytes->begin(), bytes->end());
    if (const auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
    return text;
  }

 private:
  HKEY key_ = nullptr;
};

}  // namespace platform::win32
