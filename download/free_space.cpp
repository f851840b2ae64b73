/*
 * Turns a volume's free bytes into label text, and handles a picked folder in two steps:
 * JudgeChosenFolder gives a verdict, which FolderRefusalText turns into a notice.
 */
#include "download/free_space.h"

#include <cstdio>

#include "platform/files.h"
#include "platform/os.h"

namespace download {

std::u16string FreeSpaceText(std::uint64_t availableBytes) {
  // The figure is a 32-bit int like the label always showed; the conversion is modular.
  const auto gibibytes = static_cast<std::int32_t>(availableBytes >> 30);
  // Wide enough for any 32-bit int, sign and NUL included.
  char digits[32];
  std::snprintf(digits, sizeof digits, "%d", gibibytes);
  std::u16string text = u"剩余: ";
  for (const char* p = digits; *p != '\0'; ++p) {
    text.push_back(static_cast<char16_t>(*p));
  }
  text += u" GB";
  return text;
}

FolderVerdict JudgeChosenFolder(const std::string& path) {
  if (path.empty()) {
    return FolderVerdict::Missing;
  }
  if (!platform::IsLocalAbsolutePath(path)) {
    return FolderVerdict::NotLocal;
  }
  if (!platform::IsDirectory(path)) {
    return FolderVerdict::Missing;
  }
  return FolderVerdict::Accepted;
}

std::u16string FolderRefusalText(FolderVerdict verdict) {
  switch (verdict) {
    case FolderVerdict::Missing:
      return u"您设置的文件夹不存在，请重新设置。";
    case FolderVerdict::NotLocal:
      return u"您设置的文件夹非本地磁盘，请重新设置。";
    case FolderVerdict::Accepted:
      break;
  }
  // Reached for Accepted; with no default case above, a compiler can warn about a new verdict that
  // has no text.
  return {};
}

}  // namespace download
