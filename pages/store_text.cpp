#include "pages/store_text.h"

#include "platform/text.h"

namespace pages {

std::u16string ShownStoreText(std::string_view utf8) {
  // The byte where the character after the limit begins: UTF-8 continuation bytes (10xxxxxx)
  // never start a character. A character beyond the BMP is one character here and two UTF-16
  // units on the way out, so the limit never falls inside a surrogate pair.
  std::size_t characters = 0;
  std::size_t cut = utf8.size();
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 &&
        characters++ == kStoreTextCharacters) {
      cut = i;
      break;
    }
  }
  std::u16string shown = platform::FromUtf8(utf8.substr(0, cut));
  if (cut < utf8.size()) {
    shown += u"…";
  }
  return shown;
}

}  // namespace pages
