// One running copy per user: the first start holds the claim and hears a later start's request to
// show itself; the leftovers of a copy that crashed stop nobody; a stranger's words on the socket
// do nothing; and without a private folder to claim in, every start runs.
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

const platform::SingleInstance::Names kNames{"tarnwick-test", u"", u""};

// A folder only this user may enter, as the runtime folder is.
struct PrivateFolder {
  PrivateFolder() {
    path = fs::temp_directory_path() /
           ("tarnwick-claim-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
    fs::remove_all(path);
    fs::create_directory(path);
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
  }
  ~PrivateFolder() { fs::remove_all(path); }
  std::string Str() const { return path.string(); }
  fs::path path;
  static inline int count = 0;
};

// Counts the requests to show the window, waited for with a deadline.
struct ShowRequests {
  void Add() {
    std::lock_guard lock(mutex);
    ++count;
    changed.notify_all();
  }
  bool WaitFor(int wanted) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, seconds(10), [&] { return count >= wanted; });
  }
  int Count() {
    std::lock_guard lock(mutex);
    return count;
  }
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
};

// Connects to the claim's socket and says `words`, as any program of this user could.
void Say(const std::string& socketPath, const std::string& words) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0)
      << std::strerror(errno);
  ASSERT_EQ(::send(fd, words.data(), words.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(words.size()));
  ::close(fd);
}

TEST(SingleInstance, ALaterStartAsksTheFirstToShowItselfAndEnds) {
  PrivateFolder folder;
  ShowRequests shown;
  platform::SingleInstance first(kNames, folder.Str());
  ASSERT_TRUE(first.IsFirst());
  first.Listen([&] { shown.Add(); });
  EXPECT_EQ(fs::status(folder.path / "tarnwick-test.sock").type(), fs::file_type::socket);

  for (int start = 1; start <= 3; ++start) {
    platform::SingleInstance later(kNames, folder.Str());
    EXPECT_FALSE(later.IsFirst());
    EXPECT_TRUE(later.AskFirstToShow(seconds(5)));
    ASSERT_TRUE(shown.WaitFor(start)) << "start " << start << " was not heard";
  }

  // What else a connection says is dropped: a word too many, another word, a flood. The next
  // real request is heard as the only one more.
  const std::string socketPath = (folder.path / "tarnwick-test.sock").string();
  for (const std::string& words :
       {std::string("show\nshow\n"), std::string("quit\n"), std::string("open /etc/passwd\n"),
        std::string(4096, 'x'), std::string("sho")}) {
    Say(socketPath, words);
  }
  platform::SingleInstance later(kNames, folder.Str());
  ASSERT_TRUE(later.AskFirstToShow(seconds(5)));
  ASSERT_TRUE(shown.WaitFor(4));
  EXPECT_EQ(shown.Count(), 4);
}

TEST(SingleInstance, ACrashedCopysLeftoversStopNobody) {
  PrivateFolder folder;
  // What a copy killed mid-run leaves: the lock file (its hold went with the process) and a
  // socket nobody listens on.
  std::ofstream(folder.path / "tarnwick-test.lock").put('\0');
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (folder.path / "tarnwick-test.sock").string();
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
  }
  ShowRequests shown;
  platform::SingleInstance next(kNames, folder.Str());
  ASSERT_TRUE(next.IsFirst()) << "a stale claim blocked a start";
  next.Listen([&] { shown.Add(); });
  platform::SingleInstance later(kNames, folder.Str());
  EXPECT_FALSE(later.IsFirst());
  EXPECT_TRUE(later.AskFirstToShow(seconds(5)));
  EXPECT_TRUE(shown.WaitFor(1));
}

TEST(SingleInstance, WithoutAPrivateFolderEveryStartRuns) {
  PrivateFolder folder;
  fs::permissions(folder.path,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::replace);
  platform::SingleInstance first(kNames, folder.Str());
  platform::SingleInstance second(kNames, folder.Str());
  EXPECT_TRUE(first.IsFirst());
  EXPECT_TRUE(second.IsFirst());
  EXPECT_FALSE(fs::exists(folder.path / "tarnwick-test.sock")) << "a socket others may reach";

  // A runtime folder others may enter is not used; the claim moves to a private one of its own.
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedValue = saved ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", folder.Str().c_str(), 1);
  const std::string chosen = platform::SingleInstance::RuntimeFolderFor("tarnwick-test");
  if (saved) {
    ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
  EXPECT_NE(chosen, folder.Str());
  ASSERT_FALSE(chosen.empty());
  struct stat info {};
  ASSERT_EQ(::lstat(chosen.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 077, 0u);
  EXPECT_EQ(info.st_uid, ::getuid());
}

}  // namespace
