// Windows implementations of the operating-system services in platform/os.h. Narrow paths are
// in the path encoding (UTF-8, kPathCodePage) and reach the wide system calls as UTF-16, so
// names outside the ANSI code page work.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/os.h"
#include "platform/text.h"
#include "platform/windows/wide_path.h"
#include "platform/windows/win32_handles.h"

namespace platform {
namespace {

// Attributes of an existing path; nothing when it does not exist.
std::optional<WIN32_FILE_ATTRIBUTE_DATA> Attributes(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const std::wstring name = WidePath(path);
  if (name.empty() || !GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  return data;
}

}  // namespace

std::string ModulePath() {
  // The path may be longer than MAX_PATH: grow until the whole path fits.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (n == 0) {
      return {};
    }
    if (n < size) {
      return ToNarrow(WideString(buffer.data(), buffer.data() + n), kPathCodePage);
    }
    if (buffer.size() >= 32768) {
      return {};
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::uint64_t> FreeBytes(const std::string& path) {
  ULARGE_INTEGER available{};
  const std::wstring name = WidePath(path);
  if (name.empty() || !GetDiskFreeSpaceExW(name.c_str(), &available, nullptr, nullptr)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(available.QuadPart);
}

std::optional<std::int64_t> FileSize(const std::string& path) {
  const auto data = Attributes(path);
  if (!data || (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  // Both halves: files over 4 GiB are common among downloads.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(data->nFileSizeHigh) << 32) |
                                   data->nFileSizeLow);
}

bool PathExists(const std::string& path) { return Attributes(path).has_value(); }

bool IsDirectory(const std::string& path) {
  const auto data = Attributes(path);
  return data && (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  struct LocalRelease {
    void operator()(LPWSTR* block) const { LocalFree(block); }
  };
  const std::unique_ptr<LPWSTR, LocalRelease> wide(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!wide || count != argc) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    arguments.push_back(ToUtf8(reinterpret_cast<const char16_t*>(wide.get()[i])));
  }
  return arguments;
}

bool LowerCurrentThreadPriority() {
  return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL) != 0;
}

std::optional<OsVersion> ReadOsVersion() {
  // GetVersionEx answers with the version the executable's manifest claims to know; ntdll's
  // RtlGetVersion tells the truth.
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (ntdll == nullptr) {
    return std::nullopt;
  }
  const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (rtlGetVersion == nullptr || rtlGetVersion(&info) != 0) {
    return std::nullopt;
  }
  return OsVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber & 0xFFFFu};
}

namespace {

// Unloads a library loaded for one call.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const wchar_t* path) : module_(LoadLibraryW(path)) {}
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  ~LoadedLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  HMODULE Get() const { return module_; }

 private:
  HMODULE module_;
};

// The edition's name as the system shows it ("Windows 11 Pro"), from the branding library that
// Windows has from 7 on; empty without it (Wine has none).
std::string BrandedProductName() {
  // From the system folder by its full path: never a winbrand.dll planted beside the program.
  wchar_t system[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  const std::wstring path = std::wstring(system, length) + L"\\winbrand.dll";
  const LoadedLibrary brand(path.c_str());
  if (brand.Get() == nullptr) return {};
  using BrandingFormatStringFunction = LPWSTR(WINAPI*)(LPCWSTR);
  const auto format = reinterpret_cast<BrandingFormatStringFunction>(
      reinterpret_cast<void*>(GetProcAddress(brand.Get(), "BrandingFormatString")));
  if (format == nullptr) return {};
  const LPWSTR text = format(L"%WINDOWS_LONG%");
  if (text == nullptr) return {};
  std::string name = ToNarrow(reinterpret_cast<const char16_t*>(text), CodePage::Utf8);
  GlobalFree(text);
  return name;
}

}  // namespace

std::string ReadOsProductName() {
  // The branding first: the registry's ProductName still says "Windows 10" on Windows 11.
  std::string name = BrandedProductName();
  if (!name.empty()) return name;
  const win32::RegistryKey key(HKEY_LOCAL_MACHINE,
                               "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
  return key.Text("ProductName").value_or(std::string());
}

std::string ReadMachineArchitecture() {
  // The names uname uses, so reports read the same from both systems.
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64:
      return "x86_64";
    case PROCESSOR_ARCHITECTURE_INTEL:
      return "i686";
    case PROCESSOR_ARCHITECTURE_ARM64:
      return "aarch64";
    case PROCESSOR_ARCHITECTURE_ARM:
      return "arm";
    default:
      return {};
  }
}

}  // namespace platform
