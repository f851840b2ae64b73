#pragma once
// The local side of a transfer: where the file goes, what is already on disk, and which names
// and addresses a transfer accepts at all.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/file_names.h"

namespace download {

// True for an http:// or https:// address (scheme compared without regard to case). Other
// schemes (file:, ftp:, ...) would let a store entry read or write outside the download.
bool IsHttpUrl(std::string_view url);
// True for an https:// address (scheme compared without regard to case).
bool IsHttpsUrl(std::string_view url);

// The save folder as the transfer uses it: cut at the first NUL, one trailing separator removed
// (except for the root itself, which keeps it).
std::string NormaliseFolder(std::string folder);

// folder + separator + name; the name alone when the folder is empty.
std::string JoinFolderAndName(const std::string& folder, const std::string& name);

// Size of a regular file; nullopt when there is none at that path.
std::optional<std::int64_t> RegularFileSize(const std::string& path);

bool IsExistingDirectory(const std::string& path);

// Whether a new file can be made in folder right now: tried with a file of its own, made and
// removed at once. For telling, after a failed write, the folder's fault from one file's.
bool FolderTakesNewFiles(const std::string& folder);

// Removes a regular file (never a directory); true when nothing is left at the path.
bool RemoveRegularFile(const std::string& path);

// Creates every missing directory along the path ('/' and '\\' both separate). Errors are
// ignored: the transfer finds out when it opens its file.
void CreateDirectoryChain(const std::string& path);

}  // namespace download
