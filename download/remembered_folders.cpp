/*
 * Keeps one process-wide memory of save folders behind a mutex and mirrors it to a tab-separated
 * text file. UseFolderMemoryIn sets the path and loads the file, so it comes before the Remember
 * calls; until then they change the memory but return false. Those calls update the memory first,
 * then write the whole text while still holding the mutex, so the order of writes matches the
 * order of changes. Parsing is all or nothing: one bad line discards the file.
 */
#include "download/remembered_folders.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

#include "download/free_space.h"
#include "platform/files.h"
#include "platform/user_folders.h"

namespace download {
namespace {

// The first line must equal this exactly, so a file with another number at its end, or with CRLF
// line endings, is read as nothing remembered.
constexpr std::string_view kHeader = "tarnwick save folders 1";
constexpr std::string_view kFileName = "save-folders";

struct Memory {
  std::mutex mutex;
  std::string file;  // empty: nothing is written
  FolderMemory value;
};

// Built on the first call, which C++ makes thread-safe; every access to its fields then has to
// hold the mutex.
Memory& TheMemory() {
  static Memory memory;
  return memory;
}

// A value the file's lines can hold as it is.
bool Storable(std::string_view value) {
  // The explicit length 4 keeps the NUL in the set; without it the view would end before that
  // character.
  return !value.empty() &&
         value.find_first_of(std::string_view("\t\n\r\0", 4)) == std::string::npos;
}

// Gives one piece more than there are separators, empty ones included: "a\t\tb" gives "a", "",
// "b", and an empty line gives one empty piece. The result thus has a first element in every case.
// The pieces point into the caller's text.
std::vector<std::string_view> Split(std::string_view line, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t next = line.find(separator, at);
    parts.push_back(
        line.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) return parts;
    at = next + 1;
  }
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::optional<std::string> ReadSmallFile(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(platform::OpenFile(path, "rb"));
  if (!file) return std::nullopt;
  // One byte of room beyond the limit tells a file of exactly 65,536 bytes, which is accepted,
  // from a longer one, without asking for its size.
  std::string text(kLongestFolderMemory + 1, '\0');
  const std::size_t read = std::fread(text.data(), 1, text.size(), file.get());
  if (read > kLongestFolderMemory || std::ferror(file.get())) return std::nullopt;
  text.resize(read);
  return text;
}

// Writes the memory as it is now; the caller holds the mutex.
bool WriteLocked(Memory& memory) {
  if (memory.file.empty()) return false;
  const std::size_t slash = memory.file.find_last_of("/\\");
  if (slash != std::string::npos && !platform::CreateFolders(memory.file.substr(0, slash))) {
    return false;
  }
  return platform::ReplaceFileDurably(memory.file, FormatFolderMemory(memory.value));
}

}  // namespace

// Entries that would break the line format are left out, since a single malformed line would make
// ParseFolderMemory refuse the whole file.
std::string FormatFolderMemory(const FolderMemory& memory) {
  std::string text(kHeader);
  text += '\n';
  if (Storable(memory.lastFolder)) text += "folder\t" + memory.lastFolder + "\n";
  for (const auto& [orderSn, folder] : memory.orders) {
    if (Storable(orderSn) && Storable(folder)) text += "order\t" + orderSn + "\t" + folder + "\n";
  }
  return text;
}

std::optional<FolderMemory> ParseFolderMemory(std::string_view text) {
  if (text.size() > kLongestFolderMemory) return std::nullopt;
  std::vector<std::string_view> lines = Split(text, '\n');
  // The writer ends every line, so the last piece is empty; a file cut short is not.
  if (lines.size() < 2 || !lines.back().empty() || lines.front() != kHeader) return std::nullopt;
  lines.pop_back();
  FolderMemory memory;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string_view> fields = Split(lines[i], '\t');
    // Skips the keyword in fields[0]; an empty value or a stray carriage return makes the line,
    // and so the file, invalid.
    const bool filled = std::all_of(fields.begin() + 1, fields.end(), Storable);
    if (fields[0] == "folder" && fields.size() == 2 && filled) {
      memory.lastFolder = std::string(fields[1]);
    } else if (fields[0] == "order" && fields.size() == 3 && filled) {
      memory.orders.emplace_back(fields[1], fields[2]);
    } else {
      return std::nullopt;
    }
  }
  // Orders are stored oldest first, so the surplus is cut from the front: of 70 entries the first
  // 6 go.
  if (memory.orders.size() > kRememberedOrders) {
    memory.orders.erase(memory.orders.begin(), memory.orders.end() - kRememberedOrders);
  }
  return memory;
}

