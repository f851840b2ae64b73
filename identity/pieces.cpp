/*
 * Formats numbers and byte arrays as upper-case hexadecimal text through fixed stack buffers, each
 * larger than the longest result of its format.
 */
#include "identity/pieces.h"

#include <cstdio>

namespace identity {

std::string HexPiece(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
  return text;
}

// The longest text is 32 digits, 3 dashes and the closing zero, 36 bytes in all. Bytes are printed
// as stored, with no field swapped.
std::string UuidPiece(const std::array<std::uint8_t, 16>& u) {
  char text[40];
  std::snprintf(text, sizeof text,
                "%02X%02X%02X%02X-%02X%02X%02X%02X-%02X%02X%02X%02X-%02X%02X%02X%02X", u[0], u[1],
                u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13], u[14],
                u[15]);
  return text;
}

std::string AddressPiece(const std::array<std::uint8_t, 6>& a) {
  char text[24];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4],
                a[5]);
  return text;
}

}  // namespace identity
