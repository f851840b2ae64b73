#pragma once
// How a large file is fetched as several byte ranges at once, for servers and links that cap each
// connection (a mirror's per-connection rate limit, per-flow shaping on a long route): which files
// are split, how many connections they may hold, and which part of the file a free connection
// works on next. A connection that finishes its part takes over the second half of the part with
// the most bytes left (work stealing), so the last connections do not trail behind one slow one.
// Pure rules; the fetch itself is download/range_fetch.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace download {

// Files up to this size keep the one-connection transfer: the extra connections' handshakes and
// the record of parts would cost more than they save, and a small file ends within a few seconds
// even under a cap.
inline constexpr std::int64_t kRangedFileThreshold = std::int64_t{16} << 20;

// Connections one file may hold at once. Sixteen is what download managers allow at most per file
// (aria2's -x tops out there), which mirrors are used to and seldom ban; with the stealing below
// every connection stays busy to the end, so more would add handshakes and server memory for
// little: under a 4 MB/s cap sixteen already fill a link of over 500 Mbit/s.
inline constexpr int kConnectionsPerFile = 16;

// Connections the ranged transfers of this process hold to one host together. The list already
// runs up to 32 files at once, each on a connection of its own, so a server has always been ready
// for 32 connections from one copy of the program: ranged files together stay within that, except
// that every file keeps one connection as it would without ranges (a file that starts while the
// others hold all 32 takes its one, and the others give connections back as their pieces end).
// Two large files get sixteen each; with more, the first ones started take the spare connections.
inline constexpr int kConnectionsPerHost = 32;

// A part is split only when both halves would hold at least this much. Below it a new connection's
// handshake (a round trip or three, up to a second on a long route) outweighs what it fetches:
// 1 MiB is a quarter of a second under a 4 MB/s cap.
inline constexpr std::int64_t kSmallestPiece = std::int64_t{1} << 20;

// Whether a file is fetched in ranges: large enough, from a server that says it serves byte ranges
// ("Accept-Ranges: bytes" or a 206 answer), and with a validator (strong ETag or Last-Modified)
// that every range's If-Range can carry, so that no two parts ever come from different versions.
bool FetchInRanges(std::int64_t size, bool serverTakesRanges, const std::string& validator);

// [begin, end) of the file.
struct ByteSpan {
  std::int64_t begin = 0;
  std::int64_t end = 0;
  bool operator==(const ByteSpan&) const = default;
};

// The spans sorted, overlapping and touching ones merged, empty ones dropped.
std::vector<ByteSpan> MergeSpans(std::vector<ByteSpan> spans);
// The bytes of [0, size) that no span covers, in order.
std::vector<ByteSpan> MissingSpans(std::int64_t size, const std::vector<ByteSpan>& done);

// A part of the file still to fetch: [next, end), and whether a connection (or a connection's
// retry) owns it.
struct Piece {
  std::int64_t next = 0;
  std::int64_t end = 0;
  bool taken = false;
  std::int64_t Left() const { return end - next; }
  bool operator==(const Piece&) const = default;
};

// Which piece a free connection takes: the first one nobody owns that has bytes left; else the
// piece with the most bytes left is split at its middle (rounded down to 64 KiB, so writes stay
// aligned) and the connection gets the second half (a new piece, appended), the owner keeping the
// first. Marks the returned piece taken. nullopt when no piece is free and none is worth
// splitting (both halves at least `smallest`).
std::optional<std::size_t> AssignPiece(std::vector<Piece>& pieces,
                                       std::int64_t smallest = kSmallestPiece);

// The host a URL's connections go to ("host" or "host:port", lower case), for the per-host bound.
std::string HostOf(std::string_view url);

}  // namespace download
