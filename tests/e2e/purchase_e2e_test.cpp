// The whole program as a person uses it: tarnwick-walkthrough runs the client with the program's
// own start-up, real windows and real threads against the demo store over TLS, and walks a
// purchase through it; a second run downloads the same order again from the history. Each page
// is captured as a PNG under the build tree (e2e-out/).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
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

extern "C" char** environ;

// Waits for a child until the deadline; its wait status, or nullopt when it is still running.
std::optional<int> WaitForChild(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0) return std::nullopt;
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// An X server of the test's own: Xvfb picks a free display and writes its number to a pipe once
// it accepts clients. Stopped (and reaped) when the object goes, whatever the test did.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd",   fd,          "-screen",
                                     "0",    "1280x1024x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (pid_ > 0) display_ = ReadDisplay(fds[0]);
    ::close(fds[0]);
  }
  ~XServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!WaitForChild(pid_, std::chrono::seconds(10))) {
      ::kill(pid_, SIGKILL);
      WaitForChild(pid_, std::chrono::seconds(10));
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":N" once the server accepts clients; empty when it could not be started.
  const std::string& Display() const { return display_; }

 private:
  // The display number Xvfb writes (digits and a newline); gives up after 20 s.
  static std::string ReadDisplay(int fd) {
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd wait{fd, POLLIN, 0};
      if (::poll(&wait, 1, 100) <= 0) continue;
      char c = 0;
      if (::read(fd, &c, 1) != 1) break;  // the server ended before telling
      if (c == '\n') return ":" + number;
      number.push_back(c);
    }
    return "";
  }

  pid_t pid_ = -1;
  std::string display_;
};

// Runs the walkthrough with extra environment, its output in out/stdout.txt; returns the
// walkthrough's own exit status (-1 when it did not exit normally within five minutes).
int Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
          const fs::path& output) {
  std::vector<std::string> environment = env;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  std::vector<char*> argv;
  std::vector<std::string> argsCopy = args;
  for (auto& arg : argsCopy) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << args[0] << ": " << std::strerror(spawned);
    return -1;
  }
  const std::optional<int> status = WaitForChild(pid, std::chrono::minutes(5));
  if (!status) {
    ::kill(pid, SIGKILL);
    WaitForChild(pid, std::chrono::seconds(10));
    ADD_FAILURE() << args[0] << " did not end within five minutes";
    return -1;
  }
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// Runs the walkthrough; returns its exit code. Under an X server of the test's own when Xvfb
// is installed, else on Qt's offscreen platform. Each walk keeps its settings (the folders it
// remembers) under `out`, as a machine of its own, unless `settings` names a folder that two
// walks share, as two runs on one machine do.
int Walk(testsupport::DemoStore* store, const fs::path& out, const std::vector<std::string>& extra,
         const fs::path& settings = {}) {
  std::vector<std::string> env = {
      "LSAN_OPTIONS=suppressions=" + std::string(LSAN_SUPPRESSIONS),
      "XDG_CONFIG_HOME=" + (settings.empty() ? out / "config" : settings).string()};
  if (store != nullptr) {
    env.push_back("TARNWICK_STORE_URL=" + store->BaseUrl());
    env.push_back("TARNWICK_STORE_CA=" + store->CaFile());
  }
  std::optional<XServer> server;
  if (std::system("command -v Xvfb >/dev/null 2>&1") == 0) {
    server.emplace();
    if (server->Display().empty()) {
      ADD_FAILURE() << "Xvfb is installed but did not start";
      return -1;
    }
    env.push_back("DISPLAY=" + server->Display());
    env.push_back("QT_QPA_PLATFORM=xcb");
  } else {
    std::printf("Xvfb is not installed: the walkthrough runs on the offscreen platform\n");
    env.push_back("QT_QPA_PLATFORM=offscreen");
  }
  fs::create_directories(out);
  std::vector<std::string> args = {WALKTHROUGH_PATH, "--out", out.string(), "--timeout", "90"};
  args.insert(args.end(), extra.begin(), extra.end());
  const int code = Spawn(args, env, out / "stdout.txt");
  // A sanitizer report ends the process with its own exit code: never let it pass for the
  // client's.
  const std::string output = ReadFile(out / "stdout.txt");
  EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
  EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
  return code;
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

  ASSERT_EQ(Walk(store.get(), root / "buy", {}), 0) << ReadFile(root / "buy" / "stdout.txt");
  for (const char* page : {"2-product", "3-payment-qrcode", "4-payment-scanned", "5-download-list",
                           "6-download-progress", "7-download-paused", "8-finished"}) {
    EXPECT_TRUE(fs::exists(root / "buy" / (std::string(page) + ".png"))) << page;
  }
  const auto boxes = Lines(root / "buy" / "boxes.txt");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "完成 | 付款完成，您可以开始下载！");
  EXPECT_EQ(boxes[1], "恭喜您! | 所有文件已全部下载完成，请按教程安装使用！");
  // The client opens the folder the files are in.
  const auto opened = Lines(root / "buy" / "opened.txt");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(fs::path(opened[0]), root / "buy" / "downloads");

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
  ASSERT_EQ(Walk(store.get(), root / "history", {"--history", "--no-pause"}), 0)
      << ReadFile(root / "history" / "stdout.txt");
  EXPECT_TRUE(fs::exists(root / "history" / "3-history.png"));
  checkFiles(again);
  EXPECT_EQ(fs::last_write_time(again / "trainer.bin"), completeFileTime)
      << "a complete file is not fetched again";
  // The size probe asks for the first byte only; the transfer asks for the rest of the partial
  // file.
  std::vector<std::string> transferRanges;
  for (const auto& request : store->Requests()) {
    const std::string range = request.Header("Range");
    if (request.path == "/files/game-part2.bin" && request.method == "GET" && !range.empty() &&
        range != "bytes=0-0") {
      transferRanges.push_back(range);
    }
  }
  EXPECT_EQ(transferRanges, (std::vector<std::string>{"bytes=1000000-"}));
}

