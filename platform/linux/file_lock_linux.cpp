// Linux FileLock: flock(2), which ties the hold to the open file description (a second open of
// the same file, even in this process, does not share it).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/file_calls.h"
#include "platform/file_lock.h"

namespace platform {

FileLock::FileLock(FileLock&& other) noexcept : native_(std::exchange(other.native_, kNone)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    native_ = std::exchange(other.native_, kNone);
  }
  return *this;
}

FileLock::~FileLock() { Release(); }

FileLock::Outcome FileLock::TryAcquire(const std::string& path, bool create) {
  Release();
  const int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    return Outcome::Failed;
  }
  // Only a regular file has one writer to protect; a device in its place (a test's /dev/full)
  // is shared by everything that links to it, and is opened without a hold.
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (regular && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return error == EWOULDBLOCK ? Outcome::Busy : Outcome::Failed;
  }
  native_ = fd;
  return Outcome::Held;
}

void FileLock::Release() {
  if (native_ != kNone) {
    ::close(static_cast<int>(native_));  // closing the description drops the flock
    native_ = kNone;
  }
}

bool FileLock::SyncData() {
  if (native_ == kNone) {
    errno = EBADF;
    return false;
  }
  NoteFileCall(FileCall::SyncData, {});
  return ::fdatasync(static_cast<int>(native_)) == 0;
}

}  // namespace platform
