// Linux implementations of platform/files.h: the POSIX calls on the narrow names as they are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/file_calls.h"
#include "platform/files.h"

namespace platform {

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

// rename swaps the name in one step, so a reader finds either the old file or the new one; both
// paths must be on one file system.
bool RenameReplacing(const std::string& from, const std::string& to) {
  NoteFileCall(FileCall::Rename, to);
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) {
  // unlink never removes a directory (EISDIR); a missing file is already removed.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// Makes one level only: a missing parent or an already existing path gives false.
bool MakeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

// Follows links, so the target is what gets stamped; when stat fails the result is a default
// stamp.
FileStamp StampOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return {};
  }
  // Seconds and nanoseconds become one count: 5 s and 20 ns give 5000000020.
  const std::int64_t modifiedNs =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::int64_t>(info.st_size), modifiedNs};
}

// Starts writing dirty pages of the range without waiting for them to reach the disk. Bytes still
// in the stdio buffer are not covered.
void StartWriteBack(std::FILE* file, std::int64_t offset, std::int64_t length) {
  if (file == nullptr || length <= 0) return;
  NoteFileCall(FileCall::WriteBack, {});
  ::sync_file_range(::fileno(file), offset, length, SYNC_FILE_RANGE_WRITE);
}

bool SyncFolder(const std::string& folder) {
  NoteFileCall(FileCall::SyncFolder, folder);
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool synced = ::fsync(fd) == 0;
  // close may change errno, so the result of fsync is kept for the caller.
  const int error = errno;
  ::close(fd);
  errno = error;
  return synced;
}

// The order matters: the bytes are synced under a temporary name before the rename, so a crash
// cannot leave the path naming half-written data. False from the last step, the folder sync, comes
// after the new content is already in place.
bool ReplaceFileDurably(const std::string& path, std::string_view bytes) {
  // mkstemp makes the file 0600: what it holds stays the user's own.
  std::string staging = path + ".XXXXXX";
  const int fd = ::mkostemp(staging.data(), O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  bool ok = true;
  // A short write continues from where it stopped, and an interrupted one is repeated.
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      ok = false;
    }
  }
  ok = ok && ::fsync(fd) == 0;
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && std::rename(staging.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(staging.c_str());
    errno = error;
    return false;
  }
  // The folder holding the name: "/a/b" gives "/a", "/a" gives "/", and "a" gives ".".
  const std::size_t slash = path.rfind('/');
  return SyncFolder(slash == std::string::npos ? std::string(".")
                                               : path.substr(0, slash == 0 ? 1 : slash));
}

bool IsLocalAbsolutePath(const std::string& path) { return !path.empty() && path.front() == '/'; }

}  // namespace platform