void UseFolderMemoryIn(const std::string& settingsFolder) {
  Memory& memory = TheMemory();
  std::lock_guard lock(memory.mutex);
  // Cleared before anything is read, so a folder without a usable file does not inherit the
  // previous folder's memory.
  memory.value = {};
  memory.file.clear();
  if (settingsFolder.empty()) return;
  // A backslash anywhere in the path selects the backslash, else a slash is used; it is added only
  // when the path does not already end in it.
  const char separator = settingsFolder.find('\\') != std::string::npos ? '\\' : '/';
  memory.file = settingsFolder +
                (settingsFolder.back() == separator ? "" : std::string(1, separator)) +
                std::string(kFileName);
  if (std::optional<std::string> text = ReadSmallFile(memory.file)) {
    if (std::optional<FolderMemory> read = ParseFolderMemory(*text)) memory.value = *read;
  }
}

FolderMemory RememberedFolders() {
  Memory& memory = TheMemory();
  std::lock_guard lock(memory.mutex);
  return memory.value;
}

std::optional<std::string> RememberedOrderFolder(const std::string& orderSn) {
  Memory& memory = TheMemory();
  std::lock_guard lock(memory.mutex);
  for (const auto& [sn, folder] : memory.value.orders) {
    if (sn == orderSn) return folder;
  }
  return std::nullopt;
}

bool RememberChosenFolder(const std::string& folder) {
  // Half of the limit, 32,768 bytes, leaves the other half for the header and the orders.
  if (!Storable(folder) || folder.size() > kLongestFolderMemory / 2) return false;
  Memory& memory = TheMemory();
  std::lock_guard lock(memory.mutex);
  // Set before the write, so the choice holds for this run even when false is returned.
  memory.value.lastFolder = folder;
  return WriteLocked(memory);
}

bool RememberOrderFolder(const std::string& orderSn, const std::string& folder) {
  if (!Storable(orderSn) || !Storable(folder) ||
      orderSn.size() + folder.size() > kLongestFolderMemory / 4) {
    return false;
  }
  Memory& memory = TheMemory();
  std::lock_guard lock(memory.mutex);
  auto& orders = memory.value.orders;
  // An order remembered again moves to the newest end instead of appearing twice, which also makes
  // it the last to be dropped.
  std::erase_if(orders, [&](const auto& entry) { return entry.first == orderSn; });
  orders.emplace_back(orderSn, folder);
  if (orders.size() > kRememberedOrders) {
    orders.erase(orders.begin(), orders.end() - kRememberedOrders);
  }
  // Long paths could make the file longer than a reader takes: the oldest orders go instead.
  while (orders.size() > 1 && FormatFolderMemory(memory.value).size() > kLongestFolderMemory) {
    // The entry just added is at the back and the loop stops at one order, so it is never the one
    // removed.
    orders.erase(orders.begin());
  }
  return WriteLocked(memory);
}

// An empty `remembered` means no choice was made, so `gone` stays empty and there is nothing to
// tell the user.
StartFolder PickStartFolder(const std::string& remembered, const std::string& fallback) {
  if (remembered.empty()) return {fallback, {}};
  if (JudgeChosenFolder(remembered) == FolderVerdict::Accepted) return {remembered, {}};
  return {fallback, remembered};
}

}  // namespace download
