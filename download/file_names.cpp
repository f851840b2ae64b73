#include "download/file_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <set>

#include "download/name_fold_table.h"

namespace download {
namespace {

constexpr std::size_t kLongestEntry = 255;
constexpr std::string_view kPartialSuffix = ".tmp";
constexpr std::string_view kRecordSuffix = ".meta";
constexpr std::string_view kStagingSuffix = ".new";

// One character of UTF-8 text: its code point and byte length. A malformed byte stands for
// itself (a code point of its own value, one byte long), so that nothing is ever skipped.
struct Decoded {
  char32_t codePoint;
  std::size_t length;
};

Decoded DecodeAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 1;
  char32_t value = lead;
  if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else if (lead >= 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xC2 && lead < 0xE0) {
    length = 2;
    value = lead & 0x1F;
  }
  if (length == 1 || at + length > text.size()) {
    return {lead, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      return {lead, 1};
    }
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  return {value, length};
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t UpperCase(char32_t c) {
  if (c < 0x80) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
  }
  if (c > 0xFFFF) {
    return c;  // Windows folds UTF-16 units one by one: surrogate pairs stay as they are
  }
  const auto found =
      std::lower_bound(kNameFoldPairs.begin(), kNameFoldPairs.end(), c,
                       [](const FoldPair& pair, char32_t value) { return pair.from < value; });
  return found != kNameFoldPairs.end() && found->from == c ? found->to : c;
}

// Whether one folder entry may be this long: 255 UTF-16 units on Windows' file systems, 255
// bytes on those of Linux.
bool FitsOneEntry(std::string_view name) {
#ifdef _WIN32
  std::size_t units = 0;
  for (std::size_t at = 0; at < name.size();) {
    const Decoded d = DecodeAt(name, at);
    units += d.codePoint > 0xFFFF ? 2 : 1;
    at += d.length;
  }
  return units <= kLongestEntry;
#else
  return name.size() <= kLongestEntry;
#endif
}

bool IsForbiddenCharacter(unsigned char c) {
  return c < 0x20 ||
         std::string_view(R"(<>:"/\|?*)").find(static_cast<char>(c)) != std::string_view::npos;
}

// Characters that change how a name looks without being seen themselves: the bidirectional
// controls reorder what follows ("photo<RLO>gpj.exe" shows as "photoexe.jpg" and runs as a
// program), and the zero-width ones make two different names look the same.
bool IsInvisibleFormatCharacter(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) ||  // embeddings and overrides
         (c >= 0x2066 && c <= 0x2069) ||  // isolates
         c == 0x200E || c == 0x200F ||    // left-to-right and right-to-left marks
         c == 0x061C ||                   // Arabic letter mark
         (c >= 0x200B && c <= 0x200D) ||  // zero-width space, non-joiner, joiner
         c == 0x2060 || c == 0xFEFF;      // word joiner, zero-width no-break space
}

bool HasInvisibleFormatCharacter(std::string_view name) {
  for (std::size_t at = 0; at < name.size();) {
    const Decoded d = DecodeAt(name, at);
    if (d.length > 1 && IsInvisibleFormatCharacter(d.codePoint)) {
      return true;
    }
    at += d.length;
  }
  return false;
}

std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  return upper;
}

// Windows opens a device for these whatever extension follows them ("nul.bin", "COM1.dat"), and
// also when spaces stand between the device and the dot ("CON .txt").
bool IsDeviceName(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') {
    stem.remove_suffix(1);
  }
  const std::string upper = AsciiUpper(stem);
  static const std::set<std::string, std::less<>> kDevices = {"CON", "PRN",    "AUX",
                                                              "NUL", "CONIN$", "CONOUT$"};
  if (kDevices.count(upper) != 0) {
    return true;
  }
  // COM0-9 and LPT0-9, and the superscript digits ¹ ² ³ that Windows takes as digits there.
  if (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0) {
    const std::string_view digit = std::string_view(upper).substr(3);
    return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
           digit == "\xC2\xB2" || digit == "\xC2\xB3";
  }
  return false;
}

std::string ShortHash(std::string_view name) {
  // FNV-1a, 64 bits: stable across runs, systems and builds, which is all a name needs.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  std::array<char, 17> text{};
  std::snprintf(text.data(), text.size(), "%016llx", static_cast<unsigned long long>(hash));
  return text.data();
}

// The longest head of name, cut between characters, with which head + tail fits one entry.
std::string HeadThatFits(std::string_view name, std::string_view tail) {
  std::string head;
  for (std::size_t at = 0; at < name.size();) {
    const Decoded d = DecodeAt(name, at);
    const std::string candidate = head + std::string(name.substr(at, d.length));
    if (!FitsOneEntry(candidate + std::string(tail))) {
      break;
    }
    head = candidate;
    at += d.length;
  }
  return head;
}

}  // namespace

NameVerdict CheckFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") {
    return NameVerdict::Unsafe;
  }
  if (std::any_of(name.begin(), name.end(),
                  [](char c) { return IsForbiddenCharacter(static_cast<unsigned char>(c)); })) {
    return NameVerdict::Unsafe;
  }
  if (name.back() == '.' || name.back() == ' ' || IsDeviceName(name) ||
      HasInvisibleFormatCharacter(name)) {
    return NameVerdict::Unsafe;
  }
  return FitsOneEntry(name) ? NameVerdict::Safe : NameVerdict::TooLong;
}

bool IsPlainName(std::string_view name) { return CheckFileName(name) == NameVerdict::Safe; }

std::string NameKey(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
    name.remove_suffix(1);
  }
  std::string key;
  key.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const Decoded d = DecodeAt(name, at);
    if (d.length == 1 && d.codePoint >= 0x80) {
      key += name[at];  // a malformed byte stays itself
    } else {
      AppendUtf8(key, UpperCase(d.codePoint));
    }
    at += d.length;
  }
  return key;
}

PartialNames PartialNamesFor(std::string_view name) {
  const std::string whole(name);
  std::string partial = whole + std::string(kPartialSuffix);
  if (!FitsOneEntry(partial + std::string(kRecordSuffix))) {
    const std::string tail =
        "~" + ShortHash(name) + std::string(kPartialSuffix) + std::string(kRecordSuffix);
    partial = HeadThatFits(name, tail) + "~" + ShortHash(name) + std::string(kPartialSuffix);
  }
  return {partial, partial + std::string(kRecordSuffix), partial + std::string(kStagingSuffix)};
}

std::vector<bool> RepeatedNames(const std::vector<std::string>& names) {
  std::set<std::string> taken;
  std::vector<bool> repeated;
  repeated.reserve(names.size());
  for (const std::string& name : names) {
    const PartialNames companions = PartialNamesFor(name);
    const std::string written[] = {NameKey(name), NameKey(companions.partial),
                                   NameKey(companions.record), NameKey(companions.staging)};
    const bool clash = std::any_of(std::begin(written), std::end(written),
                                   [&](const std::string& key) { return taken.count(key) != 0; });
    repeated.push_back(clash);
    if (!clash) {
      taken.insert(std::begin(written), std::end(written));
    }
  }
  return repeated;
}

}  // namespace download