// A first run meets a full disk and ends with the box that says to reopen the program; the second
// run continues that order from the history in the folder the first run's files went to, though
// it starts with another folder in the field and no folder is picked: the files the first run
// finished are not fetched again.
TEST(EndToEnd, ASecondRunContinuesTheFirstRunsFilesInTheirFolder) {
  const json scenario = Scenario();
  auto store = testsupport::DemoStore::Start(scenario);
  const fs::path root = fs::path(E2E_OUT_DIR) / "two-runs";
  fs::remove_all(root);
  const fs::path settings = root / "config";
  const fs::path picked = root / "我的 游戏";
  fs::create_directories(picked);

  {
    const auto fullDisk = store->LinkToFullDevice((picked / "game-part2.bin.tmp").string());
    EXPECT_EQ(
        Walk(store.get(), root / "first", {"--save", picked.string(), "--no-pause"}, settings), 4)
        << ReadFile(root / "first" / "stdout.txt");
  }
  const auto boxes = Lines(root / "first" / "boxes.txt");
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "发生错误 | 部分文件下载失败，请重新打开程序继续下载。");
  ASSERT_FALSE(fs::exists(picked / "game-part2.bin"));

  store->ClearRequests();
  ASSERT_EQ(Walk(store.get(), root / "second", {"--history", "--no-pause"}, settings), 0)
      << ReadFile(root / "second" / "stdout.txt");
  for (const json& file : scenario["files"]) {
    const std::string name = file["file"];
    const std::string expected =
        file.contains("content")
            ? file["content"].get<std::string>()
            : testsupport::GeneratedFileBytes(name, 0, file["size"].get<std::size_t>());
    EXPECT_EQ(Sha256(ReadFile(picked / name)), Sha256(expected)) << name;
    EXPECT_FALSE(fs::exists(root / "second" / "downloads" / name)) << name << " went elsewhere";
  }
  std::vector<std::string> fetched;
  for (const auto& request : store->Requests()) {
    if (request.method == "GET" && request.path.rfind("/files/", 0) == 0 &&
        request.Header("Range") != "bytes=0-0") {
      fetched.push_back(request.path);
    }
  }
  EXPECT_EQ(fetched, (std::vector<std::string>{"/files/game-part2.bin"}))
      << "only the file the full disk stopped is fetched";
}

// The same purchase without the mouse: Tab reaches each control in turn, Enter presses it, Down
// picks another version in its combo; the boxes are answered as their buttons would be.
TEST(EndToEnd, BuyWithTheKeyboardOnly) {
  const json scenario = Scenario();
  auto store = testsupport::DemoStore::Start(scenario);
  const fs::path out = fs::path(E2E_OUT_DIR) / "keys";
  fs::remove_all(out);
  ASSERT_EQ(Walk(store.get(), out, {"--keyboard"}), 0) << ReadFile(out / "stdout.txt");
  const std::string log = ReadFile(out / "walkthrough.log");
  for (const char* step : {"reaches Version", "Enter on ToAlipay", "Enter on ToDownload"})
    EXPECT_NE(log.find(step), std::string::npos) << step << "\n" << log;
  EXPECT_EQ(log.find("click "), std::string::npos) << "a step was clicked:\n" << log;
  const auto boxes = Lines(out / "boxes.txt");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "恭喜您! | 所有文件已全部下载完成，请按教程安装使用！");
  for (const json& file : scenario["files"])
    EXPECT_TRUE(fs::exists(out / "downloads" / file["file"].get<std::string>())) << file;
}

