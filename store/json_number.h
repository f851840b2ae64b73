#pragma once
// Numeric reading of store JSON values. The store may send a number as a signed, an unsigned or a
// floating-point JSON number; comparisons are numeric across all three (200, 200u and 200.0 match).
#include <cstdint>
#include <nlohmann/json.hpp>

namespace store {

// -1, 0 or 1 as value is below, equal to or above target; value must be a number.
int CompareNumber(const nlohmann::json& value, std::int64_t target);

inline bool NumberEquals(const nlohmann::json& value, std::int64_t target) {
  return value.is_number() && CompareNumber(value, target) == 0;
}

// The low 32 bits of an integer; a floating-point number truncated toward zero to 64 bits first.
// A float that no 64-bit integer holds (NaN, infinity, out of range) gives 0x80000000'00000000's
// low bits, 0, as the processor's conversion does. value must be a number.
std::uint32_t LowBits32(const nlohmann::json& value);

inline std::int32_t ToInt32(const nlohmann::json& value) {
  return static_cast<std::int32_t>(LowBits32(value));
}

}  // namespace store
