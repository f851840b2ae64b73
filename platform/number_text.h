#pragma once
// Figures shown to the user ("29.90", "1.23") written with a '.' whatever the locale says: the
// GUI library takes LC_NUMERIC from the environment, and printf would then write "29,90".
#include <charconv>
#include <string>

namespace platform {

// `value` in fixed notation with `decimals` digits after a '.', rounded as printf rounds.
inline std::string FixedDecimals(double value, int decimals) {
  char buffer[400];  // the longest double in fixed notation is 309 digits before the point
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc{}) {
    return "0";
  }
  return std::string(buffer, result.ptr);
}

}  // namespace platform
