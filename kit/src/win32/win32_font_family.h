#pragma once
// Which installed font family draws a face the layouts name. The skin names 微软雅黑 and 宋体,
// Windows' own Chinese faces, and a system without them (an older or non-Chinese Windows, where
// the East Asian fonts are an optional feature) would lay out with a family that has no glyphs:
// no text at all. UI thread only (the answers are kept for the process).
#include <string>

namespace kit::detail {

// `face` itself when the system's font collection has it; else the first family that has the
// skin's Chinese glyphs, by a list of the faces Windows ships (Microsoft YaHei UI, SimSun, …)
// and then the whole collection; else a Latin face the system has (Segoe UI, Tahoma); else
// `face` (DirectWrite's own fallback, if any, is left to decide).
std::wstring DrawableFamily(const std::wstring& face);

}  // namespace kit::detail
