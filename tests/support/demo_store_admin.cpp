// What the Linux fixture and the one under Wine share: the store's admin commands and its
// request log, each over the side's own Admin transport, and the file URLs.
#include <cctype>
#include <fstream>
#include <stdexcept>

#include "content.h"
#include "demo_store.h"

namespace testsupport {
namespace {

// The lengths are compared first, so the loop can index both strings with one counter. The casts
// matter: std::tolower is undefined for a negative char, which a byte above 0x7F can be.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Percent-encodes every byte but ASCII letters, digits and "-._~".
std::string PercentEncoded(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : text) {
    // The 0x80 test comes first so that no locale can make isalnum accept a byte of a UTF-8
    // sequence; such bytes are escaped one by one.
    if ((c < 0x80 && std::isalnum(c) != 0) || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      // High half first, then low: a space (0x20) becomes %20 and a slash (0x2F) becomes %2F, so a
      // slash in a name does not split the URL path.
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

}  // namespace

int RecordedRequest::HeaderCount(const std::string& name) const {
  int count = 0;
  // Repeated headers count separately, so a test can tell a header sent twice from one sent once;
  // Header returns just the first of them.
  for (const auto& header : headers) count += SameIgnoringCase(header.first, name) ? 1 : 0;
  return count;
}

std::string RecordedRequest::Header(const std::string& name) const {
  for (const auto& header : headers) {
    if (SameIgnoringCase(header.first, name)) return header.second;
  }
  return "";
}

nlohmann::json DemoStore::SampleScenario() {
  std::ifstream in(DEMO_STORE_SAMPLE_SCENARIO, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open the sample scenario");
  return nlohmann::json::parse(in);
}

std::string DemoStore::FileUrl(const std::string& file) const {
  return baseUrl_ + "/files/" + PercentEncoded(file);
}

void DemoStore::SetFileFault(const std::string& file, const nlohmann::json& fault) {
  Admin("POST", "/_admin/fault", {{"file", file}, {"fault", fault}});
}

void DemoStore::SetEndpointReply(const std::string& endpoint, int httpStatus,
                                 const std::string& body, const nlohmann::json& headers,
                                 int times) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(body.size() * 2);
  // The body travels as hex because a JSON string must be valid UTF-8 and dump() throws on other
  // bytes. With two digits per byte, "A" and a newline become "410a", and zero bytes survive too.
  for (unsigned char byte : body) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 15]);
  }
  Admin("POST", "/_admin/reply",
        {{"endpoint", endpoint},
         {"status", httpStatus},
         {"body_hex", hex},
         {"headers", headers},
         {"times", times}});
}

void DemoStore::ClearEndpointReply(const std::string& endpoint) {
  Admin("POST", "/_admin/reply", {{"endpoint", endpoint}, {"clear", true}});
}

void DemoStore::SetStall(const std::string& endpoint, bool on) {
  Admin("POST", "/_admin/stall", {{"endpoint", endpoint}, {"on", on}});
}

void DemoStore::MarkScanned(const std::string& orderSn) {
  // Status 1 stands for scanned here, and MarkPaid sends 2 through the same command.
  Admin("POST", "/_admin/order", {{"order_sn", orderSn}, {"status", 1}});
}

void DemoStore::MarkPaid(const std::string& orderSn) {
  Admin("POST", "/_admin/order", {{"order_sn", orderSn}, {"status", 2}});
}

nlohmann::json DemoStore::Orders(const std::string& hwid) const {
  // The hwid is encoded so that a character such as & or # in it cannot end or split the query. A
  // GET has nothing to send, hence the null body.
  return Admin("GET", "/_admin/orders?hwid=" + PercentEncoded(hwid), nullptr);
}

std::vector<RecordedRequest> DemoStore::Requests() const {
  std::vector<RecordedRequest> requests;
  for (const auto& entry : Admin("GET", "/_admin/requests", nullptr)) {
    RecordedRequest request;
    request.method = entry.at("method");
    request.path = entry.at("path");
    request.target = entry.at("target");
    request.query = entry.at("query");
    // A missing remote_port gives 0, while the fields read with at() throw when absent.
    request.remotePort = entry.value("remote_port", 0);
    request.body = entry.at("body");
    for (const auto& header : entry.at("headers"))
      request.headers.emplace_back(header[0], header[1]);
    requests.push_back(std::move(request));
  }
  return requests;
}

void DemoStore::ClearRequests() {
  Admin("POST", "/_admin/requests/clear", nlohmann::json::object());
}

std::string GeneratedFileBytes(const std::string& file, std::uint64_t offset, std::size_t length,
                               std::uint64_t version) {
  return demostore::GeneratedBytes(file, offset, length, version);
}

}  // namespace testsupport
