/*
 * Writes blocks of bytes at given offsets of one file through a descriptor the object owns. Open
 * must succeed before the writing and syncing calls; opening again closes the earlier descriptor
 * first, and the destructor closes the last. pwrite takes its offset as an argument, so no shared
 * file position has to be set between writes.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_calls.h"
#include "platform/positional_file.h"

namespace platform {

PositionalFile::~PositionalFile() { Close(); }

bool PositionalFile::Open(const std::string& path) {
  Close();
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    return false;
  }
  native_ = descriptor;
  return true;
}

void PositionalFile::Close() {
  if (native_ != kNone) {
    ::close(static_cast<int>(native_));
    native_ = kNone;
  }
}

// Succeeds only once all bytes are accepted: if 4 of 10 bytes go in at offset 100, the next turn
// writes 6 at 104.
bool PositionalFile::WriteAt(std::int64_t offset, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::pwrite(static_cast<int>(native_), bytes, size, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = EIO;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
  return true;
}

bool PositionalFile::SyncData() {
  NoteFileCall(FileCall::SyncData, {});
  return ::fdatasync(static_cast<int>(native_)) == 0;
}

// Only starts the writing; SyncData is what waits for the data. A length of 0 means through the
// end of the file.
void PositionalFile::StartWriteBack(std::int64_t offset, std::int64_t length) {
  NoteFileCall(FileCall::WriteBack, {});
  ::sync_file_range(static_cast<int>(native_), offset, length, SYNC_FILE_RANGE_WRITE);
}

}  // namespace platform