TEST(EndToEnd, StartUpFailuresEndWithTheirExitCodes) {
  const fs::path root = fs::path(E2E_OUT_DIR) / "exits";
  fs::remove_all(root);
  fs::create_directories(root);
  std::ofstream(root / "broken-skin.zip") << "this is not a zip archive";
  struct Case {
    const char* what;
    std::vector<std::string> flags;
    int exitCode;
    std::string box;
  } cases[] = {
      {"empty-fingerprint",
       {"--empty-fingerprint"},
       2,
       "错误 | 获取用户信息失败，请检查您的系统！"},
      {"empty-user-id", {"--empty-user-id"}, 3, "错误 | 获取用户标识失败，请检查您的系统！"},
      {"broken-layout",
       {"--skin", (root / "broken-skin.zip").string()},
       1,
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

// However the client ends, the walk ends with it, with the walk's own exit code: a fatal box
// from the store, and the box of files that failed.
TEST(EndToEnd, TheWalkEndsWithEveryEndingOfTheClient) {
  struct Case {
    const char* what;
    const char* productReply;  // null: the scenario's product
    const char* failingFile;   // null: every file arrives
    std::string lastBox;
  } cases[] = {
      {"fatal-product", R"({"code":404,"message":"商品已下架","data":null})", nullptr,
       "发生错误 | 商品已下架"},
      {"failed-file", nullptr, "trainer.bin", "发生错误 | 部分文件无法下载，请联系客服。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json scenario = Scenario();
    if (c.failingFile != nullptr) {
      for (json& file : scenario["files"]) {
        if (file["file"] == c.failingFile) file["fault"] = {{"status", 404}};
      }
    }
    auto store = testsupport::DemoStore::Start(scenario);
    if (c.productReply != nullptr) store->SetEndpointReply("game", 200, c.productReply);
    const fs::path out = fs::path(E2E_OUT_DIR) / "endings" / c.what;
    fs::remove_all(out);
    EXPECT_EQ(Walk(store.get(), out, {"--no-pause"}), 4) << ReadFile(out / "stdout.txt");
    const auto boxes = Lines(out / "boxes.txt");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), c.lastBox);
  }
}

// Started where no display can be reached, the client says so in one line and ends with 1
// (not with Qt's abort).
TEST(EndToEnd, WithoutADisplayTheClientSaysSoAndEnds) {
  const fs::path out = fs::path(E2E_OUT_DIR) / "no-display";
  fs::remove_all(out);
  fs::create_directories(out);
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        entry.rfind("QT_QPA_PLATFORM=", 0) == 0) {
      continue;
    }
    environment.push_back(entry);
  }
  environment.push_back("LSAN_OPTIONS=suppressions=" + std::string(LSAN_SUPPRESSIONS));
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = TARNWICK_PATH;
  char* argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string output = (out / "stderr.txt").string();
  posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  const std::optional<int> status = WaitForChild(pid, std::chrono::seconds(60));
  if (!status) ::kill(pid, SIGKILL);
  ASSERT_TRUE(status.has_value()) << "the client did not end without a display";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  const auto lines = Lines(out / "stderr.txt");
  ASSERT_EQ(lines.size(), 1u) << ReadFile(out / "stderr.txt");
  EXPECT_NE(lines[0].find("DISPLAY"), std::string::npos) << lines[0];
}

}  // namespace

// An order of any size: 2,000 files of 64 KiB through the real window, every file checked byte
// for byte. Labelled "scale" (ctest -L scale), so a slow runner can leave it out.
TEST(EndToEndScale, AnOrderOfTwoThousandFilesArrivesWhole) {
  constexpr int kFiles = 2000;
  constexpr std::size_t kSize = 64 * 1024;
  json scenario = testsupport::DemoStore::SampleScenario();
  json files = json::array();
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "part%04d.bin", i + 1);
    files.push_back(
        {{"name", "第" + std::to_string(i + 1) + "部分"}, {"file", name}, {"size", kSize}});
  }
  scenario["files"] = files;
  scenario["behaviour"]["auto_pay_seconds"] = 0;
  auto store = testsupport::DemoStore::Start(scenario);
  const fs::path out = fs::path(E2E_OUT_DIR) / "scale";
  fs::remove_all(out);

  // The leak check at the client's own exit stays with the short walks (see the walkthrough).
  ASSERT_EQ(Walk(store.get(), out,
                 {"--no-pause", "--no-capture", "--timeout", "240", "--no-exit-leak-check"}),
            0)
      << ReadFile(out / "stdout.txt");
  const auto boxes = Lines(out / "boxes.txt");
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "恭喜您! | 所有文件已全部下载完成，请按教程安装使用！");
  int whole = 0;
  for (const json& file : files) {
    const std::string name = file["file"];
    const std::string bytes = ReadFile(out / "downloads" / name);
    if (bytes == testsupport::GeneratedFileBytes(name, 0, kSize)) {
      ++whole;
    } else {
      ADD_FAILURE() << name << " arrived with " << bytes.size() << " bytes, not the store's";
    }
  }
  EXPECT_EQ(whole, kFiles);
}
