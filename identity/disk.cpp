/*
 * Takes a drive's serial and model from the first acceptable candidate of three sources, asked in
 * a fixed order: SMART blocks, miniport blocks, storage descriptors. A source that answers ends
 * the search even if none of its serials was accepted, and the identity then keeps the method
 * kNone. Blocks are read by IdentifyText and descriptors by DescriptorText. Both lead to Offer,
 * which fills the identity once and ignores later candidates.
 */
#include "identity/disk.h"

#include <algorithm>

namespace identity {
namespace {

constexpr std::size_t kSerialFirstWord = 10;
constexpr std::size_t kSerialWords = 10;
constexpr std::size_t kModelFirstWord = 27;
constexpr std::size_t kModelWords = 20;
constexpr std::size_t kAcceptIndex = 19;
constexpr std::size_t kProductOffsetField = 16;
constexpr std::size_t kSerialOffsetField = 24;

// The C locale's white space; the drives' texts are ASCII.
bool IsWhiteSpace(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsPrintable(std::uint8_t c) { return c >= 0x20 && c <= 0x7E; }

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Knows lower-case letters only; DecodeHex lowers each byte before asking.
int HexDigitValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::uint8_t ToLowerAscii(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c - 'A' + 'a') : c;
}

// Bytes from `start` up to the first zero or the end of the buffer.
std::span<const std::uint8_t> ZeroTerminated(std::span<const std::uint8_t> buffer,
                                             std::size_t start) {
  // The start must not lie beyond the buffer; DescriptorText checks the offset before it calls.
  const auto rest = buffer.subspan(start);
  const auto zero = std::find(rest.begin(), rest.end(), 0);
  return rest.first(static_cast<std::size_t>(zero - rest.begin()));
}

// Hexadecimal form: every two digits one byte; white space counts as '0'. Fails on a
// non-digit or on a formed byte that is neither zero nor printable. A formed zero ends the
// text but the rest must still be valid.
bool DecodeHex(std::span<const std::uint8_t> raw, std::string& out) {
  out.clear();
  bool ended = false;
  int high = -1;
  for (const std::uint8_t byte : raw) {
    const std::uint8_t c = IsWhiteSpace(byte) ? '0' : ToLowerAscii(byte);
    const int digit = HexDigitValue(c);
    if (digit < 0) {
      // The output may hold a partial text at this point, so the caller must replace it on
      // failure.
      return false;
    }
    if (high < 0) {
      high = digit;
      continue;
    }
    // "5A31" forms 5A and 31, giving "Z1". A last digit without a partner is dropped, so "5A3"
    // gives "Z". Two blanks count as "00" and end the text.
    const auto formed = static_cast<std::uint8_t>(high * 16 + digit);
    high = -1;
    if (formed != 0 && !IsPrintable(formed)) {
      return false;
    }
    if (formed == 0) {
      ended = true;
    }
    if (!ended && out.size() < kDescriptorTextLimit) {
      out.push_back(static_cast<char>(formed));
    }
  }
  return true;
}

std::string DecodePlain(std::span<const std::uint8_t> raw) {
  // A single unprintable byte rejects the whole text rather than cutting it there.
  if (!std::all_of(raw.begin(), raw.end(), IsPrintable)) {
    return {};
  }
  const auto kept = raw.first(std::min(raw.size(), kDescriptorTextLimit));
  return std::string(kept.begin(), kept.end());
}

// Byte pairs exchanged; with an odd length the last byte trades places with the terminator,
// so the text loses it.
void SwapPairs(std::string& text) {
  // "ABCDE" becomes "BADCE" in this loop and "BADC" once the odd last byte is removed.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    std::swap(text[i], text[i + 1]);
  }
  if (text.size() % 2 == 1) {
    text.pop_back();
  }
}

void TrimUnlessBlank(std::string& text) {
  const auto white = [](char c) { return IsWhiteSpace(static_cast<std::uint8_t>(c)); };
  const auto first = std::find_if_not(text.begin(), text.end(), white);
  if (first == text.end()) {
    return;
  }
  const auto last = std::find_if_not(text.rbegin(), text.rend(), white).base();
  text = std::string(first, last);
}

std::uint32_t ReadLe32(std::span<const std::uint8_t> buffer, std::size_t at) {
  // A buffer too short for the field reads as 0, which DescriptorText treats as no text present.
  if (buffer.size() < at + 4) {
    return 0;
  }
  return static_cast<std::uint32_t>(buffer[at]) |
         (static_cast<std::uint32_t>(buffer[at + 1]) << 8) |
         (static_cast<std::uint32_t>(buffer[at + 2]) << 16) |
         (static_cast<std::uint32_t>(buffer[at + 3]) << 24);
}

std::string Bounded(std::string text) {
  if (text.size() > kDiskTextLimit) {
    text.resize(kDiskTextLimit);
  }
  return text;
}

// Offers one candidate; true when it was taken.
bool Offer(DiskIdentity& identity, DiskMethod method, const std::string& serial,
           const std::string& model) {
  // Only the serial decides whether a candidate is taken; the model is stored with it, even when
  // empty.
  if (identity.method != DiskMethod::kNone || !IsAcceptableSerial(serial)) {
    return false;
  }
  identity.serial = Bounded(serial);
  identity.model = Bounded(model);
  identity.method = method;
  return true;
}

void OfferIdentifyBlock(DiskIdentity& identity, DiskMethod method, const IdentifyBlock& block) {
  Offer(identity, method, IdentifyText(block, kSerialFirstWord, kSerialWords),
        IdentifyText(block, kModelFirstWord, kModelWords));
}

}  // namespace

