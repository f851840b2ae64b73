#pragma once
// Builds SMBIOS structure tables for tests: formatted bytes, then strings.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace identity::testing {

class SmbiosBuilder {
 public:
  // `formatted` excludes the 4-byte header; the length byte is computed.
  SmbiosBuilder& Add(std::uint8_t type, std::vector<std::uint8_t> formatted,
                     std::initializer_list<std::string> strings) {
    table_.push_back(type);
    table_.push_back(static_cast<std::uint8_t>(formatted.size() + 4));
    table_.push_back(static_cast<std::uint8_t>(handle_ & 0xFF));
    table_.push_back(static_cast<std::uint8_t>(handle_ >> 8));
    ++handle_;
    table_.insert(table_.end(), formatted.begin(), formatted.end());
    for (const auto& s : strings) {
      table_.insert(table_.end(), s.begin(), s.end());
      table_.push_back(0);
    }
    if (strings.size() == 0) table_.push_back(0);
    table_.push_back(0);
    return *this;
  }
  std::vector<std::uint8_t> Table() const { return table_; }

 private:
  std::vector<std::uint8_t> table_;
  std::uint16_t handle_ = 0;
};

// Type 1 formatted part (after the header): manufacturer 1, product 2, version 3, serial 4,
// UUID 00 01 02 .. 0F, wake-up 6, SKU 5, family 6.
inline std::vector<std::uint8_t> SystemInformationBytes() {
  std::vector<std::uint8_t> bytes = {1, 2, 3, 4};
  for (std::uint8_t i = 0; i < 16; ++i) bytes.push_back(static_cast<std::uint8_t>(0xA0 + i));
  bytes.insert(bytes.end(), {6, 5, 6});
  return bytes;
}

// Type 2 formatted part: manufacturer, product, version, serial string numbers.
inline std::vector<std::uint8_t> BaseBoardBytes(std::uint8_t product, std::uint8_t serial) {
  return {1, product, 3, serial, 0, 0, 0, 0, 0, 0, 0};
}

}  // namespace identity::testing
