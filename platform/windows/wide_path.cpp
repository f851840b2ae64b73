/*
 * Converts path strings to UTF-16 for the wide Windows file calls and maps the thread's last
 * Windows error to errno. Short, relative and already prefixed paths pass through as converted;
 * only long absolute ones go through the prefixing step, which falls back to its input when the
 * system cannot resolve it.
 */
#include "platform/windows/wide_path.h"

#include <windows.h>

#include <cerrno>
#include <vector>

#include "platform/text.h"

namespace platform {
namespace {

// ERROR_DISK_QUOTA_EXCEEDED of winerror.h, which MinGW's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;
// CreateDirectoryW's limit: MAX_PATH less room for an 8.3 name.
constexpr std::size_t kClassicLimit = MAX_PATH - 12;

bool IsDriveAbsolute(const std::wstring& path) {
  return path.size() >= 3 &&
         ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
         path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
}

bool IsUnc(const std::wstring& path) {
  return path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') &&
         (path[1] == L'\\' || path[1] == L'/');
}

// "\\?\" turns off the path parsing that would otherwise resolve "/", "." and "..", so the path
// is made whole (separators, dots) before the prefix goes on.
std::wstring WithLongPathPrefix(const std::wstring& path) {
  // With no buffer the returned size counts the terminating zero; the second call's result leaves
  // it out, so success means written < needed.
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) {
    return path;
  }
  std::vector<wchar_t> full(needed);
  const DWORD written = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) {
    return path;
  }
  const std::wstring whole(full.data(), written);
  // A path spelled "//?/C:/x" passes the caller's backslash-only test and may gain its prefix
  // here, so a second one must not be added.
  if (whole.rfind(L"\\\\?\\", 0) == 0) {
    return whole;
  }
  // The two leading separators are replaced: "\\server\share\a" becomes "\\?\UNC\server\share\a".
  if (IsUnc(whole)) {
    return L"\\\\?\\UNC\\" + whole.substr(2);
  }
  return L"\\\\?\\" + whole;
}

}  // namespace

std::wstring WidePath(const std::string& path) {
  const WideString converted = ToWide(path, kPathCodePage);
  std::wstring wide(converted.begin(), converted.end());
  // MAX_PATH is 260, so 247 characters stay as they are and 248 get the prefix.
  if (wide.size() >= kClassicLimit && (IsDriveAbsolute(wide) || IsUnc(wide)) &&
      wide.rfind(L"\\\\?\\", 0) != 0) {
    return WithLongPathPrefix(wide);
  }
  return wide;
}

void SetErrnoFromLastError() {
  // Call this straight after the failed function, since another Windows call in between may
  // overwrite the error.
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      errno = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      errno = EACCES;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
      errno = ENOSPC;
      break;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      errno = EEXIST;
      break;
    case ERROR_FILENAME_EXCED_RANGE:
      errno = ENAMETOOLONG;
      break;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      errno = EINVAL;
      break;
    default:
      errno = EIO;
      break;
  }
}

}  // namespace platform
