#pragma once
// <Default name="Class" value="…"/> entries of a window's layout files.
#include <map>
#include <string>

namespace kit::detail {

struct LayoutDefaults {
  std::map<std::u16string, std::u16string> byClass;  // lower-case class name -> attribute list
};

}  // namespace kit::detail
