/*
 * Turns the store's raw replies into typed results for the product, create-order and order-status
 * requests, judges QR image replies and reads file lists. The JSON classifiers share one path:
 * reject an unusable status or body, parse without exceptions, check the shape, and only then read
 * values. That order matters, because reading a missing key of a const object is undefined and
 * converting a wrong type throws. An early return leaves the remaining fields at their defaults.
 * The status classifier hands on the raw files array, the form that ReadFileEntries takes.
 */
#include "store/classify.h"

#include <utility>

#include "store/json_depth.h"
#include "store/json_number.h"
#include "store/user_agent.h"

namespace store {
namespace {

// Parses without exceptions: a body that is not JSON is a result, never an error that escapes.
// A body nested deeper than any reply of the store is refused unparsed, as one that is not JSON.
std::optional<nlohmann::json> Parse(const std::string& body) {
  // Runs on the raw text before parsing, so no document tree is ever built for a body nested too
  // deeply.
  if (!NestingWithin(body)) return std::nullopt;
  auto document = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, the parser reports invalid JSON as a discarded value, which must not be
  // used as a document.
  if (document.is_discarded()) return std::nullopt;
  return document;
}

// Guards the lookups by key: on a const document, operator[] with an absent key is undefined
// behaviour.
bool Has(const nlohmann::json& object, const char* key) {
  return object.is_object() && object.contains(key);
}

bool HasStringMessage(const nlohmann::json& document) {
  return Has(document, "message") && document["message"].is_string();
}

// Only presence and type count here: empty slides, items or options still make a complete product.
bool IsCompleteProduct(const nlohmann::json& data) {
  return Has(data, "title") && Has(data, "slides") && Has(data, "items") && Has(data, "options") &&
         data["title"].is_string() && data["slides"].is_array() && data["items"].is_array() &&
         data["options"].is_object();
}

}  // namespace

ProductResult ClassifyProductReply(const Reply& reply) {
  ProductResult result;
  if (!IsUsableReply(reply.status, reply.body)) return result;
  result.document = Parse(reply.body);
  if (!result.document) return result;
  // Refers into result.document, so that member must not be reset or moved while this is in use.
  const nlohmann::json& document = *result.document;

  const bool delivered = document.is_object() && document.contains("code") &&
                         document.contains("data") && document["code"].is_number() &&
                         NumberEquals(document["code"], 200) && document["data"].is_object();
  if (delivered) {
    const nlohmann::json& data = document["data"];
    // An incomplete product keeps the default outcome, but the parsed document stays in the
    // result.
    if (!IsCompleteProduct(data)) return result;
    result.outcome = ProductOutcome::Success;
    result.hasSlides = !data["slides"].empty();
    if (data.contains("verify") && data["verify"].is_number())
      result.verify = LowBits32(data["verify"]);
    // A missing, wrongly typed or empty history all count as having none.
    result.hasHistory =
        data.contains("history") && data["history"].is_array() && !data["history"].empty();
    return result;
  }

  // Code 200 without a data object gets as far as this and fails the code test, so it is neither
  // delivered nor refused.
  const bool refused = document.is_object() && document.contains("code") &&
                       document.contains("message") && document["code"].is_number() &&
                       !NumberEquals(document["code"], 200) && document["message"].is_string();
  if (refused) {
    result.outcome = ProductOutcome::Refused;
    result.message = document["message"].get<std::string>();
  }
  return result;
}

CreateResult ClassifyCreateReply(const Reply& reply) {
  CreateResult result;
  if (!IsUsableReply(reply.status, reply.body)) return result;
  const auto parsed = Parse(reply.body);
  if (!parsed) return result;
  const nlohmann::json& document = *parsed;
  // Here data has to be present even in a refusal, though its type matters only for code 200. A
  // product refusal needs only code and message.
  if (!document.is_object() || !document.contains("code") || !document.contains("data") ||
      !document["code"].is_number()) {
    return result;
  }
  const nlohmann::json& code = document["code"];
  if (NumberEquals(code, 200)) {
    const nlohmann::json& data = document["data"];
    // Only a number of more than 10 characters names an order; a shorter one is never polled.
    if (!data.is_object() || !data.contains("order_sn") || !data["order_sn"].is_string() ||
        data["order_sn"].get_ref<const std::string&>().size() <= 10 || !data.contains("qrurl") ||
        !data["qrurl"].is_string()) {
      return result;
    }
    result.outcome = CreateOutcome::Created;
    result.orderSn = data["order_sn"].get<std::string>();
    result.qrUrl = data["qrurl"].get<std::string>();
    return result;
  }
  // Without a text message even a code of 500 or another refusal keeps the default outcome.
  if (!HasStringMessage(document)) return result;
  result.message = document["message"].get<std::string>();
  if (NumberEquals(code, 500)) {
    result.outcome = CreateOutcome::Duplicate;
  } else {
    result.outcome = CreateOutcome::Refused;
    result.code = ToInt32(code);
  }
  return result;
}

// Looks only at status and size, not at the picture: 128 bytes are too few, 129 are enough.
bool IsUsableQrImage(const Reply& reply) {
  return reply.status >= 200 && reply.status <= 206 && reply.body.size() > 128;
}

StatusResult ClassifyStatusReply(const Reply& reply) {
  StatusResult result;
  if (!IsUsableReply(reply.status, reply.body)) {
    result.unusable = UnusableReason::Transport;
    return result;
  }
  auto parsed = Parse(reply.body);
  if (!parsed) {
    result.unusable = UnusableReason::NotJson;
    return result;
  }
  // Not const: the files are moved out of the document, not copied (a list of a hundred
  // thousand files is some tens of megabytes as a parsed document).
  nlohmann::json& document = *parsed;
  if (!document.is_object() || !document.contains("code") || !document.contains("data") ||
      !document["code"].is_number() || !document["data"].is_object()) {
    result.unusable = UnusableReason::WrongShape;
    return result;
  }
  const nlohmann::json& code = document["code"];
  nlohmann::json& data = document["data"];
  // From here on the reply has the right shape, so an early return means Ignored and no longer an
  // unusable reply.
  result.outcome = StatusOutcome::Ignored;
  if (NumberEquals(code, 200)) {
    if (!data.contains("status") || !data["status"].is_number()) return result;
    result.outcome = StatusOutcome::Status;
    result.status = ToInt32(data["status"]);
    // The move leaves data without its files, which is fine because the document is local and not
    // read again. A missing or non-array list leaves result.files at its default.
    if (data.contains("files") && data["files"].is_array()) result.files = std::move(data["files"]);
    return result;
  }
  // Codes below 200, and higher ones without a text message, stay Ignored.
  if (CompareNumber(code, 200) > 0 && HasStringMessage(document)) {
    result.outcome = StatusOutcome::StoreError;
    result.message = document["message"].get<std::string>();
  }
  return result;
}

// Returns the digest in lower case, or an empty string unless the value is a string of exactly 64
// hex digits.
std::string ReadSha256(const nlohmann::json& value) {
  constexpr std::size_t kHexDigits = 64;
  if (!value.is_string()) return {};
  std::string digest = value.get<std::string>();
  if (digest.size() != kHexDigits) return {};
  for (char& c : digest) {
    // Folding comes before the check, so 'B' becomes 'b' and passes, while 'G' is left as it is
    // and fails.
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
  }
  return digest;
}

namespace {

// A sha256 is not required: an entry without a valid one is kept with an empty digest.
bool IsUsableFileEntry(const nlohmann::json& entry) {
  return entry.is_object() && entry.contains("name") && entry.contains("file") &&
         entry.contains("url") && entry["name"].is_string() && entry["file"].is_string() &&
         entry["url"].is_string();
}

std::string DigestOf(const nlohmann::json& entry) {
  return entry.contains("sha256") ? ReadSha256(entry["sha256"]) : std::string();
}

}  // namespace

std::vector<FileEntry> ReadFileEntries(nlohmann::json&& files) {
  std::vector<FileEntry> entries;
  if (!files.is_array()) return entries;
  entries.reserve(files.size());
  // Counts positions in the received list, not accepted entries: if the second of three is
  // unusable, the results carry 0 and 2.
  std::int32_t index = 0;
  for (auto& entry : files) {
    if (IsUsableFileEntry(entry)) {
      // Moves the string out of the element, so each key can be taken only once. The type check
      // above is needed because get_ref throws on anything but a string.
      auto take = [&entry](const char* key) {
        return std::move(entry[key].get_ref<std::string&>());
      };
      std::string name = take("name");
      std::string file = take("file");
      std::string url = take("url");
      entries.push_back({index, std::move(name), std::move(file), std::move(url), DigestOf(entry)});
    }
    // Each element is let go once read, so the document shrinks while the entries grow instead
    // of both being held whole at once.
    entry = nullptr;
    ++index;
  }
  files = nullptr;
  return entries;
}

// Passes a temporary copy, which selects the overload for rvalues, so the caller's list stays
// intact and this does not call itself.
std::vector<FileEntry> ReadFileEntries(const nlohmann::json& files) {
  // Only tests and the fuzzer keep their document; the client reads the list it owns.
  return ReadFileEntries(nlohmann::json(files));
}

}  // namespace store
