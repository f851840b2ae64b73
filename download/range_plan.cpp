/*
 * Works out, with no I/O and no state of its own, which bytes of a file are still to fetch and who
 * fetches them. MissingSpans puts the finished spans through MergeSpans and lists the gaps, while
 * AssignPiece hands out or splits entries of the caller's vector, which carries all state between
 * calls.
 */
#include "download/range_plan.h"

#include <algorithm>
#include <cctype>

namespace download {
namespace {

constexpr std::int64_t kSplitAlignment = 64 * 1024;

}  // namespace

bool FetchInRanges(std::int64_t size, bool serverTakesRanges, const std::string& validator) {
  return size > kRangedFileThreshold && serverTakesRanges && !validator.empty();
}

std::vector<ByteSpan> MergeSpans(std::vector<ByteSpan> spans) {
  std::erase_if(spans, [](const ByteSpan& span) { return span.end <= span.begin; });
  std::sort(spans.begin(), spans.end(),
            [](const ByteSpan& a, const ByteSpan& b) { return a.begin < b.begin; });
  std::vector<ByteSpan> merged;
  for (const ByteSpan& span : spans) {
    // Touching counts as overlap: [0,5) and [5,9) become [0,9). The max matters for a nested span:
    // [2,4) after [0,10) must not pull the end back to 4.
    if (!merged.empty() && span.begin <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, span.end);
    } else {
      merged.push_back(span);
    }
  }
  return merged;
}

std::vector<ByteSpan> MissingSpans(std::int64_t size, const std::vector<ByteSpan>& done) {
  std::vector<ByteSpan> missing;
  std::int64_t at = 0;
  for (const ByteSpan& span : MergeSpans(done)) {
    if (span.begin >= size) break;
    if (span.begin > at) missing.push_back({at, span.begin});
    at = std::max(at, span.end);
  }
  if (at < size) missing.push_back({at, size});
  return missing;
}

std::optional<std::size_t> AssignPiece(std::vector<Piece>& pieces, std::int64_t smallest) {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!pieces[i].taken && pieces[i].Left() > 0) {
      pieces[i].taken = true;
      return i;
    }
  }
  const auto largest =
      std::max_element(pieces.begin(), pieces.end(),
                       [](const Piece& a, const Piece& b) { return a.Left() < b.Left(); });
  if (largest == pieces.end() || largest->Left() < 2 * smallest) {
    return std::nullopt;
  }
  const std::int64_t half = largest->Left() / 2;
  // With 3,000,000 bytes left, half is 1,500,000 and rounds down to 1,441,792, counted from next.
  // The max lifts the first half back to smallest when rounding drops below it.
  const std::int64_t middle = largest->next + std::max(smallest, half - half % kSplitAlignment);
  if (largest->end - middle < smallest) {
    return std::nullopt;
  }
  const Piece second{middle, largest->end, true};
  // Shortened before push_back, which may reallocate and leave largest dangling. Appending keeps
  // the indices already handed out valid.
  largest->end = middle;
  pieces.push_back(second);
  return pieces.size() - 1;
}

std::string HostOf(std::string_view url) {
  const auto scheme = url.find("://");
  std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
    rest = rest.substr(at + 1);  // credentials are not part of the host
  }
  std::string host(rest);
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return host;
}

}  // namespace download
