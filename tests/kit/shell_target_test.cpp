// What the shell may open on every system: links and existing folders, nothing that runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell_target.h"

namespace {

using kit::detail::ClassifyShellTarget;
using kit::detail::ShellTarget;

TEST(ShellTarget, OpensLinksAndExistingFoldersOnly) {
  // The folders that exist in this table's world.
  auto isFolder = [](std::u16string_view path) {
    return path == u"C:\\Games\\Downloads" || path == u"D:/Saves" || path == u"\\\\server\\share" ||
           path == u"/home/a/下载 文件" || path == u"//server/share" || path == u"." ||
           path == u"Games";
  };
  struct Case {
    const char16_t* target;
    ShellTarget expected;
  };
  const Case cases[] = {
      {u"https://store.example/help?id=7", ShellTarget::Link},
      {u"HTTP://store.example/", ShellTarget::Link},
      {u"C:\\Games\\Downloads", ShellTarget::Folder},
      {u"D:/Saves", ShellTarget::Folder},
      {u"/home/a/下载 文件", ShellTarget::Folder},
      // A missing folder, a file, a program or a relative path: never handed on.
      {u"C:\\Games\\Missing", ShellTarget::Refused},
      {u"C:\\Windows\\System32\\calc.exe", ShellTarget::Refused},
      {u"calc.exe", ShellTarget::Refused},
      {u"Games\\Downloads", ShellTarget::Refused},
      // Existing, but relative: each system's shell reads them against another folder.
      {u".", ShellTarget::Refused},
      {u"Games", ShellTarget::Refused},
      // Network paths reach other machines (and their programs).
      {u"\\\\server\\share", ShellTarget::Refused},
      {u"//server/share", ShellTarget::Refused},
      // Other schemes start handlers of their own.
      {u"file:///C:/Windows/System32/calc.exe", ShellTarget::Refused},
      {u"javascript:alert(1)", ShellTarget::Refused},
      {u"ms-settings:", ShellTarget::Refused},
      // A link that could end early inside a command line, or that has no host.
      {u"https://a.example/ x.exe", ShellTarget::Refused},
      {u"https://a.example/\"x", ShellTarget::Refused},
      {u"https://a.example/\nx", ShellTarget::Refused},
      {u"https://", ShellTarget::Refused},
      {u"https:///etc", ShellTarget::Refused},
      {u"", ShellTarget::Refused},
  };
  for (const Case& c : cases) {
    const std::u16string target = c.target;
    EXPECT_EQ(ClassifyShellTarget(target, isFolder), c.expected)
        << std::string(target.begin(), target.end());
  }
}

TEST(ShellTarget, ThisSystemsFileSystemTellsTheFolders) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / u8"tarnwick 壳目标";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "setup.exe") << "MZ";
  EXPECT_EQ(ClassifyShellTarget(folder.u16string()), ShellTarget::Folder);
  EXPECT_EQ(ClassifyShellTarget((folder / "setup.exe").u16string()), ShellTarget::Refused);
  EXPECT_EQ(ClassifyShellTarget((folder / "missing").u16string()), ShellTarget::Refused);
  // The current folder exists, but only its absolute path is handed on.
  EXPECT_EQ(ClassifyShellTarget(u"."), ShellTarget::Refused);
  EXPECT_EQ(ClassifyShellTarget(std::filesystem::current_path().u16string()), ShellTarget::Folder);
  std::filesystem::remove_all(folder);
}

}  // namespace
