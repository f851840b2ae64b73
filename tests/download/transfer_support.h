#pragma once
// Helpers of the transfer tests: a callback that records every report, scratch folders and
// checks of downloaded files against the bytes the demo store generates.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "download/downloader_callback.h"

namespace downloadtest {

struct Report {
  enum class Kind { Header, State, Progress, Retry };
  Kind kind = Kind::State;
  int index = 0;
  int code = 0;  // State: the code; Retry: the try waited for
  double announced = 0;
  double received = 0;
  std::u16string remaining;
};

class RecordingCallback : public CDownloaderCallback {
 public:
  void OnHeaderLine(int index, std::string line) override;
  void OnStateChanged(int index, int code) override;
  void OnProgress(int index, double announced, double received, std::u16string remainingText,
                  double speed) override;
  void OnRetryWaiting(int index, int attempt, int attempts) override;

  void Clear();
  std::vector<Report> Reports() const;
  std::vector<int> States(int index) const;
  std::size_t ProgressCount(int index) const;
  std::size_t RetryCount(int index) const;
  // Waits (generously) until the reports satisfy the predicate; false when they never do.
  bool WaitFor(const std::function<bool(const std::vector<Report>&)>& predicate);
  bool WaitForState(int index, int code);
  bool WaitForProgress(int index, std::size_t count);

 private:
  void Add(Report report);
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Report> reports_;
};

// A fresh folder under the temporary directory, removed with its content afterwards.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
// Compares the file's bytes in [offset, offset + length) with the store's generated content.
bool MatchesGenerated(const std::filesystem::path& path, const std::string& file,
                      std::uint64_t offset, std::uint64_t length);
// The whole file, streamed: same size and every byte equal.
bool EqualsGeneratedFile(const std::filesystem::path& path, const std::string& file,
                         std::uint64_t size);

}  // namespace downloadtest
