#pragma once
// Desktop services: opening a link or folder with the program registered for it, and the folder
// browser. Each goes through a replaceable seam so tests record instead of opening anything.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

class WindowImplBase;

class ShellOpener {
 public:
  virtual ~ShellOpener() = default;
  // An http(s) link or an existing folder's absolute path. True when the desktop accepted it.
  virtual bool Open(const std::u16string& target) = 0;
};
void SetShellOpener(std::shared_ptr<ShellOpener> opener);  // null: the desktop's
// Opens an http(s) link ("https://host/…") or an existing folder given by an absolute path;
// anything else (a program, a document, another scheme, a relative or network path) is refused
// on every system and reaches no opener (false).
bool OpenWithShell(std::u16string_view target);
// True for the http(s) links OpenWithShell opens.
bool IsWebLink(std::u16string_view target);

class RecordingShellOpener : public ShellOpener {
 public:
  bool Open(const std::u16string& target) override;
  std::vector<std::u16string> Opened() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::u16string> opened_;
};

class FolderBrowser {
 public:
  virtual ~FolderBrowser() = default;
  // The chosen folder, or nothing when the user cancelled. The dialog opens at `start` (empty:
  // where the system likes).
  virtual std::optional<std::u16string> Browse(const WindowImplBase* owner,
                                               const std::u16string& title,
                                               const std::u16string& start) = 0;
};
void SetFolderBrowser(std::shared_ptr<FolderBrowser> browser);  // null: the real dialog
std::optional<std::u16string> BrowseForFolder(const WindowImplBase* owner,
                                              std::u16string_view title,
                                              std::u16string_view start = {});

// Answers from a script (then "cancel"); records the titles asked and where each dialog opened.
class ScriptedFolderBrowser : public FolderBrowser {
 public:
  std::optional<std::u16string> Browse(const WindowImplBase* owner, const std::u16string& title,
                                       const std::u16string& start) override;
  void QueueAnswer(std::optional<std::u16string> answer);
  std::vector<std::u16string> Titles() const;
  std::vector<std::u16string> Starts() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::optional<std::u16string>> answers_;
  std::vector<std::u16string> titles_;
  std::vector<std::u16string> starts_;
};

}  // namespace kit
