/*
 * Turns the text of skin attributes into typed values. The scalar parsers trim their input and
 * work by themselves; rectangles and sizes go through SplitInts to ParseInt, and ParseImageRef
 * splits a string into keys and values and passes these on to the same parsers. Bad input raises
 * no error: it ends in nullopt, false, zero or a fallback, depending on the parser.
 */
#include "values.h"

#include <cctype>

#include "utf.h"

namespace kit::detail {
namespace {

// Folds ASCII letters only, whatever the locale; other letters must match exactly in the
// comparisons built on it.
char16_t Lower(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string_view Trim(std::u16string_view v) {
  while (!v.empty() &&
         (v.front() == u' ' || v.front() == u'\t' || v.front() == u'\n' || v.front() == u'\r'))
    v.remove_prefix(1);
  while (!v.empty() &&
         (v.back() == u' ' || v.back() == u'\t' || v.back() == u'\n' || v.back() == u'\r'))
    v.remove_suffix(1);
  return v;
}

}  // namespace

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::u16string ToLower(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = Lower(c);
  return out;
}

// Takes "#" or "0x" and then six or eight hex digits. Six digits get a top byte of FF, so
// "#FF8000" gives 0xFFFF8000; eight keep their own.
std::optional<std::uint32_t> ParseColor(std::u16string_view value) {
  value = Trim(value);
  if (!value.empty() && value.front() == u'#') {
    value.remove_prefix(1);
  } else if (value.size() > 2 && value[0] == u'0' && (value[1] == u'x' || value[1] == u'X')) {
    value.remove_prefix(2);
  } else {
    return std::nullopt;
  }
  // Eight digits of four bits fill the 32-bit result exactly, so the shifts below lose nothing.
  if (value.size() != 6 && value.size() != 8) return std::nullopt;
  std::uint32_t v = 0;
  for (char16_t c : value) {
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return std::nullopt;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  if (value.size() == 6) v |= 0xFF000000u;
  return v;
}

bool ParseBool(std::u16string_view value) {
  value = Trim(value);
  return EqualsNoCase(value, u"true") || value == u"1";
}

std::optional<AccessRole> ParseAccessRole(std::u16string_view value) {
  value = Trim(value);
  if (EqualsNoCase(value, u"label")) return AccessRole::Label;
  if (EqualsNoCase(value, u"picture")) return AccessRole::Picture;
  if (EqualsNoCase(value, u"none")) return AccessRole::None;
  return std::nullopt;
}

// Reads an optional sign and the digits up to the first other character, so "12px" gives 12. The
// fallback is for an empty text, a lone sign or a magnitude above 1,000,000,000.
int ParseInt(std::u16string_view value, int fallback) {
  value = Trim(value);
  if (value.empty()) return fallback;
  bool neg = false;
  std::size_t i = 0;
  if (value[0] == u'-' || value[0] == u'+') {
    neg = value[0] == u'-';
    i = 1;
  }
  if (i >= value.size()) return fallback;
  long long v = 0;
  for (; i < value.size(); ++i) {
    char16_t c = value[i];
    if (c < u'0' || c > u'9') break;
    v = v * 10 + (c - u'0');
    // Checked after each digit, so neither the running value nor the final cast to int can
    // overflow.
    if (v > 1'000'000'000) return fallback;
  }
  return static_cast<int>(neg ? -v : v);
}

// Fills up to `count` numbers and ignores the rest. An empty piece counts as 0 ("5,,7" gives 5, 0,
// 7); slots past the last piece are not written, so callers zero them first.
static void SplitInts(std::u16string_view value, int* out, int count) {
  int index = 0;
  std::size_t start = 0;
  // `start` may equal the size after a trailing comma; the piece is then empty and reads as 0.
  while (index < count && start <= value.size()) {
    std::size_t comma = value.find(u',', start);
    std::u16string_view part = value.substr(
        start, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start);
    out[index++] = ParseInt(part, 0);
    if (comma == std::u16string_view::npos) break;
    start = comma + 1;
  }
}

Rect ParseRect(std::u16string_view value) {
  int v[4] = {0, 0, 0, 0};
  SplitInts(value, v, 4);
  return Rect{v[0], v[1], v[2], v[3]};
}

Size ParseSize(std::u16string_view value) {
  int v[2] = {0, 0};
  SplitInts(value, v, 2);
  return Size{v[0], v[1]};
}

std::string NormalizeSkinPath(std::u16string_view path) {
  std::u16string p(Trim(path));
  for (char16_t& c : p)
    if (c == u'\\') c = u'/';
  // A view into `p`, which must live until the conversion below.
  std::u16string_view rest = p;
  // Repeats until neither prefix is left, so ".//img/a.png" becomes "img/a.png".
  for (;;) {
    if (rest.starts_with(u"./"))
      rest.remove_prefix(2);
    else if (rest.starts_with(u'/'))
      rest.remove_prefix(1);
    else
      break;
  }
  return Utf16ToUtf8(rest);
}

// For "file='a b.png' corner='2,2,2,2'" the first pass stores "a b.png" and the second the corner.
// Source and dest stay unset unless their key appears; a repeated key overwrites the earlier
// value.
ImageRef ParseImageRef(std::u16string_view value) {
  ImageRef ref;
  value = Trim(value);
  if (value.find(u'=') == std::u16string_view::npos) {
    ref.file = std::u16string(value);
    return ref;
  }
  std::size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && value[i] == u' ') ++i;
    std::size_t eq = value.find(u'=', i);
    if (eq == std::u16string_view::npos) break;
    std::u16string key = ToLower(Trim(value.substr(i, eq - i)));
    std::size_t q = eq + 1;
    // A key with nothing after its "=" ends the parse; what was read before it is kept.
    if (q >= value.size()) break;
    std::u16string_view v;
    if (value[q] == u'\'' || value[q] == u'"') {
      std::size_t end = value.find(value[q], q + 1);
      // Without a closing quote the value runs to the end of the text, and the loop then stops.
      if (end == std::u16string_view::npos) end = value.size();
      v = value.substr(q + 1, end - q - 1);
      i = end + 1;
    } else {
      // An unquoted value ends at the first space, so a path with spaces needs quotes.
      std::size_t end = value.find(u' ', q);
      if (end == std::u16string_view::npos) end = value.size();
      v = value.substr(q, end - q);
      i = end;
    }
    // An unknown key is skipped together with its value.
    if (key == u"file" || key == u"res")
      ref.file = std::u16string(v);
    else if (key == u"source")
      ref.source = ParseRect(v);
    else if (key == u"corner")
      ref.corner = ParseRect(v);
    else if (key == u"dest")
      ref.dest = ParseRect(v);
    else if (key == u"fade")
      ref.fade = ParseInt(v, 255);
  }
  return ref;
}

}  // namespace kit::detail

namespace kit {

bool NamesEqual(std::u16string_view a, std::u16string_view b) { return detail::EqualsNoCase(a, b); }

// The length check comes first, so a name shorter than the prefix never matches; an empty prefix
// matches every name.
bool NameStartsWith(std::u16string_view name, std::u16string_view prefix) {
  return name.size() >= prefix.size() &&
         detail::EqualsNoCase(name.substr(0, prefix.size()), prefix);
}

}  // namespace kit
