#pragma once
// Test fixture: an HTTP proxy of the test's own on 127.0.0.1, in the ways networks behave in the
// field: one that relays CONNECT tunnels, one that asks for a password (407), one that accepts
// connections and never answers (a captive portal, a dropping firewall). It can also come up
// late: the port is reserved at once (connections are refused) and listened on when Listen()
// is called, as a proxy that restarts or a Wi-Fi that reconnects.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class TestProxy {
 public:
  enum class Mode { Relay, AskPassword, Silent };

  explicit TestProxy(Mode mode, bool listenLater = false);
  ~TestProxy();
  TestProxy(const TestProxy&) = delete;
  TestProxy& operator=(const TestProxy&) = delete;

  // Starts accepting connections (once; at construction unless listenLater).
  void Listen();
  int Port() const { return port_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Connections accepted so far.
  int Connections() const { return connections_.load(); }

 private:
  void AcceptLoop();
  void Serve(int client);
  void Relay(int client, const std::string& head);

  Mode mode_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};  // closing the write end wakes every thread of the proxy
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::mutex threadsMutex_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
  bool listening_ = false;
};

}  // namespace testsupport
