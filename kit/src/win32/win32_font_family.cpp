#include "win32_font_family.h"

#include <array>
#include <map>
#include <optional>

#include "com_ptr.h"
#include "win32_graphics.h"

namespace kit::detail {
namespace {

// The faces that hold the skin's Chinese text, in the order of preference: Windows' own UI
// faces first (from Windows 8 and Windows Vista on), then the older ones every Chinese Windows
// has, then the traditional and Japanese faces, whose ideographs cover the same characters.
constexpr std::array kChineseFaces = {L"Microsoft YaHei UI",
                                      L"Microsoft YaHei",
                                      L"微软雅黑",
                                      L"SimSun",
                                      L"宋体",
                                      L"NSimSun",
                                      L"SimHei",
                                      L"DengXian",
                                      L"Microsoft JhengHei UI",
                                      L"Microsoft JhengHei",
                                      L"PMingLiU",
                                      L"Yu Gothic UI",
                                      L"Meiryo UI",
                                      L"MS UI Gothic"};
// Faces that at least draw Latin text and figures (prices, sizes, speeds).
constexpr std::array kLatinFaces = {L"Segoe UI", L"Tahoma", L"Arial"};
// A few characters every page shows (中文 下载 and a letter): a family that has them has the
// skin's text.
constexpr std::array<UINT32, 5> kProbe = {0x4E2D, 0x6587, 0x4E0B, 0x8F7D, 'A'};

ComPtr<IDWriteFontCollection> SystemFonts() {
  ComPtr<IDWriteFontCollection> fonts;
  if (IDWriteFactory* factory = Gfx().dwrite.Get()) {
    factory->GetSystemFontCollection(fonts.Put(), FALSE);
  }
  return fonts;
}

std::optional<UINT32> FamilyIndex(IDWriteFontCollection* fonts, const wchar_t* name) {
  UINT32 index = 0;
  BOOL exists = FALSE;
  if (FAILED(fonts->FindFamilyName(name, &index, &exists)) || !exists) return std::nullopt;
  return index;
}

bool HasChineseGlyphs(IDWriteFontCollection* fonts, UINT32 index) {
  ComPtr<IDWriteFontFamily> family;
  ComPtr<IDWriteFont> font;
  if (FAILED(fonts->GetFontFamily(index, family.Put())) ||
      FAILED(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                          DWRITE_FONT_STYLE_NORMAL, font.Put()))) {
    return false;
  }
  for (const UINT32 character : kProbe) {
    BOOL exists = FALSE;
    if (FAILED(font->HasCharacter(character, &exists)) || !exists) return false;
  }
  return true;
}

// The family's name as FindFamilyName takes it: the English one where the font has one.
std::wstring FamilyName(IDWriteFontCollection* fonts, UINT32 index) {
  ComPtr<IDWriteFontFamily> family;
  ComPtr<IDWriteLocalizedStrings> names;
  if (FAILED(fonts->GetFontFamily(index, family.Put())) ||
      FAILED(family->GetFamilyNames(names.Put()))) {
    return {};
  }
  UINT32 which = 0;
  BOOL exists = FALSE;
  if (FAILED(names->FindLocaleName(L"en-us", &which, &exists)) || !exists) which = 0;
  UINT32 length = 0;
  if (FAILED(names->GetStringLength(which, &length))) return {};
  std::wstring name(length + 1, L'\0');
  if (FAILED(names->GetString(which, name.data(), length + 1))) return {};
  name.resize(length);
  return name;
}

std::wstring Resolve(const std::wstring& face) {
  const ComPtr<IDWriteFontCollection> fonts = SystemFonts();
  if (!fonts || FamilyIndex(fonts.Get(), face.c_str())) return face;
  for (const wchar_t* candidate : kChineseFaces) {
    const auto index = FamilyIndex(fonts.Get(), candidate);
    if (index && HasChineseGlyphs(fonts.Get(), *index)) return candidate;
  }
  // Any family with the glyphs (a Noto or WenQuanYi face a user installed, the fonts of another
  // language's East Asian feature).
  const UINT32 count = fonts->GetFontFamilyCount();
  for (UINT32 index = 0; index < count; ++index) {
    if (!HasChineseGlyphs(fonts.Get(), index)) continue;
    std::wstring name = FamilyName(fonts.Get(), index);
    if (!name.empty()) return name;
  }
  for (const wchar_t* candidate : kLatinFaces) {
    if (FamilyIndex(fonts.Get(), candidate)) return candidate;
  }
  return face;
}

}  // namespace

std::wstring DrawableFamily(const std::wstring& face) {
  // Asked for every layout: the collection is searched once per face.
  static std::map<std::wstring, std::wstring> resolved;
  const auto known = resolved.find(face);
  if (known != resolved.end()) return known->second;
  std::wstring family = Resolve(face);
  // Not kept while DirectWrite is not up yet: a later call finds the real answer.
  if (Gfx().dwrite) resolved.emplace(face, family);
  return family;
}

}  // namespace kit::detail
