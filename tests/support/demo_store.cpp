/*
 * Runs the demo store as a child process and talks to it over TLS. Start writes the scenario to a
 * temporary directory, spawns the program and reads its address and CA file from its standard
 * output; Admin depends on both. A pipe held open by the DemoStore object ties the child's life to
 * this program. Stop closes that pipe, ends the child and reaps it, and the destructor then
 * removes the directories.
 */
#include "demo_store.h"

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>

extern char** environ;

namespace testsupport {
namespace {

// Closes its descriptor on every way out of Start, including the throws. Copying is barred because
// two owners would close the same number twice.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-store-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Reads the store's first two lines from its standard output, waiting at most timeout.
std::vector<std::string> ReadStartupLines(int fd, std::chrono::seconds timeout) {
  std::vector<std::string> lines;
  std::string pending;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (lines.size() < 2) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw std::runtime_error("demo-store did not start in time");
    pollfd waiting{fd, POLLIN, 0};
    // A timeout or an interrupted wait goes back to the top, where the time left is worked out
    // anew, so interruptions cannot stretch the deadline.
    if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[256];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) throw std::runtime_error("demo-store ended before it listened");
    pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t newline;
    // One read may bring both lines or only part of one; an unfinished rest stays in pending for
    // the next read.
    while ((newline = pending.find('\n')) != std::string::npos) {
      lines.push_back(pending.substr(0, newline));
      pending.erase(0, newline + 1);
    }
  }
  return lines;
}

std::string AfterPrefix(const std::string& line, const std::string& prefix) {
  if (line.compare(0, prefix.size(), prefix) != 0)
    throw std::runtime_error("unexpected demo-store line: " + line);
  return line.substr(prefix.size());
}

}  // namespace

std::unique_ptr<DemoStore> DemoStore::Start(const nlohmann::json& scenario, Options options) {
  std::unique_ptr<DemoStore> store(new DemoStore());
  store->workDir_ = MakeTempDir();
  // A state directory given by the caller is left in place at the end, so its contents outlive
  // this store.
  store->ownsStateDir_ = options.stateDir.empty();
  store->stateDir_ = options.stateDir.empty() ? store->workDir_ + "/state" : options.stateDir;
  const std::string scenarioPath = store->workDir_ + "/scenario.json";
  {
    std::ofstream out(scenarioPath, std::ios::binary);
    out << scenario.dump(2);
    // Flushing here turns a failed write into an error before the child starts, and the end of the
    // block closes the file before it is read.
    if (!out.flush()) throw std::runtime_error("cannot write " + scenarioPath);
  }

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  FdCloser readEnd(pipeFds[0]);
  FdCloser writeEnd(pipeFds[1]);
  // The store's lifeline: it stops when this program closes the write end, in Stop or by ending.
  int lifelineFds[2];
  // Close-on-exec keeps the write end out of the child, which would otherwise hold its own
  // lifeline open and never see it close.
  if (::pipe2(lifelineFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  FdCloser lifelineReadEnd(lifelineFds[0]);
  store->lifeline_ = lifelineFds[1];
  constexpr int kLifelineFd = 3;

  std::vector<std::string> args{
      DEMO_STORE_PATH, "--scenario", scenarioPath, "--state",    store->stateDir_,
      "--port",        "0",          "--admin",    "--lifeline", std::to_string(kLifelineFd)};
  if (options.autoPaySeconds > 0) {
    args.push_back("--auto-pay");
    args.push_back(std::to_string(options.autoPaySeconds));
  }
  if (options.verbose) args.push_back("--verbose");
  // These pointers lead into the strings of args, so args must not change from here until the
  // spawn.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The order matters: if the write end happens to be descriptor 3, it must be copied to standard
  // output before the lifeline takes that number.
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, lifelineReadEnd.get(), kLifelineFd);
  // The store starts with no signal blocked, whatever the starting thread blocks (the launcher
  // blocks its end signals), so that SIGTERM stops it at once.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  const int spawned =
      ::posix_spawn(&store->pid_, DEMO_STORE_PATH, &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // After a failed spawn the pid is unspecified. Resetting it stops the destructor, which runs
    // on this throw, from signalling some other process.
    store->pid_ = -1;
    throw std::runtime_error("cannot start " + std::string(DEMO_STORE_PATH));
  }
  // The store writes nothing more to standard output after these two lines, so the pipe can close.
  const auto lines = ReadStartupLines(readEnd.get(), std::chrono::seconds(60));
  store->baseUrl_ = AfterPrefix(lines[0], "listening ");
  store->caFile_ = AfterPrefix(lines[1], "ca ");
  store->port_ = std::stoi(store->baseUrl_.substr(store->baseUrl_.rfind(':') + 1));
  return store;
}

// The store must have ended before its directories go, or it could still write there. The error
// codes keep a failed removal from throwing out of a destructor.
DemoStore::~DemoStore() {
  Stop();
  std::error_code ignored;
  if (ownsStateDir_) std::filesystem::remove_all(stateDir_, ignored);
  if (!workDir_.empty()) std::filesystem::remove_all(workDir_, ignored);
}

void DemoStore::Stop() {
  // The member is cleared as the descriptor is closed, so a second Stop cannot close a number that
  // has since been reused.
  if (lifeline_ >= 0) ::close(std::exchange(lifeline_, -1));
  // Also keeps kill from getting 0 or -1, which would signal a whole group or every process within
  // reach.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Zero means the child still runs. After ten seconds it is killed and waited for without a
  // limit, so no zombie remains.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
}

// Writes to /dev/full fail as on a full disk. The deleter runs although the pointer is null, so
// the link lasts until the last copy of the returned handle is gone.
std::shared_ptr<void> DemoStore::LinkToFullDevice(const std::string& path) const {
  std::filesystem::create_symlink("/dev/full", path);
  return {nullptr, [path](void*) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
          }};
}

// The body is used for any method but GET. A transfer that fails and a status other than 200 both
// throw, so callers get parsed JSON or an exception.
nlohmann::json DemoStore::Admin(const std::string& method, const std::string& path,
                                const nlohmann::json& body) const {
  httplib::SSLClient client("127.0.0.1", port_);
  client.set_ca_cert_path(caFile_.c_str());
  client.enable_server_certificate_verification(true);
  client.set_connection_timeout(10);
  client.set_read_timeout(30);
  auto result = method == "GET" ? client.Get(path.c_str())
                                : client.Post(path.c_str(), body.dump(), "application/json");
  if (!result) throw std::runtime_error("demo-store admin request failed: " + path);
  if (result->status != 200)
    throw std::runtime_error("demo-store admin " + path + ": " + result->body);
  return nlohmann::json::parse(result->body);
}

}  // namespace testsupport
