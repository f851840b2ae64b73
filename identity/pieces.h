#pragma once
// Placeholders and number forms shared by the fingerprint pieces.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace identity {

// Written for every text piece that is empty after its source ran.
inline constexpr std::string_view kPlaceholder = "Unknown...";

inline std::string TextOrPlaceholder(const std::string& text) {
  return text.empty() ? std::string(kPlaceholder) : text;
}

// Upper-case hexadecimal without prefix or leading zeros; 0 is "0".
std::string HexPiece(std::uint32_t value);

// The 16 bytes in stored order as four groups of eight upper-case digits.
std::string UuidPiece(const std::array<std::uint8_t, 16>& uuid);

// Six bytes as "00-1A-2B-3C-4D-5E".
std::string AddressPiece(const std::array<std::uint8_t, 6>& address);

}  // namespace identity
