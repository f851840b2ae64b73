#pragma once
// Member lookups with type tests on store documents. Nothing here throws: a member of the wrong
// type reads as absent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pages {

// The member `key` of `value` when `value` is an object holding it; null otherwise.
inline const nlohmann::json* Member(const nlohmann::json& value, std::string_view key) {
  if (!value.is_object()) {
    return nullptr;
  }
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

inline const std::string* StringMember(const nlohmann::json& value, std::string_view key) {
  const nlohmann::json* member = Member(value, key);
  return member != nullptr && member->is_string() ? member->get_ptr<const std::string*>() : nullptr;
}

inline const nlohmann::json* NumberMember(const nlohmann::json& value, std::string_view key) {
  const nlohmann::json* member = Member(value, key);
  return member != nullptr && member->is_number() ? member : nullptr;
}

// The product document's `data` object, or null.
inline const nlohmann::json* ProductData(const nlohmann::json& document) {
  const nlohmann::json* data = Member(document, "data");
  return data != nullptr && data->is_object() ? data : nullptr;
}

}  // namespace pages
