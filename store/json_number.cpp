/*
 * Compares and narrows JSON numbers according to the type the parser stored, testing unsigned
 * first because is_number_integer also holds for unsigned values.
 */
#include "store/json_number.h"

#include <cmath>

namespace store {

int CompareNumber(const nlohmann::json& value, std::int64_t target) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // Cast to unsigned, a target of -1 would become the largest 64-bit value and compare above
    // everything.
    if (target < 0) return 1;
    const auto unsignedTarget = static_cast<std::uint64_t>(target);
    return number < unsignedTarget ? -1 : number > unsignedTarget ? 1 : 0;
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    return number < target ? -1 : number > target ? 1 : 0;
  }
  const double number = value.get<double>();
  const auto doubleTarget = static_cast<double>(target);
  return number < doubleTarget ? -1 : number > doubleTarget ? 1 : 0;
}

std::uint32_t LowBits32(const nlohmann::json& value) {
  if (value.is_number_unsigned()) return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return static_cast<std::uint32_t>(value.get<std::int64_t>());
  const double number = std::trunc(value.get<double>());
  // 2^63 bounds what a signed 64-bit integer holds.
  if (!std::isfinite(number) || number >= 9223372036854775808.0 || number < -9223372036854775808.0)
    return 0;
  // The signed step keeps negatives defined: -1.5 truncates to -1, wraps to 0xFFFFFFFF, and
  // ToInt32 reads -1 again.
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(number));
}

}  // namespace store
