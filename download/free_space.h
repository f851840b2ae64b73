#pragma once
// The free-space figure of the save folder's volume and the check of a newly chosen folder.
#include <cstdint>
#include <string>

namespace download {

// "剩余: N GB" with N the whole gibibytes (truncated) as a 32-bit number; below 1 GiB is 0.
std::u16string FreeSpaceText(std::uint64_t availableBytes);

enum class FolderVerdict {
  Accepted,
  Missing,   // empty, or no directory at that path
  NotLocal,  // not an absolute path, e.g. a URI of a remote location
};

// Judges a folder the user picked. A relative path or URI is refused before anything is looked
// up, since its meaning would depend on the current directory.
FolderVerdict JudgeChosenFolder(const std::string& path);

// The notice shown for a refused folder (empty for Accepted); the caption is "提示".
std::u16string FolderRefusalText(FolderVerdict verdict);

}  // namespace download
