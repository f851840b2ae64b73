#pragma once
// printf-style figures for texts shown in controls ("%0.2f" prices and amounts).
#include <cstdio>
#include <string>

#include "platform/text.h"

namespace pages {

// `value` with two decimals, e.g. 29.9f -> "29.90".
inline std::u16string TwoDecimals(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%0.2f", value);
  return platform::FromUtf8(buffer);
}

}  // namespace pages
