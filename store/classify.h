#pragma once
// Pure classification of the three store replies into the outcomes the client acts on. Nothing
// here shows anything; the pages turn each outcome into boxes and page switches.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/request.h"

namespace store {

// ---- product reply (/game) ----

enum class ProductOutcome {
  Success,        // code 200 with a complete data object
  Refused,        // another numeric code with a string message: show it, then close
  FailedAttempt,  // anything else: try again (up to five attempts)
};

struct ProductResult {
  ProductOutcome outcome = ProductOutcome::FailedAttempt;
  // The parsed document whenever the body parsed, whatever the outcome: it replaces the
  // window's product document even when it then fails the tests.
  std::optional<nlohmann::json> document;
  std::string message;                  // Refused: the store's text (UTF-8)
  std::optional<std::uint32_t> verify;  // Success: data.verify when it is a number, as 32 bits
  bool hasHistory = false;              // Success: data.history is a non-empty array
  bool hasSlides = false;               // Success: data.slides has at least one element
};

ProductResult ClassifyProductReply(const Reply& reply);

// ---- order creation reply (/game/create) ----

enum class CreateOutcome {
  Created,            // code 200: order number and QR image URL
  Duplicate,          // code 500 with a string message: box captioned "重复订单"
  Refused,            // another code with a string message: box captioned "错误代码：<code>"
  ConnectionFailure,  // everything else: "无法连接服务器，请稍后重试！"
};

struct CreateResult {
  CreateOutcome outcome = CreateOutcome::ConnectionFailure;
  std::string orderSn;    // Created
  std::string qrUrl;      // Created
  std::string message;    // Duplicate, Refused (UTF-8)
  std::int32_t code = 0;  // Refused: the code as a 32-bit integer, fraction dropped
};

CreateResult ClassifyCreateReply(const Reply& reply);

// The QR image is accepted only when its body is longer than 128 bytes (and the status 200..206).
bool IsUsableQrImage(const Reply& reply);

// ---- order status reply (/game/status/<sn>) ----

enum class StatusOutcome {
  Unusable,    // failed the common validation; see UnusableReason
  Status,      // code 200 with a numeric data.status
  StoreError,  // code above 200 with a string message
  Ignored,     // code 200 without a numeric status, a code below 200, or above 200 without message
};

enum class UnusableReason {
  None,
  Transport,   // status outside 200..206 or a body of 10 bytes or fewer
  NotJson,     // the body does not parse
  WrongShape,  // not an object, code/data missing, code not a number or data not an object
};

struct FileEntry {
  std::int32_t index = 0;  // position in data.files; skipped entries keep their position
  std::string name;        // UTF-8 description
  std::string file;        // UTF-8 file name
  std::string url;
  // The SHA-256 the store names for the file, as 64 lowercase hex digits; empty when the entry
  // names none or its "sha256" is not 64 hex digits (a malformed digest is no digest).
  std::string sha256;
};

struct StatusResult {
  StatusOutcome outcome = StatusOutcome::Unusable;
  UnusableReason unusable = UnusableReason::None;
  std::int32_t status = 0;  // Status: data.status as a 32-bit integer (2.0 reads as 2)
  // Status: data.files when present and an array (else null); the download list is built from it.
  nlohmann::json files;
  std::string message;  // StoreError (UTF-8)
};

StatusResult ClassifyStatusReply(const Reply& reply);

// A digest member as the engine takes it: 64 hex digits in either case become lowercase; any
// other value gives "" (no digest).
std::string ReadSha256(const nlohmann::json& value);

inline constexpr std::int32_t kStatusScanned = 1;
inline constexpr std::int32_t kStatusPaid = 2;

// The usable entries of a data.files array: objects holding string name, file and url, and
// optionally sha256. Anything else is skipped without shifting the positions of the entries
// after it.
std::vector<FileEntry> ReadFileEntries(const nlohmann::json& files);
// The same, taking the array apart as it reads it (files is null afterwards): the strings are
// moved, not copied, and each element is freed once read.
std::vector<FileEntry> ReadFileEntries(nlohmann::json&& files);

}  // namespace store
