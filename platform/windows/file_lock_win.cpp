// Windows FileLock: a byte-range lock on one byte near the end of the 64-bit offset range. Data
// writes never reach it, so the holder (and nobody else) writes the file through other handles
// as before, while a second LockFileEx on that byte fails at once.
#include <windows.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/file_calls.h"
#include "platform/file_lock.h"
#include "platform/windows/wide_path.h"

namespace platform {
namespace {

constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockOffsetLow = 0xFFFFFFF0;

HANDLE AsHandle(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

}  // namespace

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
  const std::wstring name = WidePath(path);
  if (name.empty()) {
    errno = EINVAL;
    return Outcome::Failed;
  }
  // Every kind of sharing: the writer's own handles, readers, and the rename to the final name.
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    return Outcome::Failed;
  }
  // Only a file on a disk has one writer to protect; a device in its place (a test's /dev/full
  // under Wine) is opened without a hold, as is a file on a volume that has no byte-range locks.
  OVERLAPPED at{};
  at.Offset = kLockOffsetLow;
  at.OffsetHigh = kLockOffsetHigh;
  if (GetFileType(file) == FILE_TYPE_DISK &&
      !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
      CloseHandle(file);
      errno = EWOULDBLOCK;
      return Outcome::Busy;
    }
  }
  native_ = reinterpret_cast<std::intptr_t>(file);
  return Outcome::Held;
}

void FileLock::Release() {
  if (native_ != kNone) {
    // Closing the handle drops its locks.
    CloseHandle(AsHandle(native_));
    native_ = kNone;
  }
}

bool FileLock::SyncData() {
  if (native_ == kNone) {
    errno = EBADF;
    return false;
  }
  NoteFileCall(FileCall::SyncData, {});
  if (!FlushFileBuffers(AsHandle(native_))) {
    SetErrnoFromLastError();
    return false;
  }
  return true;
}

}  // namespace platform
