// The user's download folder and folder checks on Windows, on the wide-character functions:
// narrow paths are in the path encoding (kPathCodePage), so a folder the ANSI code page cannot
// name still works.
// clang-format off
#include <windows.h>  // first: the shell's headers build on it
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <string>

#include "platform/text.h"
#include "platform/user_folders.h"

namespace platform {
namespace {

// Frees a string the shell allocated.
struct CoTaskString {
  PWSTR text = nullptr;
  CoTaskString() = default;
  CoTaskString(const CoTaskString&) = delete;
  CoTaskString& operator=(const CoTaskString&) = delete;
  ~CoTaskString() { CoTaskMemFree(text); }
};

std::wstring WidePath(const std::string& path) {
  const WideString wide = ToWide(path, kPathCodePage);
  return std::wstring(wide.begin(), wide.end());
}

}  // namespace

std::string UserDownloadFolder() {
  CoTaskString path;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_DEFAULT, nullptr, &path.text)) ||
      path.text == nullptr) {
    return {};
  }
  return ToNarrow(reinterpret_cast<const char16_t*>(path.text), kPathCodePage);
}

bool CanCreateFilesIn(const std::string& folder) {
  const std::wstring wide = WidePath(folder);
  if (wide.empty()) return false;
  wchar_t name[MAX_PATH];
  // Creates the file it names; access lists decide, as they do for the downloads themselves.
  if (GetTempFileNameW(wide.c_str(), L"twk", 0, name) == 0) return false;
  DeleteFileW(name);
  return true;
}

bool CreateFolders(const std::string& folder) {
  const std::wstring wide = WidePath(folder);
  if (wide.empty()) return false;
  const int result = SHCreateDirectoryExW(nullptr, wide.c_str(), nullptr);
  if (result != ERROR_SUCCESS && result != ERROR_ALREADY_EXISTS && result != ERROR_FILE_EXISTS) {
    return false;
  }
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace platform
