#pragma once
// A file written at chosen offsets, for a transfer that receives several parts of one file at
// once: each part's bytes go straight to their place, with no shared file position between them.
// The file is created when missing and never truncated, so the parts an earlier run left stay.
// Paths as in platform/files.h; failures set errno.
//
// Linux: a descriptor with pwrite, fdatasync and sync_file_range. Windows: a handle with
// WriteFile at an OVERLAPPED offset and FlushFileBuffers (sharing reading, writing and deletion,
// like the partial file's lock, so the file can still be renamed while this is open).
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class PositionalFile {
 public:
  PositionalFile() = default;
  PositionalFile(const PositionalFile&) = delete;
  PositionalFile& operator=(const PositionalFile&) = delete;
  ~PositionalFile();

  // Opens for reading and writing; a held file is closed first. False with errno.
  bool Open(const std::string& path);
  bool IsOpen() const { return native_ != kNone; }
  void Close();

  // Writes all of [data, data + size) at offset; false with errno when any of it failed.
  bool WriteAt(std::int64_t offset, const void* data, std::size_t size);
  // The file's data reach the disk (reported to the file-call observer as SyncData).
  bool SyncData();
  // Starts writing [offset, offset + length) to the disk without waiting (length 0: up to the
  // end of the file); nothing on Windows (see StartWriteBack in platform/files.h). Errors are
  // ignored.
  void StartWriteBack(std::int64_t offset, std::int64_t length);

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t native_ = kNone;  // the descriptor, or the HANDLE's value
};

}  // namespace platform
