/*
 * Writes a file at caller-chosen offsets through one synchronous handle, kept as an integer. Open
 * drops any handle already held before taking a new one; writing and flushing then use it until
 * Close or the destructor gives it up. Failures return false with errno set, mostly translated
 * from the Windows error.
 */
#include <windows.h>

#include <cerrno>

#include "platform/file_calls.h"
#include "platform/positional_file.h"
#include "platform/windows/wide_path.h"

namespace platform {
namespace {

HANDLE AsHandle(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

}  // namespace

PositionalFile::~PositionalFile() { Close(); }

bool PositionalFile::Open(const std::string& path) {
  Close();
  const std::wstring wide = WidePath(path);
  if (wide.empty()) {
    errno = path.empty() ? ENOENT : EINVAL;
    return false;
  }
  // OPEN_ALWAYS keeps existing contents; CREATE_ALWAYS would wipe the parts already received.
  const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    return false;
  }
  native_ = reinterpret_cast<std::intptr_t>(handle);
  return true;
}

void PositionalFile::Close() {
  if (native_ != kNone) {
    CloseHandle(AsHandle(native_));
    // Makes a repeated Close harmless, such as the destructor's after an explicit one.
    native_ = kNone;
  }
}

bool PositionalFile::WriteAt(std::int64_t offset, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // One call writes at most a DWORD's worth; the offset travels in the OVERLAPPED block, which
    // a handle opened without FILE_FLAG_OVERLAPPED still honours (synchronously).
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    OVERLAPPED at{};
    // Offset 0x140000000 (5 GiB) splits into Offset 0x40000000 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD written = 0;
    if (!WriteFile(AsHandle(native_), bytes, chunk, &written, &at)) {
      SetErrnoFromLastError();
      return false;
    }
    // Without this exit, a successful call that wrote nothing would repeat forever.
    if (written == 0) {
      errno = EIO;
      return false;
    }
    // Advancing by written, not chunk, resumes a short write at its first missing byte.
    bytes += written;
    size -= written;
    offset += written;
  }
  return true;
}

bool PositionalFile::SyncData() {
  NoteFileCall(FileCall::SyncData, {});
  if (!FlushFileBuffers(AsHandle(native_))) {
    SetErrnoFromLastError();
    return false;
  }
  return true;
}

void PositionalFile::StartWriteBack(std::int64_t /*offset*/, std::int64_t /*length*/) {}

}  // namespace platform
