/*
 * Compares a folder on disk with the files expected in it, making the right bytes again from a
 * file's name and offset instead of keeping reference copies. CheckFolder sorts the entries by
 * suffix and leaves the comparison of contents to HoldsGeneratedPrefix. Problems are gathered as
 * lines of text, so one pass reports them together.
 */
#include "reliability_support.h"

#include <fstream>

#include "demo_store.h"

namespace reliability {

// Works in pieces of 1 MiB, so a file of several GiB needs little memory: a length of 1048577
// gives one full piece and one of a single byte. A length of 0 is true without any read.
bool HoldsGeneratedPrefix(const std::filesystem::path& path, const std::string& file,
                          std::uint64_t length) {
  std::ifstream in(path, std::ios::binary);
  constexpr std::uint64_t kChunk = 1 << 20;
  std::string actual;
  for (std::uint64_t offset = 0; offset < length; offset += kChunk) {
    const std::uint64_t count = std::min(kChunk, length - offset);
    actual.assign(count, '\0');
    in.read(actual.data(), static_cast<std::streamsize>(count));
    // A file that is too short or did not open leaves gcount below count and fails here.
    if (static_cast<std::uint64_t>(in.gcount()) != count ||
        actual != testsupport::GeneratedFileBytes(file, offset, count)) {
      return false;
    }
  }
  return true;
}

FolderCheck CheckFolder(const std::filesystem::path& folder, const ExpectedFiles& expected) {
  FolderCheck check;
  const std::string temporarySuffix = ".tmp";
  const std::string validatorSuffix = ".tmp.meta";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    // The validator record of a partial file: allowed beside a known file's partial data.
    if (name.size() > validatorSuffix.size() &&
        name.compare(name.size() - validatorSuffix.size(), validatorSuffix.size(),
                     validatorSuffix) == 0 &&
        expected.count(name.substr(0, name.size() - validatorSuffix.size())) != 0 &&
        entry.is_regular_file()) {
      continue;
    }
    // The strict comparison keeps a file named just ".tmp" from being taken for partial data of a
    // file without a name.
    const bool temporary = name.size() > temporarySuffix.size() &&
                           name.compare(name.size() - temporarySuffix.size(),
                                        temporarySuffix.size(), temporarySuffix) == 0;
    if (temporary) name.resize(name.size() - temporarySuffix.size());
    const auto known = expected.find(name);
    if (known == expected.end() || !entry.is_regular_file()) {
      check.problems += "unexpected entry " + entry.path().filename().string() + "\n";
      continue;
    }
    const std::uint64_t size = entry.file_size();
    if (temporary) {
      ++check.temporaryFiles;
      // Partial data may be shorter than the file, even empty, but not longer.
      if (size > known->second || !HoldsGeneratedPrefix(entry.path(), name, size)) {
        check.problems +=
            name + ".tmp is not a prefix of the file (" + std::to_string(size) + " bytes)\n";
      }
    } else {
      ++check.finalFiles;
      if (size != known->second || !HoldsGeneratedPrefix(entry.path(), name, size)) {
        check.problems += name + " holds wrong bytes (" + std::to_string(size) + " of " +
                          std::to_string(known->second) + ")\n";
      }
    }
  }
  return check;
}

}  // namespace reliability
