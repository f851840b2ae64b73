#pragma once
// Figures for texts shown in controls: prices and amounts with two decimals and a '.', whatever
// decimal separator the user's locale has.
#include <string>

#include "platform/number_text.h"
#include "platform/text.h"

namespace pages {

// `value` with two decimals, e.g. 29.9f -> "29.90".
inline std::u16string TwoDecimals(double value) {
  return platform::FromUtf8(platform::FixedDecimals(value, 2));
}

}  // namespace pages
