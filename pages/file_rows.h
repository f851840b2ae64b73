#pragma once
// What each row of the download list shows, kept for every file of the list. The list itself
// holds row controls only for the rows in view (kit::List with a row model) and fills them from
// here, so an order of a hundred thousand files costs a handful of controls; a transfer's report
// changes its file's row here, found by file index in O(1), and the row controls when it is in
// view.
//
// Threads: made on any thread (the one that read the file list, off the UI thread); handed to
// the UI thread and used only there from then on.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "download/progress_relay.h"
#include "store/classify.h"

namespace pages {

struct FileRow {
  std::int32_t index = 0;  // the file's index in the order
  std::string file;        // UTF-8, as the store sent it
  std::string name;        // UTF-8 description
  int percent = 0;
  std::u16string info;                 // speed and time left
  std::u16string stateText = u"就绪";  // the row's state, also while a retry covers it
  // While a retry is waited for, the state label tells it; the state text it covers comes back
  // with the first bytes of the new try.
  bool retrying = false;
  std::u16string retryText;
  std::u16string retryToolTip;
  bool final = false;   // done or failed: the state never changes again
  bool paused = false;  // held by the user: no speed or time left until it continues
  bool done = false;    // the file has its final name: the bar stays full

  std::u16string_view ShownState() const { return retrying ? retryText : stateText; }
  std::u16string_view ShownStateToolTip() const {
    return retrying ? std::u16string_view(retryToolTip) : std::u16string_view();
  }
};

class FileRows {
 public:
  FileRows() = default;
  explicit FileRows(const std::vector<store::FileEntry>& entries);

  int Count() const { return static_cast<int>(rows_.size()); }
  const FileRow& At(int position) const { return rows_[static_cast<std::size_t>(position)]; }
  // The position of the row of file `index` (the first one, should two rows name one index);
  // -1 when no row has it.
  int PositionOf(std::int32_t index) const;
  // Carries a report of a file (a box excepted) onto its row; the row's position, or -1 when
  // no row has the file.
  int Apply(const download::TransferEvent& event);

 private:
  std::vector<FileRow> rows_;
  std::unordered_map<std::int32_t, int> positions_;
};

}  // namespace pages
