/*
 * Turns a partial file's finished spans into a short text record and back, and stores it at the
 * path ValidatorPath gives. Reading is all or nothing: a malformed, cut or oversized record yields
 * nullopt rather than a partial list of spans. Both directions go through MergeSpans, so the spans
 * come out sorted and disjoint.
 */
#include "download/range_record.h"

#include <charconv>
#include <cstdio>

#include "download/curl_resources.h"
#include "download/resume_plan.h"
#include "platform/files.h"

namespace download {
namespace {

constexpr std::string_view kSizeTag = "ranges ";
// Far more than any record holds (a few dozen spans), small enough to read at once.
constexpr std::size_t kLongestRecord = 256 * 1024;

std::optional<std::int64_t> Number(std::string_view text) {
  std::int64_t value = 0;
  // The end check refuses trailing characters such as "12x"; from_chars itself reports empty text
  // and overflow as errors.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) {
    return std::nullopt;
  }
  return value;
}

// Splits off the first line (without its '\n'); nullopt when there is no complete line.
std::optional<std::string_view> TakeLine(std::string_view& text) {
  const auto end = text.find('\n');
  if (end == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end + 1);
  return line;
}

}  // namespace

// Validator "v1", size 100 and spans [0,10) and [10,20) give the lines "v1", "ranges 100" and "0
// 20". The validator must hold no newline, or the parser would take its remainder for the size
// line.
std::string RangeRecordText(const RangeRecord& record) {
  std::string text =
      record.validator + '\n' + std::string(kSizeTag) + std::to_string(record.size) + '\n';
  for (const ByteSpan& span : MergeSpans(record.done)) {
    text += std::to_string(span.begin) + ' ' + std::to_string(span.end) + '\n';
  }
  return text;
}

bool IsRangeRecordText(std::string_view text) { return ParseRangeRecord(text).has_value(); }

std::optional<RangeRecord> ParseRangeRecord(std::string_view text) {
  RangeRecord record;
  const auto validator = TakeLine(text);
  const auto sizeLine = TakeLine(text);
  if (!validator || validator->empty() || !sizeLine || !sizeLine->starts_with(kSizeTag)) {
    return std::nullopt;
  }
  record.validator = std::string(*validator);
  const auto size = Number(sizeLine->substr(kSizeTag.size()));
  if (!size) {
    return std::nullopt;
  }
  record.size = *size;
  while (!text.empty()) {
    const auto line = TakeLine(text);
    if (!line) {
      return std::nullopt;  // a cut last line: not a record this program finished writing
    }
    const auto blank = line->find(' ');
    if (blank == std::string_view::npos) {
      return std::nullopt;
    }
    const auto begin = Number(line->substr(0, blank));
    const auto end = Number(line->substr(blank + 1));
    // Checking end against the size is enough to bound the span, as Number has refused negatives
    // and begin lies below end.
    if (!begin || !end || *begin >= *end || *end > record.size) {
      return std::nullopt;
    }
    record.done.push_back({*begin, *end});
  }
  record.done = MergeSpans(std::move(record.done));
  return record;
}

std::optional<RangeRecord> ReadRangeRecord(const std::string& temporaryPath) {
  FileStream in(platform::OpenFile(ValidatorPath(temporaryPath), "rb"));
  if (!in) {
    return std::nullopt;
  }
  // One byte over the limit, so that a longer file shows by its length instead of being cut at the
  // limit and parsed.
  std::string text(kLongestRecord + 1, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), in.get()));
  if (text.size() > kLongestRecord || std::ferror(in.get())) {
    return std::nullopt;
  }
  return ParseRangeRecord(text);
}

// Touches only the record, not the partial file's data, so the caller must sync the listed spans
// first.
bool WriteRangeRecord(const std::string& temporaryPath, const RangeRecord& record) {
  return platform::ReplaceFileDurably(ValidatorPath(temporaryPath), RangeRecordText(record));
}

}  // namespace download
