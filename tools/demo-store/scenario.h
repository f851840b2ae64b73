#pragma once
// The scenario a store runs: the product document it sells, the files a paid order delivers, the
// orders it starts with and its behaviour switches. Format: README.md next to this file.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace demostore {

struct DeliveredFile {
  std::string name;                    // description shown in the client's list
  std::string file;                    // file name, also the last element of its URL
  std::uint64_t size = 0;              // length of generated content
  std::optional<std::string> source;   // a file on disk served instead of generated content
  std::optional<std::string> content;  // literal content served instead of generated content
  std::optional<std::string> url;      // handed out instead of the store's own /files/ address
  nlohmann::json fault = nlohmann::json::object();  // fault switches from the start (see FileFault)
};

struct Behaviour {
  bool rejectDuplicateUnpaid = false;
  std::string duplicateMessage = "您有一个相同的订单尚未支付，请勿重复下单！";
  double autoPaySeconds = 0;  // 0: payment only through the pay URL
  std::optional<int> productRefusalCode;
  std::string productRefusalMessage;
};

struct Scenario {
  nlohmann::json product = nlohmann::json::object();  // `data` of the product reply
  std::vector<DeliveredFile> files;
  nlohmann::json orders = nlohmann::json::array();  // orders present before the first start
  Behaviour behaviour;
};

// Throws std::runtime_error (or a JSON exception) for a document that is not a scenario.
Scenario ParseScenario(const nlohmann::json& document, const std::string& baseDir);
Scenario LoadScenario(const std::string& path);

}  // namespace demostore
