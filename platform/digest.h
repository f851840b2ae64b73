#pragma once
// The two checksums the client takes over its own data: MD5 for the user id and CRC-32 for the
// fingerprint checksum. Each system computes them with what it ships (OpenSSL on Linux, CNG on
// Windows; zlib for CRC-32 on both), so the callers never name a crypto library.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

using Md5Digest = std::array<std::uint8_t, 16>;

// RFC 1321 over exactly these bytes; nothing only when the system refuses to compute MD5.
std::optional<Md5Digest> Md5(std::string_view bytes);

// The zlib / PNG CRC-32 of the bytes, starting from the empty-input value 0.
std::uint32_t Crc32(std::string_view bytes);

}  // namespace platform
