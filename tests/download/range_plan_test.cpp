// Which files are fetched in ranges and how connections share out a file's bytes: pure rules,
// tested without a server.
#include "download/range_plan.h"
#include "download/host_connections.h"
#include "download/range_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace download {
namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

TEST(RangePlanTest, OnlyLargeFilesFromServersThatServeVersionedRangesAreSplit) {
  struct Case {
    const char* label;
    std::int64_t size;
    bool takesRanges;
    std::string validator;
    bool ranged;
  };
  const Case cases[] = {
      {"large, ranges, ETag", 128 * kMiB, true, "\"v1\"", true},
      {"just above the threshold", kRangedFileThreshold + 1, true, "\"v1\"", true},
      {"exactly the threshold", kRangedFileThreshold, true, "\"v1\"", false},
      {"small file", 1 * kMiB, true, "\"v1\"", false},
      {"server ignores ranges", 128 * kMiB, false, "\"v1\"", false},
      {"no validator to guard the parts", 128 * kMiB, true, "", false},
      {"no length announced", -1, true, "\"v1\"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FetchInRanges(c.size, c.takesRanges, c.validator), c.ranged) << c.label;
  }
}

TEST(RangePlanTest, SpansMergeAndTheRestIsMissing) {
  struct Case {
    const char* label;
    std::int64_t size;
    std::vector<ByteSpan> done;
    std::vector<ByteSpan> missing;
  };
  const Case cases[] = {
      {"nothing done", 100, {}, {{0, 100}}},
      {"all done", 100, {{0, 100}}, {}},
      {"unordered, touching and overlapping",
       100,
       {{50, 60}, {10, 20}, {20, 30}, {55, 70}, {5, 5}},
       {{0, 10}, {30, 50}, {70, 100}}},
      {"a span past the end counts up to it", 100, {{90, 150}}, {{0, 90}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MissingSpans(c.size, c.done), c.missing) << c.label;
  }
  EXPECT_EQ(MergeSpans({{30, 40}, {0, 10}, {10, 20}, {35, 50}}),
            (std::vector<ByteSpan>{{0, 20}, {30, 50}}));
}

// Gives out connections one by one as a fresh fetch does and returns the pieces.
std::vector<Piece> Assigned(std::int64_t size, int connections) {
  std::vector<Piece> pieces{{0, size, false}};
  for (int i = 0; i < connections; ++i) {
    if (!AssignPiece(pieces)) break;
  }
  return pieces;
}

TEST(RangePlanTest, FreshFilesAreSplitIntoNearlyEqualPiecesUpToTheBound) {
  struct Case {
    const char* label;
    std::int64_t size;
    int connections;
    std::size_t pieces;
  };
  const Case cases[] = {
      {"128 MiB, sixteen connections", 128 * kMiB, kConnectionsPerFile, 16},
      {"17 MiB cannot give sixteen pieces of 1 MiB halves", 17 * kMiB, kConnectionsPerFile, 16},
      {"3 MiB: one split at most", 3 * kMiB, kConnectionsPerFile, 2},
      {"1.5 MiB is not worth a second connection", 3 * kMiB / 2, kConnectionsPerFile, 1},
      {"fewer connections granted than wanted", 128 * kMiB, 5, 5},
  };
  for (const Case& c : cases) {
    const std::vector<Piece> pieces = Assigned(c.size, c.connections);
    EXPECT_EQ(pieces.size(), c.pieces) << c.label;
    // The pieces tile the file without gaps or overlaps, each at least the smallest piece.
    std::vector<Piece> sorted = pieces;
    std::sort(sorted.begin(), sorted.end(),
              [](const Piece& a, const Piece& b) { return a.next < b.next; });
    std::int64_t at = 0;
    for (const Piece& piece : sorted) {
      EXPECT_EQ(piece.next, at) << c.label;
      EXPECT_TRUE(piece.taken) << c.label;
      if (sorted.size() > 1) {
        EXPECT_GE(piece.Left(), kSmallestPiece) << c.label;
      }
      at = piece.end;
    }
    EXPECT_EQ(at, c.size) << c.label;
  }
  // Sixteen connections on 128 MiB: sixteen pieces of 8 MiB.
  for (const Piece& piece : Assigned(128 * kMiB, 16)) {
    EXPECT_EQ(piece.Left(), 8 * kMiB);
  }
}

TEST(RangePlanTest, AFreeConnectionTakesOverHalfOfTheLargestPieceLeft) {
  struct Case {
    const char* label;
    std::vector<Piece> before;
    std::optional<std::size_t> chosen;
    std::vector<Piece> after;
  };
  const std::int64_t m = kMiB;
  const Case cases[] = {
      {
          "a piece nobody owns goes first, even a small one",
          {{0, 40 * m, true}, {50 * m, 50 * m + 10, false}},
          1,
          {{0, 40 * m, true}, {50 * m, 50 * m + 10, true}},
      },
      {"a finished piece is never handed out",
       {{10 * m, 10 * m, false}, {20 * m, 28 * m, true}},
       2,
       {{10 * m, 10 * m, false}, {20 * m, 24 * m, true}, {24 * m, 28 * m, true}}},
      {"the largest piece left is split, not the first",
       {{0, 4 * m, true}, {30 * m, 50 * m, true}, {60 * m, 64 * m, true}},
       3,
       {{0, 4 * m, true}, {30 * m, 40 * m, true}, {60 * m, 64 * m, true}, {40 * m, 50 * m, true}}},
      {"the split is rounded down to 64 KiB from where the piece stands",
       {{5 * m + 3, 9 * m + 3 + 100 * 1024, true}},
       1,
       {{5 * m + 3, 7 * m + 3, true}, {7 * m + 3, 9 * m + 3 + 100 * 1024, true}}},
      {"pieces under two smallest pieces are left to their owners",
       {{0, 2 * m - 1, true}, {10 * m, 11 * m, true}},
       std::nullopt,
       {{0, 2 * m - 1, true}, {10 * m, 11 * m, true}}},
      {"nothing left at all", {}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    std::vector<Piece> pieces = c.before;
    EXPECT_EQ(AssignPiece(pieces), c.chosen) << c.label;
    EXPECT_EQ(pieces, c.after) << c.label;
  }
}

TEST(RangePlanTest, StealingKeepsTheTailShortBehindOneSlowConnection) {
  // Sixteen connections of which one runs at a tenth of the others' pace. Alone, the slow one
  // would need 128 rounds for its 8 MiB; as the fast ones finish they take over halves of what it
  // has left, and the file ends with every byte fetched exactly once.
  std::vector<Piece> pieces{{0, 128 * kMiB, false}};
  std::vector<std::optional<std::size_t>> owner(kConnectionsPerFile);
  for (auto& piece : owner) piece = AssignPiece(pieces);
  std::int64_t fetched = 0;
  int rounds = 0;
  for (bool anyActive = true; anyActive && rounds < 1000; ++rounds) {
    anyActive = false;
    for (std::size_t c = 0; c < owner.size(); ++c) {
      if (!owner[c]) continue;
      anyActive = true;
      Piece& piece = pieces[*owner[c]];
      const std::int64_t step =
          std::min<std::int64_t>(piece.Left(), c == 0 ? 64 * 1024 : 640 * 1024);
      piece.next += step;
      fetched += step;
      if (piece.Left() == 0) {
        piece.taken = false;
        owner[c] = AssignPiece(pieces);
      }
    }
  }
  EXPECT_EQ(fetched, 128 * kMiB);
  EXPECT_LT(rounds, 64) << "the slow connection's piece was not shared out";
  for (const Piece& piece : pieces) EXPECT_EQ(piece.Left(), 0);
}

TEST(RangePlanTest, HostsAreComparedWithoutCaseOrCredentials) {
  EXPECT_EQ(HostOf("https://CDN.Example.com/files/a.bin"), "cdn.example.com");
  EXPECT_EQ(HostOf("https://user:pw@127.0.0.1:8443/x?y"), "127.0.0.1:8443");
  EXPECT_EQ(HostOf("http://host"), "host");
}

TEST(HostConnectionsTest, SpareConnectionsStopAtTheBoundButEveryFileKeepsOne) {
  HostConnections hosts(3);
  EXPECT_TRUE(hosts.TryTake("a"));
  EXPECT_TRUE(hosts.TryTake("a"));
  EXPECT_TRUE(hosts.TryTake("a"));
  EXPECT_FALSE(hosts.TryTake("a")) << "a spare connection past the bound";
  EXPECT_TRUE(hosts.TryTake("b")) << "hosts are counted apart";
  hosts.Take("a");  // a file's own connection comes whatever the count
  EXPECT_TRUE(hosts.OverBound("a"));
  hosts.Give("a");
  EXPECT_FALSE(hosts.OverBound("a"));
  EXPECT_EQ(hosts.InUse("a"), 3);
  for (int i = 0; i < 3; ++i) hosts.Give("a");
  EXPECT_EQ(hosts.InUse("a"), 0);
  EXPECT_TRUE(hosts.TryTake("a"));
}

TEST(RangeRecordTest, RecordsReadBackAndDamagedOnesAreRefused) {
  const RangeRecord record{"\"v1\"", 100, {{0, 10}, {40, 60}}};
  EXPECT_EQ(ParseRangeRecord(RangeRecordText(record)), record);
  EXPECT_EQ(ParseRangeRecord("\"v1\"\nranges 100\n"), (RangeRecord{"\"v1\"", 100, {}}));
  // Written spans are merged; a reader never sees two records for one byte.
  EXPECT_EQ(RangeRecordText({"e", 10, {{5, 10}, {0, 5}}}), "e\nranges 10\n0 10\n");
  const char* refused[] = {
      "\"v1\"",                       // a plain validator record
      "\"v1\"\nranges 100\n0 10",     // the last line cut off by a crash mid-write
      "\"v1\"\nranges 100\n0 101\n",  // a span past the end
      "\"v1\"\nranges 100\n20 10\n",  // a span backwards
      "\"v1\"\nranges -5\n",
      "\nranges 100\n",  // no validator
      "\"v1\"\nparts 100\n",
  };
  for (const char* text : refused) {
    EXPECT_FALSE(ParseRangeRecord(text)) << text;
  }
}

}  // namespace
}  // namespace download
