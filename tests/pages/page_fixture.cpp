/*
 * Builds the surroundings of a page test, tears them down, and supplies the waiting helpers the
 * tests share. A world starts the store, aims the request frame at it and installs recording fakes
 * as the process-wide shell and folder browser, so two worlds alive at once would replace each
 * other's fakes. Its shutdown sets flags, cancels requests and ends the host's hand-off; the
 * destructors here use it to release blocked threads before joining or deleting.
 */
#include "tests/pages/page_fixture.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "download/save_folder.h"
#include "pages/client_values.h"

namespace pagetest {

PageWorld::PageWorld(const nlohmann::json& scenario)
    : store(testsupport::DemoStore::Start(scenario)),
      opener(std::make_shared<kit::RecordingShellOpener>()),
      browser(std::make_shared<kit::ScriptedFolderBrowser>()) {
  pages::ClientValues client;
  client.fingerprint = kTestFingerprint;
  client.userId = kTestUserId;
  pages::SetClient(client);
  requestFrame.baseUrl = store->BaseUrl();
  requestFrame.caFile = store->CaFile();
  requestFrame.userAgent = "Tarnwick page test";
  requestFrame.channel = "main";
  // The tries' pauses in milliseconds instead of seconds: a test of five failed tries need not
  // wait fifteen seconds. The limits of a try stay the program's.
  requestFrame.limits.firstPause = std::chrono::milliseconds(5);
  kit::SetShellOpener(opener);
  kit::SetFolderBrowser(browser);
  saveDir = std::filesystem::temp_directory_path() /
            ("tarnwick-pages-" + std::to_string(::getpid()) + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(saveDir);
  download::SetSaveFolder(saveDir.string());
}

PageWorld::~PageWorld() {
  BeginShutdown();
  kit::SetShellOpener(std::make_shared<kit::RecordingShellOpener>());
  kit::SetFolderBrowser(std::make_shared<kit::ScriptedFolderBrowser>());
  // With an error code, remove_all reports a failed delete instead of throwing a filesystem error
  // out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(saveDir, ignored);
}

void PageWorld::BeginShutdown() {
  // The flags go up before anything is woken, so a thread released by the cancel or the host's
  // shutdown already finds the window closing. A test may call this before the destructor does, so
  // each step must bear repeating.
  state.pollingSuspended = 1;
  state.closing = 1;
  cancel.Cancel();
  host.Shutdown();
}

int PageWorld::RequestCount(const std::string& prefix) const {
  int count = 0;
  for (const auto& request : store->Requests()) {
    // Compares at position 0 only: "/game" also counts "/game/create", but not a path that has it
    // further in.
    if (request.path.rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

nlohmann::json PageWorld::FileList(const std::vector<std::string>& files) const {
  nlohmann::json list = nlohmann::json::array();
  for (const std::string& file : files) {
    list.push_back({{"name", "文件 " + file}, {"file", file}, {"url", store->FileUrl(file)}});
  }
  return list;
}

// finished_ is declared before thread_, so the flag exists when the lambda copies its pointer.
WorkerThread::WorkerThread(PageWorld& world, std::function<void()> work)
    : world_(world), thread_([finished = finished_, work = std::move(work)] {
        work();
        *finished = true;
      }) {}

WorkerThread::~WorkerThread() {
  if (!Finished()) world_.BeginShutdown();
  thread_.join();
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void MustFinishWithin(const std::function<void()>& work, std::chrono::milliseconds limit,
                      const char* what) {
  std::mutex mutex;
  std::condition_variable doneCv;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    // The predicate also catches work that ended before this wait began. _Exit skips destructors,
    // which could hang on the same thread.
    if (!doneCv.wait_for(lock, limit, [&] { return done; })) {
      std::fprintf(stderr, "FAILED: still waiting after %lld ms: %s\n",
                   static_cast<long long>(limit.count()), what);
      std::_Exit(1);
    }
  });
  work();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  doneCv.notify_all();
  watchdog.join();
}

}  // namespace pagetest
