// The download program is killed with SIGKILL at random moments of a multi-file download and
// started again each time. After every kill each final file holds exactly the right bytes and
// each temporary file is a correct prefix; the last run completes every file.
//
// TARNWICK_KILL_ROUNDS sets the number of kills (default 5); TARNWICK_KILL_SEED repeats a run.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "demo_store.h"
#include "reliability_support.h"

extern char** environ;

namespace reliability {
namespace {

using nlohmann::json;

int EnvironmentNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

// Sizes from a few KiB (finished after the first kills, so later runs meet complete final
// files) to several MiB (still under way at the last kill).
const ExpectedFiles kFiles = {
    {"tiny.bin", 7000},     {"small.bin", 400000},   {"medium.bin", 1500000},
    {"large.bin", 3000000}, {"larger.bin", 4200000}, {"largest.bin", 5000011},
};

class DriverProcess {
 public:
  DriverProcess(const testsupport::DemoStore& store, const std::filesystem::path& folder) {
    std::vector<std::string> args = {DOWNLOAD_DRIVER_PATH, store.BaseUrl(), store.CaFile(),
                                     folder.string()};
    for (const auto& [file, size] : kFiles) args.push_back(file);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~DriverProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }
  DriverProcess(const DriverProcess&) = delete;
  DriverProcess& operator=(const DriverProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // Kills the process unless it has ended on its own; returns its wait status.
  int Kill() {
    ::kill(pid_, SIGKILL);
    return Wait();
  }
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
};

TEST(KillResume, SigkillAtRandomMomentsNeverLeavesWrongBytesAndTheLastRunCompletes) {
  const int rounds = std::max(1, EnvironmentNumber("TARNWICK_KILL_ROUNDS", 5));
  const unsigned seed = static_cast<unsigned>(EnvironmentNumber(
      "TARNWICK_KILL_SEED", static_cast<int>(std::random_device{}() & 0x7fffffff)));
  std::cout << "kill rounds " << rounds << ", seed " << seed << " (TARNWICK_KILL_SEED)\n";
  std::mt19937 random(seed);

  // Each killed run lives 0.05..1 s. The throttle keeps the largest file under way for about
  // 0.45 s of transfer per round, so the kills land while several transfers are running.
  constexpr int kMinLifeMs = 50;
  constexpr int kMaxLifeMs = 1000;
  const std::uint64_t largest = 5000011;
  const auto throttle = static_cast<std::uint64_t>(static_cast<double>(largest) / (0.45 * rounds));
  json files = json::array();
  for (const auto& [file, size] : kFiles) {
    files.push_back(
        {{"name", file}, {"file", file}, {"size", size}, {"fault", {{"throttle", throttle}}}});
  }
  auto store = testsupport::DemoStore::Start(json{{"files", files}});

  const auto folder =
      std::filesystem::temp_directory_path() / ("tarnwick-kill-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);

  int killedWhileRunning = 0;
  std::uniform_int_distribution<int> life(kMinLifeMs, kMaxLifeMs);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1) + " of " + std::to_string(rounds));
    DriverProcess driver(*store, folder);
    ASSERT_TRUE(driver.Started());
    const int lifeMs = life(random);
    std::this_thread::sleep_for(std::chrono::milliseconds(lifeMs));
    const int status = driver.Kill();
    if (WIFSIGNALED(status)) {
      ++killedWhileRunning;
    } else {
      // Ended before the kill: only a complete download may end on its own.
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    const FolderCheck check = CheckFolder(folder, kFiles);
    EXPECT_EQ(check.problems, "") << "after a kill at " << lifeMs << " ms";
    std::cout << "round " << round + 1 << ": killed after " << lifeMs << " ms, " << check.finalFiles
              << " final, " << check.temporaryFiles << " partial\n";
  }
  // Most kills must have met a running download, or the test proved little.
  EXPECT_GE(killedWhileRunning * 2, rounds);

  DriverProcess last(*store, folder);
  ASSERT_TRUE(last.Started());
  const int status = last.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  const FolderCheck check = CheckFolder(folder, kFiles);
  EXPECT_EQ(check.problems, "");
  EXPECT_EQ(check.finalFiles, static_cast<int>(kFiles.size()));
  EXPECT_EQ(check.temporaryFiles, 0);

  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace reliability
