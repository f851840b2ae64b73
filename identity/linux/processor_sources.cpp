/*
 * Turns cpuinfo text and the kernel's machine name into a processor name and an identifier.
 * CpuinfoSource::Read fetches both inputs and hands them to ParseCpuinfo, which does no input of
 * its own and can be run on any text. The parser walks the text line by line, keeps views into it
 * while it collects fields, and copies them into strings before it returns.
 */
#include "identity/linux/processor_sources.h"

#include <sys/utsname.h>

#include <optional>

#include "identity/linux/file_util.h"

namespace identity::linux_host {
namespace {

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  // Text with nothing but spaces and tabs has to leave here, as there is no first character to
  // measure from.
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// The value of "key<tabs>: value"; a key is matched as a whole.
std::optional<std::string_view> FieldValue(std::string_view line, std::string_view key) {
  // Splitting at the first colon keeps later colons in the value. Comparing the whole trimmed key
  // stops "model" from matching a "model name" line.
  const auto colon = line.find(':');
  if (colon == std::string_view::npos || Trim(line.substr(0, colon)) != key) {
    return std::nullopt;
  }
  // The value keeps its own spaces except the single one after the colon.
  std::string_view value = line.substr(colon + 1);
  if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
  return value;
}

std::string Machine() {
  struct utsname names {};
  // When uname fails the name is empty, and ParseCpuinfo then leaves out the prefix and its space.
  return ::uname(&names) == 0 ? std::string(names.machine) : std::string();
}

}  // namespace

ProcessorDescription ParseCpuinfo(std::string_view text, std::string_view machine) {
  ProcessorDescription description;
  std::optional<std::string_view> family, model, stepping;
  std::size_t at = 0;
  while (at < text.size()) {
    auto end = text.find('\n', at);
    // A last line without a newline still counts; the next start then lies past the end and stops
    // the loop.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (Trim(line).empty()) {
      // Blank lines before the first block are skipped. Once a name or family has been seen, a
      // blank line ends the parse.
      if (description.name || family) break;  // end of the first processor's block
      continue;
    }
    if (auto v = FieldValue(line, "model name"); v && !description.name) {
      description.name = std::string(*v);
    } else if (auto f = FieldValue(line, "cpu family"); f && !family) {
      family = Trim(*f);
    } else if (auto m = FieldValue(line, "model"); m && !model) {
      model = Trim(*m);
    } else if (auto s = FieldValue(line, "stepping"); s && !stepping) {
      stepping = Trim(*s);
    }
  }
  // All four fields are required, name included. Machine "x86_64" with family 6, model 158 and
  // stepping 10 gives "x86_64 Family 6 Model 158 Stepping 10".
  if (description.name && family && model && stepping) {
    std::string identifier(machine);
    if (!identifier.empty()) identifier += ' ';
    identifier += "Family " + std::string(*family) + " Model " + std::string(*model) +
                  " Stepping " + std::string(*stepping);
    description.identifier = std::move(identifier);
  }
  return description;
}

ProcessorDescription CpuinfoSource::Read() const {
  const auto text = ReadText(path_, 64 * 1024);
  if (!text) {
    return {};
  }
  return ParseCpuinfo(*text, Machine());
}

}  // namespace identity::linux_host
