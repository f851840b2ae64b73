// The Windows backend on the points where it differs from Linux: the ANSI code page is the
// system's, and file sizes beyond 4 GiB need both halves of the size.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/os.h"
#include "platform/text.h"

namespace {

// A scratch file in the temporary folder, deleted afterwards.
class ScratchFile {
 public:
  ScratchFile() {
    char folder[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    if (GetTempPathA(MAX_PATH, folder) != 0 && GetTempFileNameA(folder, "tw", 0, name) != 0) {
      path_ = name;
    }
  }
  ~ScratchFile() {
    if (!path_.empty()) DeleteFileA(path_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

TEST(WindowsText, AnsiIsTheActiveCodePage) {
  if (GetACP() != 1252) {
    GTEST_SKIP() << "the table is for code page 1252; this system uses " << GetACP();
  }
  // "é" is one byte in 1252; a character outside it becomes the default character.
  EXPECT_EQ(platform::Utf8ToAnsi("caf\xC3\xA9"), "caf\xE9");
  EXPECT_EQ(platform::AnsiToUtf8("caf\xE9"), "caf\xC3\xA9");
  EXPECT_EQ(platform::Utf8ToAnsi("\xE4\xB8\x8B"), "?");
  EXPECT_EQ(platform::ToWide("\x80", platform::CodePage::Ansi), u"\u20AC");
}

TEST(WindowsOs, FileSizeKeepsTheHighHalf) {
  const ScratchFile file;
  ASSERT_FALSE(file.Path().empty());
  {
    const HANDLE handle = CreateFileA(file.Path().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // 5 GiB + 3 bytes: a truncation to 32 bits would give 1 GiB + 3.
    LARGE_INTEGER end{};
    end.QuadPart = (5LL << 30) + 3;
    const bool extended =
        SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(handle) != 0;
    CloseHandle(handle);
    ASSERT_TRUE(extended) << "cannot extend a scratch file to 5 GiB";
  }
  EXPECT_EQ(platform::FileSize(file.Path()), std::optional<std::int64_t>((5LL << 30) + 3));
  EXPECT_TRUE(platform::PathExists(file.Path()));
  EXPECT_FALSE(platform::IsDirectory(file.Path()));
  // A folder has no file size.
  EXPECT_FALSE(platform::FileSize(platform::RemoveFileSpec(file.Path())).has_value());
}

TEST(WindowsOs, SystemDescriptionAnswers) {
  const auto version = platform::ReadOsVersion();
  ASSERT_TRUE(version.has_value());
  EXPECT_GE(version->major, 5u);
  EXPECT_EQ(platform::ReadMachineArchitecture(), "x86_64");
  EXPECT_FALSE(platform::ReadOsProductName().empty());
  EXPECT_TRUE(platform::IsDirectory("C:\\"));
}

}  // namespace
