#pragma once
// What the program keeps between runs about where downloads go, so that a second run continues
// the first one's files: the folder the user chose last, and for each order the folder its files
// were started in (an order opened again from the history resumes its partial files there).
// Kept in a small file of the user's settings folder, replaced whole and durably on each change
// and read with care: a missing, empty, damaged or oversized file means nothing remembered.
// Every function may be called from any thread; they are serialised.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace download {

// The orders remembered at most; the oldest go first.
inline constexpr std::size_t kRememberedOrders = 64;
// A settings file longer than this is not ours (or damaged) and is not read.
inline constexpr std::size_t kLongestFolderMemory = 64 * 1024;

struct FolderMemory {
  std::string lastFolder;  // empty: none chosen yet
  // order_sn and the folder its files were started in, oldest first.
  std::vector<std::pair<std::string, std::string>> orders;
  bool operator==(const FolderMemory&) const = default;
};

// The file's text, and the memory read back from one; nothing when the text is not such a file
// or is damaged.
std::string FormatFolderMemory(const FolderMemory& memory);
std::optional<FolderMemory> ParseFolderMemory(std::string_view text);

// The memory of this run is kept in `settingsFolder` (the file "save-folders" there, the folder
// created when first written); reads the file now. An empty folder keeps nothing beyond the run.
void UseFolderMemoryIn(const std::string& settingsFolder);
// A copy of what is remembered now.
FolderMemory RememberedFolders();
// The folder remembered for an order, if any.
std::optional<std::string> RememberedOrderFolder(const std::string& orderSn);
// Remember the folder a user chose, or the folder an order's files start in, and write the file.
// False when it could not be kept (a path with a line break or tab, an unwritable settings
// folder): the run goes on, and the next one starts in the default folder.
bool RememberChosenFolder(const std::string& folder);
bool RememberOrderFolder(const std::string& orderSn, const std::string& folder);

// The folder a run starts in: `remembered` while it is still a folder, else `fallback`; `gone` is
// set when a remembered folder could not be used, so the user can be told.
struct StartFolder {
  std::string folder;
  std::string gone;
};
StartFolder PickStartFolder(const std::string& remembered, const std::string& fallback);

}  // namespace download
