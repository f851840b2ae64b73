/*
 * Turns downloader callbacks into a list of reports that a test can query or wait on, and prepares
 * and checks files on disk. Each callback fills a Report and passes it to Add, which appends it
 * under the mutex and wakes the waiters, so a transfer may report from another thread than the
 * test's. Content checks generate the expected bytes by file name and offset instead of keeping a
 * reference copy.
 */
#include "transfer_support.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "demo_store.h"
#include "tree_removal.h"

namespace downloadtest {

void RecordingCallback::OnHeaderLine(int index, std::string /*line*/) {
  Report report;
  report.kind = Report::Kind::Header;
  report.index = index;
  Add(std::move(report));
}

void RecordingCallback::OnStateChanged(int index, int code) {
  Report report;
  report.kind = Report::Kind::State;
  report.index = index;
  report.code = code;
  Add(std::move(report));
}

void RecordingCallback::OnProgress(int index, double announced, double received,
                                   std::u16string remainingText, double /*speed*/) {
  Report report;
  report.kind = Report::Kind::Progress;
  report.index = index;
  report.announced = announced;
  report.received = received;
  report.remaining = std::move(remainingText);
  Add(std::move(report));
}

void RecordingCallback::OnRetryWaiting(int index, int attempt, int /*attempts*/) {
  Report report;
  report.kind = Report::Kind::Retry;
  report.index = index;
  report.code = attempt;
  Add(std::move(report));
}

std::size_t RecordingCallback::RetryCount(int index) const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const Report& report : reports_) {
    count += report.kind == Report::Kind::Retry && report.index == index ? 1 : 0;
  }
  return count;
}

// The append holds the mutex WaitFor tests its predicate under, so no report slips in between test
// and sleep. Notifying after the unlock spares the woken thread from blocking on that mutex at
// once.
void RecordingCallback::Add(Report report) {
  {
    std::lock_guard lock(mutex_);
    reports_.push_back(std::move(report));
  }
  changed_.notify_all();
}

void RecordingCallback::Clear() {
  std::lock_guard lock(mutex_);
  reports_.clear();
}

std::vector<Report> RecordingCallback::Reports() const {
  std::lock_guard lock(mutex_);
  return reports_;
}

// Works on the copy Reports() returns, so the lock is not held during the loop and later reports
// are not seen.
std::vector<int> RecordingCallback::States(int index) const {
  std::vector<int> states;
  for (const auto& report : Reports()) {
    if (report.kind == Report::Kind::State && report.index == index) {
      states.push_back(report.code);
    }
  }
  return states;
}

std::size_t RecordingCallback::ProgressCount(int index) const {
  std::size_t count = 0;
  for (const auto& report : Reports()) {
    count += report.kind == Report::Kind::Progress && report.index == index ? 1 : 0;
  }
  return count;
}

// Tests the predicate before sleeping, so reports already recorded count. The predicate runs with
// mutex_ held: calling Reports, States or another locking method from it would lock the mutex
// twice.
bool RecordingCallback::WaitFor(const std::function<bool(const std::vector<Report>&)>& predicate) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::minutes(3), [&] { return predicate(reports_); });
}

// Matches a report anywhere since the last Clear, not just the newest one.
bool RecordingCallback::WaitForState(int index, int code) {
  return WaitFor([&](const std::vector<Report>& reports) {
    for (const auto& report : reports) {
      if (report.kind == Report::Kind::State && report.index == index && report.code == code) {
        return true;
      }
    }
    return false;
  });
}

bool RecordingCallback::WaitForProgress(int index, std::size_t count) {
  return WaitFor([&](const std::vector<Report>& reports) {
    std::size_t seen = 0;
    for (const auto& report : reports) {
      seen += report.kind == Report::Kind::Progress && report.index == index ? 1 : 0;
    }
    return seen >= count;
  });
}

// The process id keeps test processes running in parallel apart. Within one process, a second
// object of the same name would empty the first one's folder.
ScratchFolder::ScratchFolder(const std::string& name)
    : path_(std::filesystem::temp_directory_path() /
            ("tarnwick-dl-" + name + "-" + std::to_string(::getpid()))) {
  if (!RemoveTree(path_)) {
    throw std::runtime_error("cannot clear the scratch folder " + path_.string());
  }
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A missing file or one ending inside the range gives a short read, hence false. Bytes beyond the
// range are not looked at.
bool MatchesGenerated(const std::filesystem::path& path, const std::string& file,
                      std::uint64_t offset, std::uint64_t length) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string actual(length, '\0');
  in.read(actual.data(), static_cast<std::streamsize>(length));
  if (static_cast<std::uint64_t>(in.gcount()) != length) {
    return false;
  }
  return actual == testsupport::GeneratedFileBytes(file, offset, length);
}

bool EqualsGeneratedFile(const std::filesystem::path& path, const std::string& file,
                         std::uint64_t size) {
  std::error_code error;
  if (std::filesystem::file_size(path, error) != size || error) {
    return false;
  }
  // Limits memory to two 4 MiB buffers at a time: a 10 MiB file is compared as 4, 4 and 2 MiB.
  constexpr std::uint64_t kChunk = 4 << 20;
  for (std::uint64_t offset = 0; offset < size; offset += kChunk) {
    if (!MatchesGenerated(path, file, offset, std::min(kChunk, size - offset))) {
      return false;
    }
  }
  return true;
}

}  // namespace downloadtest
