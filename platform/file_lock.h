#pragma once
// One writer per file across processes: an exclusive, advisory hold on a file for as long as a
// transfer writes it, so that a second copy of the program that meets the file leaves it alone.
// The hold is on its own handle, so the writer may open, write and close the file through other
// handles meanwhile; it ends when the object goes (or a process dies: the system drops it then).
//
// Linux: flock(2) on a descriptor of the file. Windows: LockFileEx on one byte far past any end
// of file (a byte-range lock there blocks other lockers, never the writes of the file's data),
// on a handle that shares reading, writing and deletion, so the holder may still rename the file.
#include <cstdint>
#include <string>

namespace platform {

class FileLock {
 public:
  enum class Outcome {
    Held,    // this object holds the file
    Busy,    // another holder (usually another process) has it
    Failed,  // the file could not be opened (errno tells why; ENOENT when create was false)
  };

  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  ~FileLock();

  // Takes the hold without waiting. create: an absent file is created empty (an existing one is
  // never truncated, so a busy file's bytes stay as its holder wrote them). A held lock is
  // released first.
  Outcome TryAcquire(const std::string& path, bool create);
  bool Held() const { return native_ != kNone; }
  void Release();

  // The file's data (and the metadata needed to read them back) reach the disk: fdatasync on
  // Linux, FlushFileBuffers on Windows. Needs a held lock. False with errno on failure.
  bool SyncData();

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t native_ = kNone;  // the descriptor, or the HANDLE's value
};

}  // namespace platform
