#include "test_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace testsupport {
namespace {

// Waits until fd is readable or the proxy stops; false when it stops.
bool WaitReadable(int fd, int wake) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // The stop is tested first, so it wins when both are ready. Any event on fd counts as
    // readable, hang-ups and errors included; the caller's next recv or accept4 then reports what
    // happened.
    if (fds[1].revents != 0) return false;
    if (fds[0].revents != 0) return true;
  }
}

bool SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
    // turns a closed peer into an error return instead of a SIGPIPE that would end the test
    // program.
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// Returns a connected socket that the caller must close, or -1. Nothing is looked up: apart from
// "localhost", the host must be an IPv4 address in digits, since inet_pton rejects names.
int ConnectTo(const std::string& host, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &address.sin_addr) !=
          1 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// The address leaves the port at 0, so bind picks a free one and getsockname reads it back. The
// port is therefore known even when listening is put off.
TestProxy::TestProxy(Mode mode, bool listenLater) : mode_(mode) {
  if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("TestProxy: pipe");
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Bound but not listening: a connection to the port is refused until Listen().
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("TestProxy: bind");
  }
  port_ = ntohs(address.sin_port);
  if (!listenLater) Listen();
}

TestProxy::~TestProxy() {
  ::close(wake_[1]);  // every thread's poll sees the read end close
  // The acceptor goes first because it alone adds to threads_; once it has ended, the list swapped
  // out below is complete. It is not joinable if Listen() was never called.
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(threadsMutex_);
    threads.swap(threads_);
  }
  for (std::thread& thread : threads) thread.join();
  ::close(listener_);
  ::close(wake_[0]);
}

void TestProxy::Listen() {
  if (listening_) return;
  listening_ = true;
  if (::listen(listener_, 64) != 0) throw std::runtime_error("TestProxy: listen");
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

void TestProxy::AcceptLoop() {
  while (WaitReadable(listener_, wake_[0])) {
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept, such as a client that has already gone, just leads back to the wait.
    if (client < 0) continue;
    ++connections_;
    std::lock_guard lock(threadsMutex_);
    threads_.emplace_back([this, client] {
      Serve(client);
      ::close(client);
    });
  }
}

void TestProxy::Serve(int client) {
  if (mode_ == Mode::Silent) {
    // Reads nothing and answers nothing until the proxy stops.
    pollfd fd{wake_[0], POLLIN, 0};
    while (::poll(&fd, 1, -1) < 0 && errno == EINTR) {
    }
    return;
  }
  std::string head;
  char buffer[4096];
  // The head may arrive in several pieces, so the blank line is searched for in all the bytes
  // gathered so far.
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (!WaitReadable(client, wake_[0])) return;
    const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) return;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  // Every request gets this answer, even one that carries credentials.
  if (mode_ == Mode::AskPassword) {
    static constexpr char kAnswer[] =
        "HTTP/1.1 407 Proxy Authentication Required\r\n"
        "Proxy-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\n"
        "Connection: close\r\n\r\n";
    SendAll(client, kAnswer, sizeof kAnswer - 1);
    return;
  }
  Relay(client, head);
}

void TestProxy::Relay(int client, const std::string& head) {
  // "CONNECT host:port HTTP/1.1"
  const auto space = head.find(' ');
  const auto colon = head.find(':', space);
  const auto end = head.find(' ', colon);
  if (head.compare(0, 8, "CONNECT ") != 0 || colon == std::string::npos ||
      end == std::string::npos) {
    static constexpr char kRefused[] = "HTTP/1.1 405 Method Not Allowed\r\n\r\n";
    SendAll(client, kRefused, sizeof kRefused - 1);
    return;
  }
  const std::string host = head.substr(space + 1, colon - space - 1);
  const int port = std::stoi(head.substr(colon + 1, end - colon - 1));
  // Connecting comes before the 200 reply, so that an unreachable server can still be reported as
  // 502.
  const int server = ConnectTo(host, port);
  if (server < 0) {
    static constexpr char kBadGateway[] = "HTTP/1.1 502 Bad Gateway\r\n\r\n";
    SendAll(client, kBadGateway, sizeof kBadGateway - 1);
    return;
  }
  static constexpr char kEstablished[] = "HTTP/1.1 200 Connection established\r\n\r\n";
  if (SendAll(client, kEstablished, sizeof kEstablished - 1)) {
    char buffer[16384];
    pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 3, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[2].revents != 0) break;
      // When both sides are ready the client is served first; the server's data stays queued and
      // the next poll reports it again.
      const bool fromClient = fds[0].revents != 0;
      const int from = fromClient ? client : server;
      const int to = fromClient ? server : client;
      const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
      // The end of either direction ends the whole tunnel. The server socket is closed here, the
      // client's by the thread that called Serve.
      if (got <= 0 || !SendAll(to, buffer, static_cast<std::size_t>(got))) break;
    }
  }
  ::close(server);
}

}  // namespace testsupport
