#pragma once
// The disk serial number and model (fingerprint pieces 9 and 10): decoding of IDENTIFY data and
// storage descriptors, the acceptance rule, and the order in which the three methods are tried.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "identity/sources.h"

namespace identity {

// Longest text kept for the serial and the model.
inline constexpr std::size_t kDiskTextLimit = 1023;
// Longest text a descriptor decoding yields.
inline constexpr std::size_t kDescriptorTextLimit = 999;

enum class DiskMethod { kNone, kSmart, kMiniport, kDescriptor };

struct DiskIdentity {
  std::string serial;  // empty when no method found an acceptable serial
  std::string model;
  DiskMethod method = DiskMethod::kNone;
};

// An ATA text field of `words` words from word `firstWord` on: high byte first, trailing white
// space removed down to (not including) the first character, cut at the first zero byte.
std::string IdentifyText(const IdentifyBlock& block, std::size_t firstWord, std::size_t words);

// A text of a storage descriptor at the 32-bit offset stored at byte `offsetField`. Tries the
// text as hexadecimal digits first, then as plain printable text; optionally swaps byte pairs;
// trims white space at both ends unless the text is all white space.
std::string DescriptorText(std::span<const std::uint8_t> descriptor, std::size_t offsetField,
                           bool swapPairs);

// Whether a serial may be taken: its first or twentieth character is an ASCII letter or digit.
bool IsAcceptableSerial(std::string_view serial);

// Runs the methods in order (SMART, miniport, descriptor). SMART answering for any drive ends
// the search even when no serial was accepted; so does the miniport method.
DiskIdentity ReadDiskIdentity(const DiskSource* source);

std::string_view MethodName(const DiskSource* source, DiskMethod method);

}  // namespace identity
