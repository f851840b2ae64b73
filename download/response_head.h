#pragma once
// The header block of the last response of a transfer (redirects start a new block), read line
// by line from libcurl's header callback. It answers what the engine decides on: the status, the
// validator that names this version of the file, and where a partial answer starts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace download {

class ResponseHead {
 public:
  // One raw header line, line ending included. A status line starts a new response.
  void AddLine(std::string_view line);
  void Clear();

  long Status() const { return status_; }
  // The first header of that name (case-insensitive), surrounding blanks removed.
  std::optional<std::string> Header(std::string_view name) const;

  // What identifies this version of the file for If-Range: a strong ETag, else Last-Modified;
  // empty when the server gives neither (a weak ETag cannot guard a range).
  std::string Validator() const;
  // First byte of a "Content-Range: bytes FIRST-LAST/..." answer; nullopt for "bytes */N",
  // another unit or no such header.
  std::optional<std::int64_t> RangeStart() const;
  // The complete length N of a "Content-Range: bytes .../N" answer; nullopt when it is "*" or
  // there is no such header.
  std::optional<std::int64_t> RangeTotal() const;
  // The server serves byte ranges of this file: a 206 answer, or "Accept-Ranges: bytes".
  bool TakesRanges() const;

 private:
  long status_ = 0;
  std::vector<std::pair<std::string, std::string>> headers_;
};

}  // namespace download
