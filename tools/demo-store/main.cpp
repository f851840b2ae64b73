// demo-store: a local HTTPS store service for the Tarnwick client, its tests and benchmarks.
//   demo-store --scenario FILE --state DIR [--port N] [--auto-pay SECONDS] [--admin] [--verbose]
//              [--lifeline FD]
// Standard output carries exactly two lines once the store is ready:
//   listening https://127.0.0.1:PORT
//   ca PATH
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "store_service.h"
#include "tls_identity.h"

namespace {

struct Options {
  std::string scenarioPath;
  std::string stateDir;
  int port = 8443;
  std::optional<double> autoPaySeconds;
  bool admin = false;
  bool verbose = false;
  int lifeline = -1;
};

[[noreturn]] void Usage(const std::string& problem) {
  std::cerr << "demo-store: " << problem << "\n"
            << "usage: demo-store --scenario FILE --state DIR [--port N] [--auto-pay SECONDS] "
               "[--admin] [--verbose] [--lifeline FD]\n";
  std::exit(64);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(arg + " needs a value");
      return argv[++i];
    };
    try {
      if (arg == "--scenario") {
        options.scenarioPath = value();
      } else if (arg == "--state") {
        options.stateDir = value();
      } else if (arg == "--port") {
        options.port = std::stoi(value());
      } else if (arg == "--auto-pay") {
        options.autoPaySeconds = std::stod(value());
      } else if (arg == "--admin") {
        options.admin = true;
      } else if (arg == "--verbose") {
        options.verbose = true;
      } else if (arg == "--lifeline") {
        options.lifeline = std::stoi(value());
      } else {
        Usage("unknown argument " + arg);
      }
    } catch (const std::logic_error&) {
      Usage("bad value for " + arg);
    }
  }
  if (options.scenarioPath.empty() || options.stateDir.empty())
    Usage("--scenario and --state are required");
  if (options.port < 0 || options.port > 65535) Usage("bad port");
  return options;
}

// The running server, for the stop thread. The mutex keeps main from destroying the server
// while that thread is still inside stop().
std::mutex g_serverMutex;
httplib::SSLServer* g_server = nullptr;
std::condition_variable g_serverGone;  // main has let go of the server

// Stops the server from a signal without doing unsafe work in the handler itself.
void WaitForStopSignal(demostore::StoreService& service) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  int received = 0;
  sigwait(&signals, &received);
  service.controls.stopping = true;
  // The server ignores stop() until it runs, and a stop can come between the bind and the
  // start of listening (a test that ends right after the store said it listens): ask until it
  // runs, or until main has no server left.
  std::unique_lock lock(g_serverMutex);
  while (g_server != nullptr && !g_server->is_running()) {
    g_serverGone.wait_for(lock, std::chrono::milliseconds(5));
  }
  if (g_server != nullptr) g_server->stop();
}

// A store started by a test program stops when that program ends, however it ends: the program
// holds the write end of a pipe whose read end is `fd`, and the system closes it when the program
// dies. Without this a crashed test leaves its store running, holding the output the test runner
// waits on, so the crash is reported only when the runner's time-out strikes.
void StopWhenLifelineCloses(int fd) {
  std::thread([fd] {
    char byte = 0;
    ssize_t got = 0;
    do {
      got = ::read(fd, &byte, 1);
    } while (got > 0 || (got < 0 && errno == EINTR));
    ::kill(::getpid(), SIGTERM);  // taken by the stop thread like any other stop request
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  // Signals are taken by one thread with sigwait; every other thread inherits the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  try {
    demostore::Scenario scenario = demostore::LoadScenario(options.scenarioPath);
    const double autoPay = options.autoPaySeconds.value_or(scenario.behaviour.autoPaySeconds);
    const demostore::TlsIdentity identity = demostore::EnsureTlsIdentity(options.stateDir);
    demostore::StoreService service(std::move(scenario), options.stateDir, autoPay);
    service.adminEnabled = options.admin;
    service.verbose = options.verbose;

    httplib::SSLServer server(identity.serverCertPath.c_str(), identity.serverKeyPath.c_str());
    if (!server.is_valid()) throw std::runtime_error("cannot load the server certificate");
    // Enough workers for a client that downloads 16 to 32 files at once plus stalled transfers.
    server.new_task_queue = [] { return new httplib::ThreadPool(96); };
    server.set_keep_alive_timeout(5);
    if (options.verbose) {
      server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        std::cerr << req.method << " " << req.target << " -> " << res.status << "\n";
      });
    }
    demostore::RegisterStoreRoutes(server, service);
    demostore::RegisterFileRoutes(server, service);
    demostore::RegisterAdminRoutes(server, service);

    int port = options.port;
    if (port == 0) {
      port = server.bind_to_any_port("127.0.0.1");
      if (port < 0) throw std::runtime_error("cannot bind a port on 127.0.0.1");
    } else if (!server.bind_to_port("127.0.0.1", port)) {
      throw std::runtime_error("cannot bind 127.0.0.1:" + std::to_string(port));
    }
    service.baseUrl = "https://127.0.0.1:" + std::to_string(port);
    {
      const std::lock_guard lock(g_serverMutex);
      g_server = &server;
    }
    std::thread stopper(WaitForStopSignal, std::ref(service));
    stopper.detach();
    if (options.lifeline >= 0) StopWhenLifelineCloses(options.lifeline);

    std::cout << "listening " << service.baseUrl << "\nca " << identity.caCertPath << std::endl;
    server.listen_after_bind();
    {
      const std::lock_guard lock(g_serverMutex);
      g_server = nullptr;
    }
    g_serverGone.notify_all();
  } catch (const std::exception& error) {
    std::cerr << "demo-store: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
