// The download list's rows as data: every file's row found by file index, whatever the list's
// length, and each kind of report carried onto it as the row controls would show it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/downloader.h"
#include "pages/file_rows.h"

namespace {

using download::TransferEvent;
using Kind = download::TransferEvent::Kind;

TransferEvent Event(Kind kind, std::int32_t index, int code = 0) {
  TransferEvent event;
  event.kind = kind;
  event.index = index;
  event.code = code;
  return event;
}

TEST(FileRows, AReportFindsItsRowByFileIndexInAListOfTwentyThousand) {
  constexpr int kFiles = 20000;
  std::vector<store::FileEntry> entries;
  for (int i = 0; i < kFiles; ++i) {
    // Indices as the store's list gives them: positions in its `files`, with gaps where an
    // entry was skipped.
    entries.push_back(
        {2 * i + 1, "第" + std::to_string(i) + "部分", "f" + std::to_string(i), "", ""});
  }
  entries.push_back({1, "again", "again.bin", "", ""});  // a second row of index 1
  pages::FileRows rows(entries);
  ASSERT_EQ(rows.Count(), kFiles + 1);
  EXPECT_EQ(rows.PositionOf(1), 0) << "the first row of an index keeps it";
  EXPECT_EQ(rows.PositionOf(2), -1);
  for (int i = 0; i < kFiles; i += 997) {
    TransferEvent progress = Event(Kind::Progress, 2 * i + 1);
    progress.announced = 1000;
    progress.received = 250;
    ASSERT_EQ(rows.Apply(progress), i);
    EXPECT_EQ(rows.At(i).percent, 25);
    EXPECT_EQ(rows.At(i).file, "f" + std::to_string(i));
  }
  EXPECT_EQ(rows.Apply(Event(Kind::Progress, 2)), -1);
  EXPECT_EQ(rows.Apply(Event(Kind::Box, 1)), -1) << "a box is no row's";
}

TEST(FileRows, RetriesCoverTheStateUntilBytesFlowAndAFinalStateStays) {
  pages::FileRows rows(std::vector<store::FileEntry>{{7, "七", "seven.bin", "", ""}});
  const pages::FileRow& row = rows.At(0);
  EXPECT_EQ(row.ShownState(), u"就绪");
  rows.Apply(Event(Kind::State, 7, CDownloader::StateStarted));
  const std::u16string started(row.ShownState());
  TransferEvent retry = Event(Kind::Retry, 7, 1);
  retry.attempts = 5;
  rows.Apply(retry);
  EXPECT_EQ(row.ShownState(), u"重试中（1/5）");
  EXPECT_FALSE(row.ShownStateToolTip().empty());
  TransferEvent progress = Event(Kind::Progress, 7);
  progress.announced = 100;
  progress.received = 100;
  rows.Apply(progress);
  EXPECT_EQ(row.ShownState(), started) << "the retry went on covering the state";
  EXPECT_TRUE(row.ShownStateToolTip().empty());
  EXPECT_FALSE(row.info.empty());

  rows.Apply(retry);
  EXPECT_TRUE(row.info.empty()) << "a speed froze through the wait for a try";
  rows.Apply(progress);

  rows.Apply(Event(Kind::State, 7, CDownloader::StateDone));
  EXPECT_EQ(row.percent, 100);
  EXPECT_TRUE(row.info.empty());
  progress.received = 40;  // a figure of the file's last seconds, drained after its end
  rows.Apply(progress);
  EXPECT_EQ(row.percent, 100) << "a finished file's bar went back";
  EXPECT_TRUE(row.info.empty());
  EXPECT_TRUE(row.final);
  const std::u16string done(row.ShownState());
  rows.Apply(retry);
  rows.Apply(Event(Kind::State, 7, CDownloader::StateStopped));
  EXPECT_EQ(row.ShownState(), done) << "a final state changed";
}

// Paused and failed rows show the bytes on disk and no running speed or time left; bytes that
// flow again bring them back.
TEST(FileRows, HeldAndFailedRowsShowNoRunningFigures) {
  pages::FileRows rows(std::vector<store::FileEntry>{{3, "三", "three.bin", "", ""}});
  const pages::FileRow& row = rows.At(0);
  rows.Apply(Event(Kind::State, 3, CDownloader::StateStarted));
  TransferEvent progress = Event(Kind::Progress, 3);
  progress.announced = 1000;
  progress.received = 400;
  progress.speed = 6.22 * 1024 * 1024;
  progress.remaining = u"00:00:09";
  rows.Apply(progress);
  ASSERT_FALSE(row.info.empty());

  rows.Apply(Event(Kind::State, 3, CDownloader::StatePaused));
  EXPECT_TRUE(row.info.empty());
  rows.Apply(progress);  // a figure that was on its way when the pause came
  EXPECT_TRUE(row.info.empty()) << "a held row shows a speed";
  EXPECT_EQ(row.percent, 40);

  rows.Apply(Event(Kind::State, 3, CDownloader::StateResumed));
  progress.received = 500;
  rows.Apply(progress);
  EXPECT_FALSE(row.info.empty());

  TransferEvent failed = Event(Kind::State, 3, CDownloader::StateFailed);
  failed.failure = download::TransferFailure::Network;
  rows.Apply(failed);
  EXPECT_TRUE(row.info.empty());
  TransferEvent onDisk = Event(Kind::Progress, 3);  // what the failed file leaves on disk
  onDisk.announced = 1000;
  onDisk.received = 120;
  rows.Apply(onDisk);
  EXPECT_EQ(row.percent, 12);
  EXPECT_TRUE(row.info.empty());
  EXPECT_EQ(row.ShownState(), u"下载失败");
}

}  // namespace
