// One running copy per user, with the real program: two starts a moment apart (a double
// double-click) end with one window, and a copy killed mid-run stops no later start.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/demo_store.h"

extern "C" char** environ;

namespace {

namespace fs = std::filesystem;

// Starts the program with `extra` before the test's own environment; its pid.
pid_t StartClient(const std::vector<std::string>& extra) {
  std::vector<std::string> environment = extra;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = TARNWICK_PATH;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, envp.data()) != 0) return -1;
  return pid;
}

struct Ended {
  pid_t pid;
  int status;
};

// Waits until one of `pids` has ended, or the deadline has passed.
std::optional<Ended> FirstToEnd(const std::vector<pid_t>& pids, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const pid_t pid : pids) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) return Ended{pid, status};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // polling the children's ends
  }
  return std::nullopt;
}

bool Running(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

void Kill(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

TEST(EndToEnd, TwoStartsAMomentApartEndWithOneWindow) {
  auto store = testsupport::DemoStore::Start(testsupport::DemoStore::SampleScenario());
  const fs::path root = fs::path(E2E_OUT_DIR) / "two-starts";
  fs::remove_all(root);
  fs::create_directories(root / "run");
  fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
  const std::vector<std::string> env = {
      "QT_QPA_PLATFORM=offscreen",
      "XDG_RUNTIME_DIR=" + (root / "run").string(),
      "XDG_CONFIG_HOME=" + (root / "config").string(),
      "TARNWICK_STORE_URL=" + store->BaseUrl(),
      "TARNWICK_STORE_CA=" + store->CaFile(),
      "LSAN_OPTIONS=suppressions=" + std::string(LSAN_SUPPRESSIONS)};

  // The second round starts after the first round's copy was killed: its claim is stale.
  for (const char* round : {"first starts", "after a crash"}) {
    SCOPED_TRACE(round);
    const auto before = std::chrono::steady_clock::now();
    const pid_t one = StartClient(env);
    const pid_t two = StartClient(env);
    ASSERT_GT(one, 0);
    ASSERT_GT(two, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));

    const std::optional<Ended> ended = FirstToEnd({one, two}, std::chrono::seconds(60));
    if (!ended) {
      Kill(one);
      Kill(two);
      FAIL() << "both copies are still running";
    }
    const pid_t survivor = ended->pid == one ? two : one;
    EXPECT_TRUE(WIFEXITED(ended->status) && WEXITSTATUS(ended->status) == 0)
        << "the later start did not end normally: status " << ended->status;
    EXPECT_TRUE(Running(survivor)) << "the running copy ended too";
    Kill(survivor);  // as a crash or a power cut would end it
  }
}

}  // namespace
