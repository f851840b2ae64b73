// The rules that decide how a transfer begins and what an answer to it means: pure functions,
// tested without a server.
#include "download/resume_plan.h"

#include <gtest/gtest.h>

#include "download/local_files.h"
#include "download/response_head.h"
#include "transfer_support.h"

namespace download {
namespace {

// An absent size or validator is nullopt, which is not the same as 0 or an empty string:
// Local(999) is a final file with no partial beside it, while a temporary size of 0 is a partial
// file that exists but holds nothing.
LocalFiles Local(std::optional<std::int64_t> finalSize,
                 std::optional<std::int64_t> temporarySize = std::nullopt,
                 std::optional<std::string> storedValidator = std::nullopt) {
  return LocalFiles{finalSize, temporarySize, std::move(storedValidator)};
}

// Shared by the tables of both planning tests. Rows that do not resume rely on the defaults for
// offset and ifRange, and the table without a probe leaves remote as {} because its loop never
// reads it.
struct PlanCase {
  const char* label;
  LocalFiles local;
  RemoteFile remote;
  StartAction action;
  std::int64_t offset = 0;
  std::string ifRange = {};
};

TEST(ResumePlanTest, PartialFilesResumeOnlyWhileTheServerServesTheirVersion) {
  const std::string v1 = "\"v1\"";
  // Where several rules could apply, the rows fix which one wins: a final file of 1000 bytes beats
  // a partial of 400, and a remote length of 0 gives CreateEmpty despite 7 partial bytes. With a
  // stored validator, equal length is not enough: 1000 bytes of v1 are dropped when the server has
  // v2. Without one, length alone decides, so 400 of 1000 resumes with an empty ifRange.
  const PlanCase cases[] = {
      {"nothing on disk", Local(std::nullopt), {1000, v1}, StartAction::FromZero},
      {"final file of the probed size", Local(1000, 400, v1), {1000, v1}, StartAction::KeepFinal},
      {"final file of another size is left for the rename",
       Local(999),
       {1000, v1},
       StartAction::FromZero},
      {"partial of the same version",
       Local(std::nullopt, 400, v1),
       {1000, v1},
       StartAction::Resume,
       400,
       v1},
      {"partial of another version",
       Local(std::nullopt, 400, v1),
       {1000, "\"v2\""},
       StartAction::FromZero},
      {"partial of another version as long as the new file",
       Local(std::nullopt, 1000, v1),
       {1000, "\"v2\""},
       StartAction::FromZero},
      {"complete partial of the same version",
       Local(std::nullopt, 1000, v1),
       {1000, v1},
       StartAction::TakeTemporary},
      {"validator stored, server sends none now",
       Local(std::nullopt, 400, v1),
       {1000, ""},
       StartAction::FromZero},
      {"partial without a record: length-only rule",
       Local(std::nullopt, 400),
       {1000, v1},
       StartAction::Resume,
       400,
       ""},
      {"partial without a record, complete",
       Local(std::nullopt, 1000),
       {1000, ""},
       StartAction::TakeTemporary},
      {"partial longer than the file",
       Local(std::nullopt, 1001),
       {1000, ""},
       StartAction::FromZero},
      {"no length announced", Local(5, 400, v1), {-1, v1}, StartAction::FromZero},
      {"zero-length file", Local(std::nullopt, 7), {0, v1}, StartAction::CreateEmpty},
      {"one-byte file is fetched again as before", Local(1), {1, v1}, StartAction::FromZero},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const StartPlan plan = PlanStart(c.local, c.remote);
    EXPECT_EQ(plan.action, c.action);
    // Offset and ifRange are compared only for a resume; for the other actions this test leaves
    // their values open.
    if (c.action == StartAction::Resume) {
      EXPECT_EQ(plan.offset, c.offset);
      EXPECT_EQ(plan.ifRange, c.ifRange);
    }
  }
}

// Without a probe the request is made before the server's file is known; a record that is no
// header value (one the program never wrote) never reaches the request.
TEST(ResumePlanTest, TheRequestWithoutAProbeAsksForTheRestOfThePartialFile) {
  // Zero partial bytes leave no rest to ask for, so that row starts from zero even with a valid
  // record. An unusable record also means starting over, not resuming without a condition: 400
  // bytes with no record resume, 400 bytes with a broken one do not.
  const PlanCase cases[] = {
      {"nothing on disk", Local(std::nullopt), {}, StartAction::FromZero},
      {"empty partial file", Local(std::nullopt, 0, "\"v1\""), {}, StartAction::FromZero},
      {"partial with its version",
       Local(std::nullopt, 400, "\"v1\""),
       {},
       StartAction::Resume,
       400,
       "\"v1\""},
      {"partial without a record", Local(std::nullopt, 400), {}, StartAction::Resume, 400, ""},
      {"unreadable record", Local(std::nullopt, 400, "\n"), {}, StartAction::FromZero},
      {"record with a line break inside",
       Local(std::nullopt, 400, "\"v1\"\r\nX-Injected: 1"),
       {},
       StartAction::FromZero},
      {"record with a control byte", Local(std::nullopt, 400, "a\x7f"), {}, StartAction::FromZero},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const StartPlan plan = PlanRequestWithoutProbe(c.local);
    EXPECT_EQ(plan.action, c.action);
    // Checked for every row here, so a rejected record must not linger in ifRange of a FromZero
    // plan.
    EXPECT_EQ(plan.offset, c.offset);
    EXPECT_EQ(plan.ifRange, c.ifRange);
  }
}

TEST(ResumePlanTest, TheValidatorRecordLivesBesideThePartialFile) {
  downloadtest::ScratchFolder dir("validator");
  const std::string partial = dir / "a.bin.tmp";
  EXPECT_EQ(ReadStoredValidator(partial), std::nullopt);
  ASSERT_TRUE(StoreValidator(partial, "\"abc\""));
  EXPECT_EQ(downloadtest::ReadWholeFile(dir / "a.bin.tmp.meta"), "\"abc\"");
  EXPECT_EQ(ReadStoredValidator(partial), "\"abc\"");
  ASSERT_TRUE(StoreValidator(partial, ""));  // a server without validators leaves no record
  EXPECT_EQ(ReadStoredValidator(partial), std::nullopt);
  // Written directly, since storing an empty validator leaves no file. Reading this record as
  // nullopt would bring in the length-only rule and resume bytes of an unknown version.
  downloadtest::WriteWholeFile(dir / "a.bin.tmp.meta", "");
  EXPECT_NE(ReadStoredValidator(partial), std::nullopt) << "an empty record matches nothing";
  ForgetValidator(partial);
  EXPECT_FALSE(std::filesystem::exists(dir / "a.bin.tmp.meta"));
}

TEST(ResumePlanTest, TheLastResponseHeadDecides) {
  ResponseHead head;
  // Two heads pass through one object, as after a redirect. The second status line must discard
  // the first head's ETag, and the lower-case name and the spaces around the value must not
  // matter.
  for (const char* line : {"HTTP/1.1 302 Found\r\n", "ETag: \"redirect\"\r\n", "\r\n",
                           "HTTP/1.1 206 Partial Content\r\n", "etag:  \"v1\" \r\n",
                           "Content-Range: bytes 400-999/1000\r\n", "\r\n"}) {
    head.AddLine(line);
  }
  EXPECT_EQ(head.Status(), 206);
  EXPECT_EQ(head.Validator(), "\"v1\"");
  EXPECT_EQ(head.RangeStart(), 400);

  // A start of 0 is a real answer and must stay distinct from nullopt, which covers a range with
  // no start, another unit and a start that is no number.
  const std::pair<const char*, std::optional<std::int64_t>> ranges[] = {
      {"Content-Range: bytes */1000\r\n", std::nullopt},
      {"Content-Range: bytes 0-999/1000\r\n", 0},
      {"Content-Range: items 4-9/10\r\n", std::nullopt},
      {"Content-Range: bytes x-9/10\r\n", std::nullopt},
  };
  for (const auto& [line, start] : ranges) {
    ResponseHead answer;
    answer.AddLine("HTTP/1.1 206 Partial Content\r\n");
    answer.AddLine(line);
    EXPECT_EQ(answer.RangeStart(), start) << line;
  }

  ResponseHead weak;
  weak.AddLine("HTTP/1.1 200 OK\r\n");
  weak.AddLine("ETag: W/\"weak\"\r\n");
  EXPECT_EQ(weak.Validator(), "") << "a weak tag cannot guard a range";
  // Added to the same head, so the date is used although a weak tag came first.
  weak.AddLine("Last-Modified: Thu, 01 Jan 2026 08:00:00 GMT\r\n");
  EXPECT_EQ(weak.Validator(), "Thu, 01 Jan 2026 08:00:00 GMT");
}

TEST(ResumePlanTest, RepeatedNamesInAListAreFoundInOrder) {
  // The first holder of a name stays false and later ones become true; A.BIN counts as a repeat of
  // a.bin, so case is ignored.
  EXPECT_EQ(RepeatedNames({"a.bin", "b.bin", "a.bin", "A.BIN", "c.bin"}),
            (std::vector<bool>{false, false, true, true, false}));
  EXPECT_EQ(RepeatedNames({"a.bin.tmp", "a.bin"}), (std::vector<bool>{false, true}))
      << "the second entry's partial file is the first entry's file";
  // The clash also runs the other way: the second entry's final name is the first entry's
  // validator record. The later entry is flagged in both directions.
  EXPECT_EQ(RepeatedNames({"a.bin", "a.bin.tmp.meta"}), (std::vector<bool>{false, true}));
  EXPECT_TRUE(RepeatedNames({}).empty());
}

}  // namespace
}  // namespace download
