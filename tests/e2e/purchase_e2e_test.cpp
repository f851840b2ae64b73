// The whole program as a person uses it: tarnwick-walkthrough runs the client with the program's
// own start-up, real windows and real threads against the demo store over TLS, and walks a
// purchase through it; a second run downloads the same order again from the history. Each page
// is captured as a PNG under the build tree (e2e-out/).
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/demo_store.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Sha256(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  char hex[2 * SHA256_DIGEST_LENGTH + 1];
  for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return hex;
}

json Scenario() {
  json scenario = testsupport::DemoStore::SampleScenario();
  // Small enough for CI, throttled so that the pause lands in the middle of a transfer.
  scenario["files"] = json::parse(R"([
    {"name": "游戏本体", "file": "game-part1.bin", "size": 6000000, "fault": {"throttle": 3000000}},
    {"name": "资料片", "file": "game-part2.bin", "size": 2500000},
    {"name": "修改器", "file": "trainer.bin", "size": 400000},
    {"name": "安装教程", "file": "readme.txt", "content": "1. 解压\n2. 安装\n"}
  ])");
  scenario["behaviour"]["auto_pay_seconds"] = 0;
  return scenario;
}

// Runs the walkthrough; returns its exit code. Under a display server when one can be started.
int Walk(testsupport::DemoStore* store, const fs::path& out, const std::string& extra) {
  std::string command = "LSAN_OPTIONS=suppressions=" + std::string(LSAN_SUPPRESSIONS) + " ";
  if (store != nullptr) {
    command +=
        "TARNWICK_STORE_URL=" + store->BaseUrl() + " TARNWICK_STORE_CA=" + store->CaFile() + " ";
  }
  const bool haveXvfb = std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
  if (haveXvfb) {
    command += "xvfb-run -a -s '-screen 0 1280x1024x24' ";
  } else {
    command += "QT_QPA_PLATFORM=offscreen ";
  }
  command += std::string(WALKTHROUGH_PATH) + " --out " + out.string() + " --timeout 90 " + extra +
             " > " + (out / "stdout.txt").string() + " 2>&1";
  fs::create_directories(out);
  const int status = std::system(command.c_str());
  // A sanitizer report ends the process with its own exit code: never let it pass for the
  // client's.
  const std::string output = ReadFile(out / "stdout.txt");
  EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
  EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(EndToEnd, BuyDownloadAndDownloadAgainFromTheHistory) {
  const json scenario = Scenario();
  auto store = testsupport::DemoStore::Start(scenario);
  const fs::path root = fs::path(E2E_OUT_DIR);
  fs::remove_all(root / "buy");
  fs::remove_all(root / "history");

  ASSERT_EQ(Walk(store.get(), root / "buy", ""), 0) << ReadFile(root / "buy" / "stdout.txt");
  for (const char* page : {"2-product", "3-payment-qrcode", "4-payment-scanned", "5-download-list",
                           "6-download-progress", "7-download-paused", "8-finished"}) {
    EXPECT_TRUE(fs::exists(root / "buy" / (std::string(page) + ".png"))) << page;
  }
  const auto boxes = Lines(root / "buy" / "boxes.txt");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "完成 | 付款完成，您可以开始下载！");
  EXPECT_EQ(boxes[1], "恭喜您! | 所有文件已全部下载完成，请按教程安装使用！");
  // The client opens its own folder, not the save folder.
  const auto opened = Lines(root / "buy" / "opened.txt");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(fs::path(opened[0]), fs::path(WALKTHROUGH_PATH).parent_path());

  auto checkFiles = [&](const fs::path& folder) {
    for (const json& file : scenario["files"]) {
      const std::string name = file["file"];
      const std::string bytes = ReadFile(folder / name);
      const std::string expected =
          file.contains("content")
              ? file["content"].get<std::string>()
              : testsupport::GeneratedFileBytes(name, 0, file["size"].get<std::size_t>());
      EXPECT_EQ(Sha256(bytes), Sha256(expected)) << name;
      EXPECT_FALSE(fs::exists(folder / (name + ".tmp"))) << name;
    }
  };
  checkFiles(root / "buy" / "downloads");

  // A second run on the same machine finds the order in its history and downloads it again into
  // a folder that already holds part of it: one file complete, one partial.
  const fs::path again = root / "history" / "downloads";
  fs::create_directories(again);
  fs::copy_file(root / "buy" / "downloads" / "trainer.bin", again / "trainer.bin");
  const auto completeFileTime = fs::last_write_time(again / "trainer.bin");
  const std::string part =
      ReadFile(root / "buy" / "downloads" / "game-part2.bin").substr(0, 1000000);
  std::ofstream(again / "game-part2.bin.tmp", std::ios::binary) << part;
  store->ClearRequests();
  ASSERT_EQ(Walk(store.get(), root / "history", "--history --no-pause"), 0)
      << ReadFile(root / "history" / "stdout.txt");
  EXPECT_TRUE(fs::exists(root / "history" / "3-history.png"));
  checkFiles(again);
  EXPECT_EQ(fs::last_write_time(again / "trainer.bin"), completeFileTime)
      << "a complete file is not fetched again";
  for (const auto& request : store->Requests()) {
    if (request.path == "/files/game-part2.bin" && request.method == "GET" &&
        !request.Header("Range").empty()) {
      EXPECT_EQ(request.Header("Range"), "bytes=1000000-");
    }
  }
}

TEST(EndToEnd, StartUpFailuresEndWithTheirExitCodes) {
  const fs::path root = fs::path(E2E_OUT_DIR) / "exits";
  fs::remove_all(root);
  fs::create_directories(root);
  std::ofstream(root / "broken-skin.zip") << "this is not a zip archive";
  struct Case {
    const char* what;
    std::string flags;
    int exitCode;
    std::string box;
  } cases[] = {
      {"empty-fingerprint", "--empty-fingerprint", 2, "错误 | 获取用户信息失败，请检查您的系统！"},
      {"empty-user-id", "--empty-user-id", 3, "错误 | 获取用户标识失败，请检查您的系统！"},
      {"broken-layout", "--skin " + (root / "broken-skin.zip").string(), 1,
       "Duilib | 加载资源文件失败：ReleaseDlg.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = root / c.what;
    EXPECT_EQ(Walk(nullptr, out, c.flags), c.exitCode) << ReadFile(out / "stdout.txt");
    EXPECT_EQ(Lines(out / "boxes.txt"), std::vector<std::string>{c.box});
    EXPECT_FALSE(fs::exists(out / "2-product.png"));
  }
}

}  // namespace
