// Code-set conversions through iconv. The "ANSI code page" of the original system is the
// locale's code set here (nl_langinfo(CODESET)), UTF-8 on usual systems.
#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace platform {
namespace {

constexpr const char* kUtf16 = "UTF-16LE";

// The locale's code set; the process locale is taken from the environment once.
std::string AnsiCodeSet() {
  static const std::string codeSet = [] {
    // nl_langinfo reflects LC_CTYPE; use the environment's choice without disturbing a locale
    // the program may have set already.
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    std::string set;
    if (loc != static_cast<locale_t>(nullptr)) {
      set = nl_langinfo_l(CODESET, loc);
      freelocale(loc);
    }
    // The C locale reports ANSI_X3.4-1968 (ASCII); a desktop client treats that as UTF-8, as
    // every file name and link it meets is UTF-8 on Linux.
    if (set.empty() || set == "ANSI_X3.4-1968" || set == "ASCII") {
      set = "UTF-8";
    }
    return set;
  }();
  return codeSet;
}

const char* CodeSetOf(CodePage page, std::string& holder) {
  if (page == CodePage::Utf8) {
    return "UTF-8";
  }
  holder = AnsiCodeSet();
  return holder.c_str();
}

// RAII for an iconv descriptor.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Ok()) {
      iconv_close(cd_);
    }
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts the whole input; `strict` fails on invalid or unrepresentable input, otherwise an
  // unrepresentable character becomes `fallback`. Returns false on failure.
  bool Run(const char* in, std::size_t inLen, std::vector<char>& out, bool strict,
           const std::string& fallback) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a descriptor used before starts afresh
    out.assign(inLen * 4 + 16, '\0');
    char* inPtr = const_cast<char*>(in);
    std::size_t inLeft = inLen;
    std::size_t used = 0;
    while (inLeft > 0) {
      char* outPtr = out.data() + used;
      std::size_t outLeft = out.size() - used;
      std::size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      used = out.size() - outLeft;
      if (rc != static_cast<std::size_t>(-1)) {
        break;
      }
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      if (errno == EILSEQ && !strict && !fallback.empty()) {
        // Unrepresentable in the target: skip one UTF-16 unit (or surrogate pair) of input and
        // write the code set's default character instead.
        std::size_t skip = 2;
        if (inLeft >= 4) {
          unsigned char hi = static_cast<unsigned char>(inPtr[1]);
          if (hi >= 0xD8 && hi <= 0xDB) skip = 4;
        }
        if (inLeft < skip) return false;
        inPtr += skip;
        inLeft -= skip;
        if (out.size() - used < fallback.size()) out.resize(out.size() * 2 + fallback.size());
        std::memcpy(out.data() + used, fallback.data(), fallback.size());
        used += fallback.size();
        continue;
      }
      return false;  // invalid or incomplete input
    }
    out.resize(used);
    return true;
  }

 private:
  iconv_t cd_;
};

// The thread's descriptor for one direction. Opening one looks up and loads conversion modules,
// which cost far more than converting a file name (an order of two thousand files spent most of
// its row building there); a descriptor holds conversion state, so each thread keeps its own.
Converter& ConverterFor(const char* to, const char* from) {
  thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<Converter>> open;
  std::unique_ptr<Converter>& converter = open[{to, from}];
  if (!converter) converter = std::make_unique<Converter>(to, from);
  return *converter;
}

}  // namespace

WideString ToWide(std::string_view text, CodePage page) {
  if (text.empty()) {
    return {};
  }
  std::string holder;
  Converter& conv = ConverterFor(kUtf16, CodeSetOf(page, holder));
  std::vector<char> out;
  if (!conv.Ok() || !conv.Run(text.data(), text.size(), out, true, {}) || out.size() % 2 != 0) {
    return {};
  }
  WideString result(out.size() / 2, u'\0');
  for (std::size_t i = 0; i < result.size(); ++i) {
    result[i] = static_cast<char16_t>(static_cast<unsigned char>(out[2 * i]) |
                                      (static_cast<unsigned char>(out[2 * i + 1]) << 8));
  }
  return result;
}

std::string ToNarrow(std::u16string_view text, CodePage page) {
  if (text.empty()) {
    return {};
  }
  std::string bytes(text.size() * 2, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  std::string holder;
  const char* target = CodeSetOf(page, holder);
  Converter& conv = ConverterFor(target, kUtf16);
  std::vector<char> out;
  // UTF-8 can hold every valid character: unpaired surrogates fail the conversion. A narrower
  // ANSI code set maps what it cannot hold to its default character, as the system does.
  const bool strict = page == CodePage::Utf8 || std::string(target) == "UTF-8";
  if (!conv.Ok() || !conv.Run(bytes.data(), bytes.size(), out, strict, "?")) {
    return {};
  }
  return std::string(out.begin(), out.end());
}

std::string Utf8ToAnsi(std::string_view utf8) {
  return ToNarrow(ToWide(utf8, CodePage::Utf8), CodePage::Ansi);
}

std::string AnsiToUtf8(std::string_view ansi) {
  return ToNarrow(ToWide(ansi, CodePage::Ansi), CodePage::Utf8);
}

}  // namespace platform
