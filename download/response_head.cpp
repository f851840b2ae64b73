/*
 * Collects header lines into a status and a list of name and value pairs, then derives the
 * validator and range facts from that list on demand. A new status line drops the earlier block,
 * so after a redirect only the last response answers. Malformed values give nullopt instead of a
 * guess.
 */
#include "download/response_head.h"

#include <cctype>
#include <charconv>

namespace download {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

void ResponseHead::AddLine(std::string_view line) {
  line = Trim(line);
  if (line.size() > 5 && line.substr(0, 5) == "HTTP/") {
    headers_.clear();
    status_ = 0;
    const auto space = line.find(' ');
    if (space != std::string_view::npos) {
      // For "HTTP/1.1 206 Partial Content" the space is at 8 and the code is "206"; without a
      // space or digits the status stays 0.
      const std::string_view code = line.substr(space + 1, 3);
      std::from_chars(code.data(), code.data() + code.size(), status_);
    }
    return;
  }
  // Splits at the first colon only, so the colons of a time in Last-Modified stay in the value.
  // The blank line that ends a block has none and is ignored.
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) {
    return;
  }
  headers_.emplace_back(std::string(Trim(line.substr(0, colon))),
                        std::string(Trim(line.substr(colon + 1))));
}

void ResponseHead::Clear() {
  status_ = 0;
  headers_.clear();
}

std::optional<std::string> ResponseHead::Header(std::string_view name) const {
  for (const auto& [key, value] : headers_) {
    if (EqualNoCase(key, name)) {
      return value;
    }
  }
  return std::nullopt;
}

std::string ResponseHead::Validator() const {
  // An rfind from position 0 tests the prefix alone; a weak or empty tag falls through to
  // Last-Modified.
  if (auto tag = Header("ETag"); tag && !tag->empty() && tag->rfind("W/", 0) != 0) {
    return *tag;
  }
  return Header("Last-Modified").value_or(std::string());
}

std::optional<std::int64_t> ResponseHead::RangeStart() const {
  const auto range = Header("Content-Range");
  if (!range || range->size() < 6 ||
      !EqualNoCase(std::string_view(*range).substr(0, 6), "bytes ")) {
    return std::nullopt;
  }
  const std::string_view byteRange = Trim(std::string_view(*range).substr(6));
  std::int64_t first = 0;
  const auto [end, error] =
      std::from_chars(byteRange.data(), byteRange.data() + byteRange.size(), first);
  if (error != std::errc() || end == byteRange.data() ||
      end == byteRange.data() + byteRange.size() || *end != '-') {
    return std::nullopt;
  }
  return first;
}

bool ResponseHead::TakesRanges() const {
  if (status_ == 206) {
    return true;
  }
  const auto accepted = Header("Accept-Ranges");
  return accepted && EqualNoCase(*accepted, "bytes");
}

std::optional<std::int64_t> ResponseHead::RangeTotal() const {
  const auto range = Header("Content-Range");
  if (!range || range->size() < 6 ||
      !EqualNoCase(std::string_view(*range).substr(0, 6), "bytes ")) {
    return std::nullopt;
  }
  const auto slash = range->rfind('/');
  if (slash == std::string::npos) {
    return std::nullopt;
  }
  const std::string_view total = Trim(std::string_view(*range).substr(slash + 1));
  std::int64_t length = 0;
  const auto [end, error] = std::from_chars(total.data(), total.data() + total.size(), length);
  if (error != std::errc() || end != total.data() + total.size() || total.empty()) {
    return std::nullopt;
  }
  return length;
}

}  // namespace download
