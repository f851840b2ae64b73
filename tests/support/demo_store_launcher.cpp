// demo-store-launcher: starts demo stores for tests that cannot start a Linux program themselves
// (the Windows tests under Wine; docs/windows.md says why). It listens on 127.0.0.1, prints
// "launcher 127.0.0.1:PORT" as its first line, and serves each connection on a thread of its own,
// one line per request:
//
//   START <json>   {"scenario": {...}, "auto_pay": 0, "verbose": false}: starts a store exactly
//                  as the Linux tests do (testsupport::DemoStore) and answers
//                  OK {"base_url": ..., "ca_file": ..., "state_dir": ...} or ERROR <text>
//   FULL <path>    makes <path> a link to /dev/full (every write to it fails: disk full); OK
//   UNLINK <path>  removes such a link again (a Windows program under Wine cannot); OK
//   STOP           stops the connection's store; OK
//
// The store also stops when the connection closes, so a test that ends abruptly leaves no store
// running. The launcher runs until SIGTERM, SIGINT or SIGHUP, and stops every store it started
// before it ends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "demo_store.h"

namespace {

// Every running store, by the connection that asked for it. The stores live here rather than on
// their connection's thread so that the signal thread can stop them all before the launcher ends.
std::mutex storesMutex;
std::map<int, std::unique_ptr<testsupport::DemoStore>> stores;

bool HasStore(int fd) {
  const std::lock_guard lock(storesMutex);
  return stores.contains(fd);
}

void StopStore(int fd) {
  std::unique_ptr<testsupport::DemoStore> store;
  {
    const std::lock_guard lock(storesMutex);
    if (const auto it = stores.find(fd); it != stores.end()) {
      store = std::move(it->second);
      stores.erase(it);
    }
  }
  // Stopped outside the lock: a store takes a moment to end, and other connections go on.
}

bool ReadLine(int fd, std::string& pending, std::string& line) {
  for (;;) {
    if (const auto newline = pending.find('\n'); newline != std::string::npos) {
      line = pending.substr(0, newline);
      pending.erase(0, newline + 1);
      return true;
    }
    char buffer[65536];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) {
      return false;
    }
    pending.append(buffer, static_cast<std::size_t>(got));
  }
}

void Reply(int fd, const std::string& line) {
  const std::string text = line + "\n";
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      return;
    }
    sent += static_cast<std::size_t>(n);
  }
}

void Serve(int fd) {
  std::string pending;
  std::string line;
  while (ReadLine(fd, pending, line)) {
    const std::string command = line.substr(0, line.find(' '));
    const std::string argument =
        line.size() > command.size() ? line.substr(command.size() + 1) : "";
    try {
      if (command == "START" && !HasStore(fd)) {
        const auto request = nlohmann::json::parse(argument);
        testsupport::DemoStore::Options options;
        options.autoPaySeconds = request.value("auto_pay", 0.0);
        options.verbose = request.value("verbose", false);
        auto store = testsupport::DemoStore::Start(request.at("scenario"), options);
        const std::string reply = "OK " + nlohmann::json{{"base_url", store->BaseUrl()},
                                                         {"ca_file", store->CaFile()},
                                                         {"state_dir", store->StateDir()}}
                                              .dump();
        {
          const std::lock_guard lock(storesMutex);
          stores.emplace(fd, std::move(store));
        }
        Reply(fd, reply);
      } else if (command == "FULL") {
        std::filesystem::create_symlink("/dev/full", argument);
        Reply(fd, "OK");
      } else if (command == "UNLINK") {
        if (std::filesystem::is_symlink(argument) &&
            std::filesystem::read_symlink(argument) == "/dev/full") {
          std::filesystem::remove(argument);
        }
        Reply(fd, "OK");
      } else if (command == "STOP") {
        StopStore(fd);
        Reply(fd, "OK");
      } else {
        Reply(fd, "ERROR unknown request: " + command);
      }
    } catch (const std::exception& error) {
      Reply(fd, std::string("ERROR ") + error.what());
    }
  }
  StopStore(fd);
  ::close(fd);
}

// Waits for the end signals (blocked in every thread) and stops the stores before the launcher
// ends; the lock stays held so that no connection starts another store meanwhile.
[[noreturn]] void StopAllOnSignal(sigset_t signals) {
  int received = 0;
  ::sigwait(&signals, &received);
  std::lock_guard lock(storesMutex);
  stores.clear();
  std::_Exit(0);
}

}  // namespace

int main() {
  sigset_t endSignals;
  sigemptyset(&endSignals);
  sigaddset(&endSignals, SIGTERM);
  sigaddset(&endSignals, SIGINT);
  sigaddset(&endSignals, SIGHUP);
  ::pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
  std::thread(StopAllOnSignal, endSignals).detach();

  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 64) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("demo-store-launcher");
    return 1;
  }
  std::printf("launcher 127.0.0.1:%d\n", ntohs(address.sin_port));
  std::fflush(stdout);
  for (;;) {
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) {
      std::thread(Serve, client).detach();
    }
  }
}
