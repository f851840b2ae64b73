#pragma once
// Files and folders by path, for the transfer engine. Paths are narrow text in the path
// encoding (kPathCodePage in platform/text.h): on Linux the system's own narrow names; on Windows
// UTF-8, which these functions turn into UTF-16 for the wide file functions, so that a name the
// ANSI code page cannot hold still reaches the disk intact. Failures set errno (Windows errors
// are mapped onto the errno values the engine tells apart).
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// std::fopen with the same modes ("wb", "ab", "rb", ...; always binary on Windows).
std::FILE* OpenFile(const std::string& path, const char* mode);

// Moves a file to a new name in one step, replacing a file that already has that name
// (rename(2); MoveFileExW with MOVEFILE_REPLACE_EXISTING on Windows, where rename refuses).
bool RenameReplacing(const std::string& from, const std::string& to);

// Makes a folder's entries (a rename into it) durable: fsync of the folder on Linux; nothing to do
// on Windows, whose file system journals them (renames there are made write-through). False with
// errno on failure.
bool SyncFolder(const std::string& folder);

// Asks the system to start writing [offset, offset + length) of an open file to the disk now,
// without waiting for it (sync_file_range with SYNC_FILE_RANGE_WRITE on Linux). The final data
// sync then waits for the tail alone instead of the whole file. Errors are ignored: the final
// sync still decides. Nothing on Windows, where the cache manager writes behind on its own and
// has no call to start a range.
void StartWriteBack(std::FILE* file, std::int64_t offset, std::int64_t length);

// Replaces the file at `path` with `bytes` so that a crash or a power cut leaves the old file or
// the new one, never a part of either: written under a name of its own beside it, its data
// synced, renamed over the file, and the folder synced after (Linux). The folder must exist.
// False with errno on failure; the file is then as it was.
bool ReplaceFileDurably(const std::string& path, std::string_view bytes);

// Removes a file, never a directory. True when nothing is left at the path (it was removed or
// was not there).
bool RemoveFile(const std::string& path);

// Creates one directory (mode 0777 less the umask on Linux).
bool MakeDirectory(const std::string& path);

// Which version of a file is at a path: two equal stamps mean the same file, unchanged. A file
// written anew under the same name (another file index, size or write time) has another stamp.
// All fields stay at their defaults when there is no file.
struct FileStamp {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  std::int64_t size = -1;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);

// True for an absolute path on a local volume: "/..." on Linux; a drive letter, a colon and a
// backslash ("D:\...") on Windows.
bool IsLocalAbsolutePath(const std::string& path);

}  // namespace platform
