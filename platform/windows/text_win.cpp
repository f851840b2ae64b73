// Text conversions through the system's own code page functions. "ANSI" is the process's
// active code page (CP_ACP), as the narrow Windows calls use it; "wide" is UTF-16.
#include <windows.h>

#include <limits>
#include <string>

#include "platform/text.h"

namespace platform {
namespace {

UINT CodePageId(CodePage page) { return page == CodePage::Utf8 ? CP_UTF8 : CP_ACP; }

bool FitsInt(std::size_t size) {
  return size <= static_cast<std::size_t>(std::numeric_limits<int>::max());
}

}  // namespace

WideString ToWide(std::string_view text, CodePage page) {
  if (text.empty() || !FitsInt(text.size())) {
    return {};
  }
  // Invalid UTF-8 fails as a whole instead of turning into replacement characters, so a broken
  // value is noticed rather than shown garbled.
  const DWORD flags = page == CodePage::Utf8 ? MB_ERR_INVALID_CHARS : 0;
  const UINT codePage = CodePageId(page);
  const int inLength = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(codePage, flags, text.data(), inLength, nullptr, 0);
  if (length <= 0) {
    return {};
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(codePage, flags, text.data(), inLength, wide.data(), length) != length) {
    return {};
  }
  return WideString(wide.begin(), wide.end());
}

std::string ToNarrow(std::u16string_view text, CodePage page) {
  if (text.empty() || !FitsInt(text.size())) {
    return {};
  }
  const std::wstring wide(text.begin(), text.end());
  // UTF-8 can hold every valid character: an unpaired surrogate fails the conversion. The ANSI
  // code page writes its default character for what it cannot hold.
  const DWORD flags = page == CodePage::Utf8 ? WC_ERR_INVALID_CHARS : 0;
  const UINT codePage = CodePageId(page);
  const int inLength = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(codePage, flags, wide.data(), inLength, nullptr, 0, nullptr, nullptr);
  if (length <= 0) {
    return {};
  }
  std::string narrow(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(codePage, flags, wide.data(), inLength, narrow.data(), length, nullptr,
                          nullptr) != length) {
    return {};
  }
  return narrow;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  return ToNarrow(ToWide(utf8, CodePage::Utf8), CodePage::Ansi);
}

std::string AnsiToUtf8(std::string_view ansi) {
  return ToNarrow(ToWide(ansi, CodePage::Ansi), CodePage::Utf8);
}

}  // namespace platform
