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
#include "platform/windows/win32_handles.h"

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

std::string UserSettingsFolder() {
  CoTaskString path;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &path.text)) ||
      path.text == nullptr) {
    return {};
  }
  std::string folder = ToNarrow(reinterpret_cast<const char16_t*>(path.text), kPathCodePage);
  if (folder.empty()) return {};
  return folder + (folder.back() == '\\' ? "" : "\\") + "Tarnwick";
}

bool CanCreateFilesIn(const std::string& folder) {
  std::wstring prefix = WidePath(folder);
  if (prefix.empty()) return false;
  if (prefix.back() != L'\\' && prefix.back() != L'/') prefix += L'\\';
  prefix += L".tarnwick-write-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount()) + L"-";
  // A file is really created, as the downloads will be: access lists, read-only drives and
  // write-protected media decide. Only a handle proves it: GetTempFileNameW answers with a
  // number even when its file could not be made (Wine's does on a read-only drive), and the
  // folder then looked writable until the first download failed. The file goes when its handle
  // closes, so nothing is left behind.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::wstring name = prefix + std::to_wstring(attempt) + L".tmp";
    const win32::UniqueHandle file(CreateFileW(
        name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (file.Valid()) return true;
    const DWORD error = GetLastError();
    // A name taken by another check running at the same time: try the next one.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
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