std::string IdentifyText(const IdentifyBlock& block, std::size_t firstWord, std::size_t words) {
  std::string text;
  text.reserve(words * 2);
  for (std::size_t w = firstWord; w < firstWord + words && 2 * w + 1 < block.size(); ++w) {
    // Identify data keeps the first character of each pair in the high byte of a little-endian
    // word, so the bytes 'B', 'A' read as "AB".
    text.push_back(static_cast<char>(block[2 * w + 1]));
    text.push_back(static_cast<char>(block[2 * w]));
  }
  // Trailing white space is turned into zeros, then the text is cut at its first zero, which may
  // also lie in the middle. Leading blanks stay, and index 0 is never touched, so a field of
  // blanks only comes out as one blank.
  for (std::size_t i = text.size(); i-- > 1;) {
    if (!IsWhiteSpace(static_cast<std::uint8_t>(text[i]))) {
      break;
    }
    text[i] = '\0';
  }
  if (const auto zero = text.find('\0'); zero != std::string::npos) {
    text.resize(zero);
  }
  return text;
}

std::string DescriptorText(std::span<const std::uint8_t> descriptor, std::size_t offsetField,
                           bool swapPairs) {
  // Read as signed, so an offset with the top bit set, such as FFFFFFFF, becomes negative and is
  // refused with zero.
  const auto offset = static_cast<std::int32_t>(ReadLe32(descriptor, offsetField));
  if (offset <= 0 || static_cast<std::size_t>(offset) >= descriptor.size()) {
    return {};
  }
  const auto raw = ZeroTerminated(descriptor, static_cast<std::size_t>(offset));
  std::string text;
  // Hexadecimal is tried first, since its digits are also valid plain text: "41424344" becomes
  // "ABCD", while "12345678" fails on the unprintable 12 and is kept as it stands.
  if (!DecodeHex(raw, text)) {
    text = DecodePlain(raw);
  }
  // The swap must come before the trim: removing one leading blank first would shift every pair by
  // a character.
  if (swapPairs) {
    SwapPairs(text);
  }
  TrimUnlessBlank(text);
  return text;
}

bool IsAcceptableSerial(std::string_view serial) {
  // The second test admits a serial that is right-aligned in its 20 characters: it starts with
  // blanks, which IdentifyText keeps, but has a letter or digit at index 19.
  return (!serial.empty() && IsAsciiAlnum(serial[0])) ||
         (serial.size() > kAcceptIndex && IsAsciiAlnum(serial[kAcceptIndex]));
}

DiskIdentity ReadDiskIdentity(const DiskSource* source) {
  DiskIdentity identity;
  if (source == nullptr) {
    return identity;
  }
  const auto smart = source->SmartIdentify();
  // The loop goes on after a candidate is taken, but Offer then refuses the rest, so the first
  // acceptable drive wins.
  for (const auto& block : smart) {
    OfferIdentifyBlock(identity, DiskMethod::kSmart, block);
  }
  if (!smart.empty()) {
    return identity;
  }
  bool miniportAnswered = false;
  for (const auto& block : source->MiniportIdentify()) {
    // A controller that answers for an empty slot leaves the model's first word blank.
    if (block[2 * kModelFirstWord] == 0) {
      continue;
    }
    // Set before the serial is judged, so a drive with an unacceptable serial still keeps the
    // descriptors from being asked.
    miniportAnswered = true;
    OfferIdentifyBlock(identity, DiskMethod::kMiniport, block);
  }
  if (miniportAnswered) {
    return identity;
  }
  for (const auto& descriptor : source->StorageDescriptors()) {
    // The serial is read with its byte pairs exchanged, the product text in stored order.
    Offer(identity, DiskMethod::kDescriptor, DescriptorText(descriptor, kSerialOffsetField, true),
          DescriptorText(descriptor, kProductOffsetField, false));
  }
  return identity;
}

// The names come from the source itself, so null is handled before the switch and gives the same
// "none" as a method that was never set.
std::string_view MethodName(const DiskSource* source, DiskMethod method) {
  if (source == nullptr) {
    return "none";
  }
  switch (method) {
    case DiskMethod::kSmart:
      return source->SmartName();
    case DiskMethod::kMiniport:
      return source->MiniportName();
    case DiskMethod::kDescriptor:
      return source->DescriptorName();
    case DiskMethod::kNone:
      break;
  }
  return "none";
}

}  // namespace identity
