/*
 * Deletes a folder tree and tells whether all of it went. On Windows the path is first put into
 * its long form, then the tree is emptied from the inside out with Win32 calls; elsewhere
 * std::filesystem does the work. A folder that does not exist counts as removed either way.
 */
#include "tree_removal.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <string>
#endif

namespace downloadtest {

#ifdef _WIN32
namespace {

// The "\\?\" form has no length limit; it takes only whole paths with backslashes.
std::wstring Unlimited(const std::filesystem::path& path) {
  std::error_code error;
  std::wstring whole = std::filesystem::absolute(path, error).make_preferred().wstring();
  if (error) whole = path.wstring();
  // C:\tmp\a becomes \\?\C:\tmp\a. A path already starting with two backslashes is left as it is.
  return whole.rfind(L"\\\\", 0) == 0 ? whole : L"\\\\?\\" + whole;
}

bool RemoveUnder(const std::wstring& folder) {
  bool whole = true;
  WIN32_FIND_DATAW entry{};
  HANDLE found = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (found != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      // DeleteFileW refuses read-only files, so the attribute goes first.
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), entry.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // The call stands before "&& whole" so that an earlier failure does not skip it.
        whole = RemoveUnder(path) && whole;
      } else {
        whole = DeleteFileW(path.c_str()) && whole;
      }
    } while (FindNextFileW(found, &entry));
    FindClose(found);
  }
  return RemoveDirectoryW(folder.c_str()) && whole;
}

}  // namespace

bool RemoveTree(const std::filesystem::path& folder) {
  const std::wstring path = Unlimited(folder);
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  return RemoveUnder(path);
}
#else
bool RemoveTree(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  return !error;
}
#endif

}  // namespace downloadtest
