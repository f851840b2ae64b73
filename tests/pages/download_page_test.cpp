// The download page alone: rows by file index, reports onto their rows, start/pause/continue of
// all transfers, the end of all files, and the file list of an earlier order.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "download/save_folder.h"
#include "exec/thread_pool.h"
#include "pages/download_page.h"
#include "pages/skin_names.h"
#include "platform/text.h"
#include "sha256_hex.h"
#include "tests/pages/page_fixture.h"

namespace {

using nlohmann::json;
using pagetest::PageWorld;
using pagetest::WorkerThread;

bool RunOnPool(std::function<void()> task) {
  try {
    ThreadPool::Instance().Commit(std::move(task));
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// The page with the window's wiring around it: the progress timer drains, and the teardown runs
// in the window's order (transfers stopped, pool released, transfers released).
class DownloadPageTest : public ::testing::Test {
 protected:
  void Open(const json& scenario = testsupport::TestScenario()) {
    TearDown();
    page.reset();
    world.reset();
    world = std::make_unique<PageWorld>(scenario);
    exits.clear();
    page = std::make_unique<pages::DownloadPage>(world->Context(), &RunOnPool);
    page->SetProcessExit([this](int code) { exits.push_back(code); });
    world->host.onTimer = [this](std::uint32_t id) {
      if (id == pages::kProgressTimer) page->DrainTransferReports();
    };
  }
  void TearDown() override {
    if (page) {
      page->StopTransfers();
      if (ThreadPool::Exists()) ThreadPool::Release();
      page->ReleaseTransfers();
    }
  }
  // Builds the list as the polling thread does: from another thread, waiting for the UI thread.
  void Build(const json& files) {
    WorkerThread builder(*world, [&] { page->BuildFileList(files); });
    ASSERT_TRUE(world->host.PumpUntil([&] { return builder.Finished(); }))
        << "the list was never built on the UI thread";
  }
  kit::List* List() { return world->host.Controls().Find<kit::List>(pages::skin::kOrders); }
  // The list holds controls only for the rows in view: the row is scrolled into view first.
  kit::Control* Row(int position) {
    List()->ShowRow(position);
    return List()->GetItemAt(position);
  }
  std::u16string RowText(int position, std::u16string_view name) {
    kit::Control* row = Row(position);
    kit::Control* control = world->host.Controls().FindSubControlByName(row, name);
    return control != nullptr ? control->GetText() : u"<missing>";
  }
  int RowProgress(int position) {
    auto* bar = dynamic_cast<kit::Progress*>(
        world->host.Controls().FindSubControlByName(Row(position), u"Progress"));
    return bar != nullptr ? bar->GetValue() : -1;
  }

  std::unique_ptr<PageWorld> world;
  std::unique_ptr<pages::DownloadPage> page;
  std::vector<int> exits;
};

TEST_F(DownloadPageTest, RowsAreFoundByFileIndexAlsoAfterTheListIsReplaced) {
  Open();
  const json files = json::parse(R"([
    {"name": "一", "file": "a.bin", "url": "https://127.0.0.1:1/a.bin"},
    {"name": "二", "file": "b.bin"},
    {"name": "三", "file": "c.bin", "url": "https://127.0.0.1:1/c.bin"},
    {"name": 4, "file": "d.bin", "url": "https://127.0.0.1:1/d.bin"}
  ])");
  Build(files);
  ASSERT_EQ(List()->GetCount(), 2);
  EXPECT_EQ(page->FileCount(), 2);
  EXPECT_EQ(RowText(1, u"Filename"), u"c.bin");
  EXPECT_EQ(RowText(1, u"Desc"), u"三");
  EXPECT_EQ(RowText(1, u"State"), u"就绪");
  EXPECT_EQ(RowProgress(1), 0);

  // Reports as transfer threads make them: index 2 is the second row; index 1 has no row.
  download::TransferSet& transfers = page->Transfers();  // the page's own: on the UI thread
  std::thread([&] {
    transfers.OnProgress(2, 1000, 500, u"00:00:01", 2048);
    transfers.OnStateChanged(1, 600);
    transfers.OnStateChanged(2, 600);
    transfers.OnStateChanged(2, 400);  // a failed file keeps showing its failure
  }).join();
  ASSERT_TRUE(world->host.PumpUntil([&] { return RowText(1, u"State") == u"下载失败"; }));
  world->host.Pump(std::chrono::milliseconds(150));
  EXPECT_EQ(RowText(1, u"State"), u"下载失败");
  // A reader tells the rows apart: each is named by its file and state, its bar after its file.
  EXPECT_EQ(Row(1)->GetAccessName(), u"c.bin，下载失败");
  EXPECT_EQ(world->host.Controls().FindSubControlByName(Row(1), u"Progress")->GetAccessName(),
            u"c.bin 下载进度");
  EXPECT_EQ(RowProgress(1), 50);
  EXPECT_EQ(RowText(1, u"Info"), u"") << "a failed row keeps a running speed";
  EXPECT_EQ(RowText(0, u"State"), u"就绪");

  // A list that never started is replaced; reports then reach the new rows only.
  Open();
  Build(json::parse(R"([{"name": "新", "file": "new.bin", "url": "https://127.0.0.1:1/n"}])"));
  ASSERT_EQ(List()->GetCount(), 1);
  Build(json::parse(R"([
    {"name": "x", "file": "x.bin"},
    {"name": "后", "file": "later.bin", "url": "https://127.0.0.1:1/l"}
  ])"));
  ASSERT_EQ(List()->GetCount(), 1);
  EXPECT_EQ(RowText(0, u"Filename"), u"later.bin");
  download::TransferSet& replaced = page->Transfers();
  std::thread([&] {
    replaced.OnStateChanged(0, 100);  // the replaced list's index: no row any more
    replaced.OnStateChanged(1, 300);
  }).join();
  ASSERT_TRUE(world->host.PumpUntil([&] { return RowText(0, u"State") == u"下载暂停"; }));
}

// The scenario with fault switches on one of its files.
json WithFileFault(int file, json fault) {
  json scenario = testsupport::TestScenario();
  scenario["files"][file]["fault"] = std::move(fault);
  return scenario;
}

TEST_F(DownloadPageTest, PauseContinueAndTheEndOfAllFiles) {
  Open(WithFileFault(0, {{"throttle", 200000}}));
  Build(world->FileList({"game.bin", "trainer.bin", "readme.txt"}));
  ASSERT_EQ(List()->GetCount(), 3);

  page->OnDownloadClicked();
  EXPECT_EQ(world->host.Text(u"ToDownload"), u"暂停下载");
  EXPECT_FALSE(world->host.Find(u"ChoiceDir")->IsEnabled());
  EXPECT_TRUE(world->host.TimerRunning(pages::kProgressTimer));
  ASSERT_TRUE(world->host.PumpUntil([&] { return RowText(0, u"State") == u"开始下载"; }));
  page->OnDownloadClicked();  // pause
  EXPECT_EQ(world->host.Text(u"ToDownload"), u"开始下载");
  ASSERT_TRUE(world->host.PumpUntil([&] { return RowText(0, u"State") == u"下载暂停"; }));
  page->OnDownloadClicked();  // continue
  ASSERT_TRUE(world->host.PumpUntil([&] { return !exits.empty(); }, std::chrono::seconds(60)))
      << "the end of all files never came";

  EXPECT_EQ(exits, std::vector<int>{0});
  const auto boxes = world->host.Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, u"所有文件已全部下载完成，请按教程安装使用！");
  EXPECT_EQ(boxes.back().caption, u"恭喜您!");
  EXPECT_EQ(boxes.back().icon, kit::MessageIcon::None);
  // Under its text the box says that confirming it ends the program.
  EXPECT_EQ(boxes.back().detail, u"点击“确定”后将打开下载文件夹，程序随即关闭。");
  EXPECT_FALSE(world->host.Find(u"ToDownload")->IsVisible());
  EXPECT_FALSE(world->host.TimerRunning(pages::kProgressTimer));
  // The folder the files are in.
  EXPECT_EQ(world->opener->Opened(),
            std::vector<std::u16string>{platform::FromUtf8(world->saveDir.string())});
  for (int row = 0; row < 3; ++row) EXPECT_EQ(RowText(row, u"State"), u"下载成功");
  EXPECT_EQ(RowProgress(0), 100);
  const std::string game = pagetest::ReadFile(world->saveDir / "game.bin");
  EXPECT_EQ(game.size(), 300000u);
  EXPECT_EQ(game, testsupport::GeneratedFileBytes("game.bin", 0, game.size()));
  EXPECT_EQ(pagetest::ReadFile(world->saveDir / "readme.txt"), "hello\n");
}

TEST_F(DownloadPageTest, TheSpeedLimitCapsTheListFromItsChoiceOn) {
  Open();
  page->InitSpeedLimit();
  auto* combo = dynamic_cast<kit::Combo*>(world->host.Find(u"SpeedLimit"));
  ASSERT_NE(combo, nullptr) << "the layout has no speed limit";
  ASSERT_EQ(combo->GetCount(), 5);
  const std::u16string texts[] = {u"不限速", u"1 MB/s", u"2 MB/s", u"5 MB/s", u"10 MB/s"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(combo->GetItemAt(i)->GetText(), texts[i]);
  EXPECT_EQ(combo->GetCurSel(), 0);
  EXPECT_EQ(page->SpeedLimit(), 0);

  // Chosen before the list exists: the list's transfers start under it.
  combo->SelectItem(1);
  page->OnSpeedLimitSelected();
  Build(world->FileList({"game.bin", "trainer.bin", "readme.txt"}));
  EXPECT_EQ(page->Transfers().SpeedLimit(), 1024 * 1024);

  // Changed while the files run, kept by pause and continue.
  page->OnDownloadClicked();
  combo->SelectItem(3);
  page->OnSpeedLimitSelected();
  EXPECT_EQ(page->Transfers().SpeedLimit(), 5 * 1024 * 1024);
  page->OnDownloadClicked();  // pause
  page->OnDownloadClicked();  // continue
  EXPECT_EQ(page->Transfers().SpeedLimit(), 5 * 1024 * 1024);
  EXPECT_TRUE(combo->IsEnabled()) << "the limit can change at any time";

  combo->SelectItem(0);
  page->OnSpeedLimitSelected();
  EXPECT_EQ(page->Transfers().SpeedLimit(), 0);
  ASSERT_TRUE(world->host.PumpUntil([&] { return !exits.empty(); }, std::chrono::seconds(60)))
      << "the end of all files never came";
}

TEST_F(DownloadPageTest, AFailedFileEndsWithTheFailureBoxAndTheProgramGoesOn) {
  // The trainer is missing; the readme arrives with a wrong byte every time, against its digest.
  json scenario = WithFileFault(1, {{"status", 404}});
  scenario["files"][2]["fault"] = {{"corrupt", true}};
  Open(scenario);
  json files = world->FileList({"game.bin", "trainer.bin", "readme.txt"});
  files[2]["sha256"] = testsupport::Sha256Hex("hello\n");
  Build(files);
  page->OnDownloadClicked();
  ASSERT_TRUE(world->host.PumpUntil(
      [&] {
        const auto boxes = world->host.Boxes();
        return !boxes.empty() && boxes.back().caption == u"发生错误";
      },
      std::chrono::seconds(60)))
      << "the end of all files never came";
  world->host.Pump(std::chrono::milliseconds(200));
  // A missing file and a file whose bytes never match are the store's to mend: reopening the
  // program would meet them again.
  EXPECT_EQ(world->host.Boxes().back().text, u"部分文件无法下载，请联系客服。");
  EXPECT_EQ(RowText(1, u"State"), u"下载失败");
  EXPECT_EQ(RowText(2, u"State"), u"校验失败");
  EXPECT_FALSE(std::filesystem::exists(world->saveDir / "readme.txt"));
  EXPECT_TRUE(exits.empty());
  EXPECT_TRUE(world->opener->Opened().empty());
  EXPECT_FALSE(world->host.Find(u"ToDownload")->IsVisible());
}

// "打开文件夹" hands the shell an absolute folder: the save folder, or without one the current
// folder the files then land in (never ".", which the shell is not given on any system).
TEST_F(DownloadPageTest, OpenFolderHandsTheShellAnAbsoluteFolder) {
  Open();
  page->OnOpenDirClicked();
  download::SetSaveFolder("");
  page->OnOpenDirClicked();
  download::SetSaveFolder(world->saveDir.string());
  const std::u8string current = std::filesystem::current_path().u8string();
  EXPECT_EQ(world->opener->Opened(),
            (std::vector<std::u16string>{
                platform::FromUtf8(world->saveDir.string()),
                platform::FromUtf8(std::string(current.begin(), current.end()))}));
}

// The size-failure box of one file stays up while nine throttled files arrive: their rows move
// on, pause and continue work, and the box's file shows its failure; the end of all files comes
// after the box has closed.
TEST_F(DownloadPageTest, TheSizeFailureBoxLeavesTheOtherRowsRunning) {
  json scenario = testsupport::TestScenario();
  scenario["files"] = json::array();
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) {
    names.push_back("part" + std::to_string(i) + ".bin");
    json fault = {{"throttle", 100000}};
    if (i == 3) fault = {{"status", 404}};
    scenario["files"].push_back({{"name", "分卷 " + std::to_string(i)},
                                 {"file", names.back()},
                                 {"size", 300000},
                                 {"fault", fault}});
  }
  Open(scenario);
  Build(world->FileList(names));
  ASSERT_EQ(List()->GetCount(), 10);

  auto othersDone = [&] {
    for (int row = 0; row < 10; ++row) {
      if (row != 3 && RowText(row, u"State") != u"下载成功") return false;
    }
    return true;
  };
  int sizeBoxes = 0;
  bool othersDoneUnderTheBox = false;
  bool pausedUnderTheBox = false;
  world->host.whileBoxUp = [&](const pagetest::FakeHost::BoxRecord& box) {
    if (box.text != u"获取文件大小失败，请联系客服！") return;
    ++sizeBoxes;
    EXPECT_FALSE(box.owned) << "the engine's box is owned by no window";
    // A file pauses once its bytes flow.
    ASSERT_TRUE(world->host.PumpUntil([&] { return !RowText(0, u"Info").empty(); }));
    page->OnDownloadClicked();  // pause, with the box up
    pausedUnderTheBox = world->host.PumpUntil([&] { return RowText(0, u"State") == u"下载暂停"; });
    page->OnDownloadClicked();  // continue
    othersDoneUnderTheBox = world->host.PumpUntil(othersDone, std::chrono::seconds(60));
  };
  page->OnDownloadClicked();
  ASSERT_TRUE(world->host.PumpUntil(
      [&] {
        const auto boxes = world->host.Boxes();
        return !boxes.empty() && boxes.back().caption == u"发生错误";
      },
      std::chrono::seconds(90)))
      << "the end of all files never came";
  EXPECT_EQ(sizeBoxes, 1);
  EXPECT_TRUE(pausedUnderTheBox) << "pause did nothing while the box was up";
  EXPECT_TRUE(othersDoneUnderTheBox) << "the rows stood still while the box was up";
  EXPECT_EQ(RowText(3, u"State"), u"下载失败");
  EXPECT_EQ(world->host.Boxes().back().text, u"部分文件无法下载，请联系客服。");  // a 404
  for (int row = 0; row < 10; ++row) {
    if (row == 3) continue;
    EXPECT_EQ(pagetest::ReadFile(world->saveDir / names[static_cast<std::size_t>(row)]).size(),
              300000u);
  }
}

// A connection that breaks (as one left paused past the server's idle time does) is tried
// again: the row says so in a text that fits its column, with the reason as its tool tip, and
// shows its state again as soon as the new try's bytes flow.
TEST_F(DownloadPageTest, ARetryTextLastsOnlyUntilBytesFlowAgain) {
  Open(WithFileFault(0, {{"reset_at", 100000}, {"times", 1}, {"then", {{"throttle", 100000}}}}));
  Build(world->FileList({"game.bin"}));
  page->OnDownloadClicked();
  ASSERT_TRUE(world->host.PumpUntil([&] { return RowText(0, u"State") == u"重试中（1/5）"; }))
      << "the broken connection was not tried again";
  kit::Control* state = world->host.Controls().FindSubControlByName(Row(0), u"State");
  EXPECT_EQ(state->GetToolTip(), u"网络中断，正在重试（1/5）");
  ASSERT_TRUE(world->host.PumpUntil([&] { return RowText(0, u"State") != u"重试中（1/5）"; },
                                    std::chrono::seconds(30)));
  EXPECT_EQ(RowText(0, u"State"), u"开始下载") << "the row went on showing the retry";
  EXPECT_EQ(state->GetToolTip(), u"");
  ASSERT_TRUE(world->host.PumpUntil([&] { return !exits.empty(); }, std::chrono::seconds(60)));
  EXPECT_EQ(pagetest::ReadFile(world->saveDir / "game.bin"),
            testsupport::GeneratedFileBytes("game.bin", 0, 300000));
}

TEST_F(DownloadPageTest, FileListOfAnEarlierOrder) {
  struct Case {
    const char* what;
    std::string body;  // empty: the store is unreachable
    std::vector<std::u16string> captions;
    int rows;
  };
  const Case cases[] = {
      {"paid with files", "PAID", {}, 2},
      {"paid with an empty list", R"({"code":200,"data":{"status":2,"files":[]}})", {}, 0},
      {"store unreachable", "", {u"发生错误"}, 0},
      {"scanned, not paid",
       R"({"code":200,"data":{"status":1,"files":[]}})",
       {u"看看", u"发生未知错误"},
       0},
      {"an HTML error page", "<html><body>502</body></html>", {u"看看", u"发生未知错误"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    std::string body = c.body;
    if (body == "PAID") {
      body =
          json({{"code", 200},
                {"data", {{"status", 2}, {"files", world->FileList({"game.bin", "readme.txt"})}}}})
              .dump();
    }
    if (body.empty()) {
      world->requestFrame.baseUrl = "https://127.0.0.1:1";
    } else {
      world->store->SetEndpointReply("status", 200, body);
    }
    world->state.SetOrderSn("H0000000002");
    world->state.pollingSuspended = 0;
    WorkerThread task(*world, [&] { page->FetchFileList(); });  // the queue's task
    ASSERT_TRUE(world->host.PumpUntil([&] { return task.Finished(); }));

    const auto log = world->host.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "tab DownTablayout 0");
    std::vector<std::u16string> captions;
    for (const auto& box : world->host.Boxes()) captions.push_back(box.caption);
    EXPECT_EQ(captions, c.captions);
    EXPECT_EQ(List()->GetCount(), c.rows);
    if (c.captions.empty()) {
      EXPECT_EQ(log.back(), "tab DownTablayout 1");
      EXPECT_EQ(world->state.pollingSuspended.load(), 0);
    } else {
      EXPECT_EQ(log.back(), "tab MainTablayout 0");
      EXPECT_EQ(world->state.pollingSuspended.load(), 1);
    }
    if (captions.size() == 2) {
      EXPECT_EQ(world->host.Boxes()[0].text, platform::FromUtf8(body));
      EXPECT_EQ(world->host.Boxes()[1].text, u"订单信息错误，请重新启动程序或者联系客服解决。");
    }
  }
}

// "开始下载" pressed while the list is still being fetched: the list that then arrives is shown
// and can be started; a list that fails leaves nothing behind for the next order's list.
TEST_F(DownloadPageTest, StartPressedBeforeTheListExists) {
  for (const bool fetchFails : {false, true}) {
    SCOPED_TRACE(fetchFails ? "the fetch fails, a new order is paid" : "the stall is released");
    Open();
    world->store->SetStall("status", true);
    world->state.SetOrderSn("H0000000002");
    WorkerThread task(*world, [&] { page->FetchFileList(); });
    ASSERT_TRUE(world->host.PumpUntil([&] { return world->RequestCount("/game/status/") == 1; }))
        << "the status request never reached the store";
    EXPECT_FALSE(world->host.Find(u"ToDownload")->IsEnabled())
        << "nothing to start while the list is fetched";
    page->OnDownloadClicked();  // a click that reaches the page all the same
    EXPECT_EQ(world->host.Text(u"ToDownload"), u"开始下载");
    EXPECT_TRUE(world->host.Find(u"ChoiceDir")->IsEnabled());
    if (fetchFails) {
      world->store->SetEndpointReply("status", 200, R"({"code":200,"data":{"status":1}})");
    } else {
      const json paid = {
          {"code", 200},
          {"data", {{"status", 2}, {"files", world->FileList({"game.bin", "readme.txt"})}}}};
      world->store->SetEndpointReply("status", 200, paid.dump());
    }
    world->store->SetStall("status", false);
    ASSERT_TRUE(world->host.PumpUntil([&] { return task.Finished(); }));
    if (fetchFails) {
      EXPECT_EQ(world->host.TabOf(u"MainTablayout"), 0);
      Build(world->FileList({"game.bin", "readme.txt"}));  // the next order, paid
    }
    ASSERT_EQ(List()->GetCount(), 2) << "the list that arrived is not shown";
    EXPECT_TRUE(world->host.Find(u"ToDownload")->IsEnabled());
    page->OnDownloadClicked();
    EXPECT_EQ(world->host.Text(u"ToDownload"), u"暂停下载");
    ASSERT_TRUE(world->host.PumpUntil([&] { return !exits.empty(); }, std::chrono::seconds(60)))
        << "the files never arrived";
    EXPECT_EQ(RowText(0, u"State"), u"下载成功");
    EXPECT_EQ(RowText(1, u"State"), u"下载成功");
  }
}

TEST_F(DownloadPageTest, QuitWhileTheFileListIsFetchedEndsTheTaskWithoutABox) {
  Open();
  world->store->SetStall("status", true);
  world->state.SetOrderSn("H0000000002");
  WorkerThread task(*world, [&] { page->FetchFileList(); });
  ASSERT_TRUE(world->host.PumpUntil([&] { return world->RequestCount("/game/status/") == 1; }))
      << "the status request never reached the store";
  world->BeginShutdown();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!task.Finished() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(task.Finished()) << "the task still waits on the store after the quit";
  EXPECT_EQ(world->host.BoxCount(), 0u);
  world->store->SetStall("status", false);
}

}  // namespace

// An order of 20,000 files through the page: every file is a row of the list and has its
// transfer, while the list holds controls for the rows in view only; a report reaches its row
// wherever it lies. Labelled "scale" (ctest -L scale).
class DownloadPageScale : public DownloadPageTest {};

TEST_F(DownloadPageScale, AnOrderOfTwentyThousandFilesListsEveryFile) {
  constexpr int kFiles = 20000;
  Open();
  json files = json::array();
  for (int i = 0; i < kFiles; ++i) {
    const std::string n = std::to_string(i + 1);
    files.push_back({{"name", "第" + n + "部分"},
                     {"file", "part" + n + ".bin"},
                     {"url", "https://127.0.0.1:1/part" + n + ".bin"}});
  }
  Build(files);
  ASSERT_EQ(List()->GetCount(), kFiles);
  EXPECT_EQ(page->FileCount(), kFiles);
  EXPECT_EQ(RowText(kFiles - 1, u"Filename"), u"part20000.bin");
  EXPECT_EQ(RowText(kFiles - 1, u"Desc"), u"第20000部分");

  download::TransferSet& transfers = page->Transfers();
  std::thread([&] {
    transfers.OnProgress(kFiles - 1, 1000, 500, u"00:00:01", 2048);
    for (int i = 0; i < kFiles; i += 1000) transfers.OnStateChanged(i, 600);  // failed
  }).join();
  ASSERT_TRUE(world->host.PumpUntil([&] { return RowText(19000, u"State") == u"下载失败"; }));
  EXPECT_EQ(RowText(0, u"State"), u"下载失败");
  EXPECT_EQ(RowText(1, u"State"), u"就绪");
  EXPECT_EQ(RowProgress(kFiles - 1), 50);
  EXPECT_EQ(RowText(kFiles - 1, u"Info"), u"速度：2.00kB/s, 剩余时间：00:00:01");
}
