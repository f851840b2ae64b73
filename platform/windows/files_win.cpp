// Windows implementations of platform/files.h: the wide-character file functions on UTF-16
// names made from the UTF-8 paths, so names outside the ANSI code page work; Windows errors are
// mapped onto errno values.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/windows/wide_path.h"
#include "platform/windows/win32_handles.h"

namespace platform {

std::FILE* OpenFile(const std::string& path, const char* mode) {
  const std::wstring name = WidePath(path);
  if (name.empty()) {
    errno = path.empty() ? ENOENT : EINVAL;  // not valid text in the path encoding
    return nullptr;
  }
  std::wstring wideMode;
  for (const char* c = mode; *c != '\0'; ++c) {
    wideMode.push_back(static_cast<wchar_t>(*c));
  }
  if (wideMode.find(L'b') == std::wstring::npos) {
    wideMode.push_back(L'b');  // bytes as they are, as on Linux
  }
  return _wfopen(name.c_str(), wideMode.c_str());
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  const std::wstring source = WidePath(from);
  const std::wstring target = WidePath(to);
  if (source.empty() || target.empty()) {
    errno = EINVAL;
    return false;
  }
  NoteFileCall(FileCall::Rename, to);
  if (!MoveFileExW(source.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    SetErrnoFromLastError();
    return false;
  }
  return true;
}

bool ReplaceFileDurably(const std::string& path, std::string_view bytes) {
  const std::wstring target = WidePath(path);
  if (target.empty()) {
    errno = EINVAL;
    return false;
  }
  // A staging name of this process's own, so two writers never share one.
  const std::wstring staging = target + L"." + std::to_wstring(GetCurrentProcessId()) + L".new";
  bool written = false;
  {
    const win32::UniqueHandle file(CreateFileW(staging.c_str(), GENERIC_WRITE, 0, nullptr,
                                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
      SetErrnoFromLastError();
      return false;
    }
    written = true;
    for (std::size_t done = 0; written && done < bytes.size();) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
      DWORD wrote = 0;
      written = WriteFile(file.Get(), bytes.data() + done, chunk, &wrote, nullptr) && wrote > 0;
      done += wrote;
    }
    written = written && FlushFileBuffers(file.Get());
    if (!written) SetErrnoFromLastError();
  }
  if (written && !MoveFileExW(staging.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    SetErrnoFromLastError();
    written = false;
  }
  if (!written) {
    const int error = errno;
    DeleteFileW(staging.c_str());
    errno = error;
  }
  return written;
}

bool RemoveFile(const std::string& path) {
  const std::wstring name = WidePath(path);
  if (name.empty()) {
    errno = EINVAL;
    return false;
  }
  if (DeleteFileW(name.c_str())) {
    return true;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    return true;  // a missing file is already removed
  }
  SetErrnoFromLastError();  // a directory answers "access denied" and stays
  return false;
}

bool MakeDirectory(const std::string& path) {
  const std::wstring name = WidePath(path);
  if (name.empty()) {
    errno = EINVAL;
    return false;
  }
  if (!CreateDirectoryW(name.c_str(), nullptr)) {
    SetErrnoFromLastError();
    return false;
  }
  return true;
}

FileStamp StampOf(const std::string& path) {
  const std::wstring name = WidePath(path);
  if (name.empty()) {
    return {};
  }
  // Attributes only: no read access is asked for, and every kind of sharing is allowed, so the
  // query never disturbs a writer.
  const win32::UniqueHandle file(CreateFileW(
      name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.Valid() || !GetFileInformationByHandle(file.Get(), &info)) {
    return {};
  }
  const auto join = [](DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
  };
  // The write time counts 100-nanosecond intervals.
  const std::uint64_t written =
      join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
  return {info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
          static_cast<std::int64_t>(join(info.nFileSizeHigh, info.nFileSizeLow)),
          static_cast<std::int64_t>(written * 100)};
}

void StartWriteBack(std::FILE* /*file*/, std::int64_t /*offset*/, std::int64_t /*length*/) {
  // The cache manager writes a file behind on its own; FlushFileBuffers has no range form that
  // would start a part of it early without waiting.
}

bool SyncFolder(const std::string& /*folder*/) {
  // NTFS journals its folder entries, and the rename asked for write-through.
  return true;
}

bool IsLocalAbsolutePath(const std::string& path) {
  if (path.size() < 3) {
    return false;
  }
  const char drive = path[0];
  const bool letter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
  return letter && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

}  // namespace platform
