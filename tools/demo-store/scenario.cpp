/*
 * Turns a JSON scenario file into the structures the store runs on. Loading parses the file and
 * passes the document on with the file's own directory, against which relative source paths are
 * resolved. Required members and file names are checked during parsing, so a bad entry stops the
 * load with an exception.
 */
#include "scenario.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace demostore {

Scenario ParseScenario(const nlohmann::json& document, const std::string& baseDir) {
  if (!document.is_object()) throw std::runtime_error("scenario: not a JSON object");
  Scenario scenario;
  scenario.product = document.value("product", nlohmann::json::object());
  if (!scenario.product.is_object()) throw std::runtime_error("scenario: product is not an object");

  for (const auto& entry : document.value("files", nlohmann::json::array())) {
    DeliveredFile file;
    file.name = entry.at("name").get<std::string>();
    file.file = entry.at("file").get<std::string>();
    // The name becomes the last element of a URL path, so it may not be empty or contain a slash.
    if (file.file.empty() || file.file.find('/') != std::string::npos) {
      throw std::runtime_error("scenario: bad file name '" + file.file + "'");
    }
    // The first key present decides where the bytes come from: source, then url, then content, and
    // otherwise generated data.
    if (entry.contains("source")) {
      std::filesystem::path source = entry.at("source").get<std::string>();
      // With the scenario in /tmp/demo, the source a.bin becomes /tmp/demo/a.bin. A scenario given
      // by bare file name has an empty base, which leaves the path relative to the working
      // directory.
      if (source.is_relative()) source = std::filesystem::path(baseDir) / source;
      file.source = source.string();
      // Throws when the file is missing, and fixes the size as it is at load time.
      file.size = std::filesystem::file_size(source);
    } else if (entry.contains("url")) {
      // Served elsewhere (a benchmark's web server): the store only hands the address out.
      file.url = entry.at("url").get<std::string>();
    } else if (entry.contains("content")) {
      file.content = entry.at("content").get<std::string>();
      // Counts bytes, not characters, so UTF-8 text can be longer than it looks.
      file.size = file.content->size();
    } else {
      // Generated data has no other source for its length, so size is required here.
      file.size = entry.at("size").get<std::uint64_t>();
    }
    if (entry.contains("fault")) file.fault = entry.at("fault");
    scenario.files.push_back(std::move(file));
  }

  scenario.orders = document.value("orders", nlohmann::json::array());
  const auto behaviour = document.value("behaviour", nlohmann::json::object());
  scenario.behaviour.rejectDuplicateUnpaid = behaviour.value("reject_duplicate_unpaid", false);
  // The struct's own default text is the fallback, which keeps it defined in one place.
  scenario.behaviour.duplicateMessage =
      behaviour.value("duplicate_message", scenario.behaviour.duplicateMessage);
  scenario.behaviour.autoPaySeconds = behaviour.value("auto_pay_seconds", 0.0);
  if (behaviour.contains("refuse_product")) {
    // Setting the code is what switches the refusal on; code is required, while the message may be
    // left out.
    scenario.behaviour.productRefusalCode = behaviour["refuse_product"].at("code").get<int>();
    scenario.behaviour.productRefusalMessage = behaviour["refuse_product"].value("message", "");
  }
  return scenario;
}

Scenario LoadScenario(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open scenario " + path);
  const auto document = nlohmann::json::parse(in);
  return ParseScenario(document, std::filesystem::path(path).parent_path().string());
}

}  // namespace demostore
