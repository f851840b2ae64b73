// One running copy per user on Linux: an flock hold and a local socket in a private folder.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/file_lock.h"
#include "platform/single_instance.h"

namespace platform {
namespace {

// The one thing a later start may say.
constexpr std::string_view kShowRequest = "show\n";

// Closes a descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Descriptor() { Reset(); }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A folder only this user may enter: a real folder (no link), owned by the user, closed to the
// group and others. Anything else could let another user put a socket of theirs in our place.
bool IsPrivateFolder(const std::string& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

bool MakeAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The peer of a connection runs as this user.
bool PeerIsThisUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
         credentials.uid == ::getuid();
}

// Reads what a connection says within a short time, up to a few bytes more than the request.
bool ReadsShowRequest(int fd) {
  char buffer[16];
  std::size_t have = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (have < sizeof(buffer)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd wait{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = ::read(fd, buffer + have, sizeof(buffer) - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  return std::string_view(buffer, have) == kShowRequest;
}

}  // namespace

struct SingleInstance::State {
  Names names;
  std::string folder;
  FileLock hold;
  bool first = true;
  Descriptor listener;
  Descriptor wakeRead;  // the listener thread's stop signal
  Descriptor wakeWrite;
  std::thread thread;
};

std::string SingleInstance::RuntimeFolderFor(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime)) return runtime;
  // No runtime folder of the user's (a session without one, su): a folder of our own in /tmp,
  // made private; one that exists already must be private and ours, or it is not used.
  const std::string own = "/tmp/" + name + "-" + std::to_string(::getuid());
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(own) ? own : std::string();
}

SingleInstance::SingleInstance(Names names, std::string runtimeFolder)
    : state_(std::make_unique<State>()) {
  state_->names = std::move(names);
  state_->folder =
      runtimeFolder.empty() ? RuntimeFolderFor(state_->names.name) : std::move(runtimeFolder);
  if (state_->folder.empty() || !IsPrivateFolder(state_->folder)) {
    state_->folder.clear();
    return;  // nowhere safe to claim: every start runs
  }
  const std::string base = state_->folder + "/" + state_->names.name;
  switch (state_->hold.TryAcquire(base + ".lock", true)) {
    case FileLock::Outcome::Held:
      state_->first = true;
      break;
    case FileLock::Outcome::Busy:
      state_->first = false;
      return;
    case FileLock::Outcome::Failed:
      state_->folder.clear();
      return;
  }
  // The holder owns the socket's name: one a crashed copy left behind goes first.
  const std::string socketPath = base + ".sock";
  sockaddr_un address{};
  if (!MakeAddress(socketPath, address)) return;
  ::unlink(socketPath.c_str());
  Descriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener.Valid() ||
      ::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener.Get(), 8) != 0) {
    return;  // the claim stands; later starts end without being shown
  }
  state_->listener = std::move(listener);
}

SingleInstance::~SingleInstance() {
  if (state_->thread.joinable()) {
    const char stop = 0;
    (void)!::write(state_->wakeWrite.Get(), &stop, 1);
    state_->thread.join();
  }
  if (state_->listener.Valid()) {
    ::unlink((state_->folder + "/" + state_->names.name + ".sock").c_str());
  }
}

bool SingleInstance::IsFirst() const { return state_->first; }

void SingleInstance::Listen(std::function<void()> onShow) {
  if (!state_->first || !state_->listener.Valid() || state_->thread.joinable()) return;
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return;
  state_->wakeRead = Descriptor(pipe[0]);
  state_->wakeWrite = Descriptor(pipe[1]);
  state_->thread = std::thread([state = state_.get(), onShow = std::move(onShow)] {
    for (;;) {
      pollfd waits[2] = {{state->listener.Get(), POLLIN, 0}, {state->wakeRead.Get(), POLLIN, 0}};
      if (::poll(waits, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (waits[1].revents != 0) return;
      Descriptor peer(::accept4(state->listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (peer.Valid() && PeerIsThisUser(peer.Get()) && ReadsShowRequest(peer.Get())) onShow();
    }
  });
}

bool SingleInstance::AskFirstToShow(std::chrono::milliseconds deadline) {
  if (state_->first || state_->folder.empty()) return false;
  sockaddr_un address{};
  if (!MakeAddress(state_->folder + "/" + state_->names.name + ".sock", address)) return false;
  const auto end = std::chrono::steady_clock::now() + deadline;
  // The first copy may hold the claim a moment before it listens: tried again until the deadline.
  for (;;) {
    Descriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!connection.Valid()) return false;
    if (::connect(connection.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) ==
        0) {
      return ::send(connection.Get(), kShowRequest.data(), kShowRequest.size(), MSG_NOSIGNAL) ==
             static_cast<ssize_t>(kShowRequest.size());
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    pollfd none{-1, 0, 0};
    ::poll(&none, 0, 20);  // a short pause between attempts, not an ordering of threads
  }
}

}  // namespace platform
