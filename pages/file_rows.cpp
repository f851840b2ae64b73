#include "pages/file_rows.h"

#include "download/downloader.h"
#include "download/progress_text.h"
#include "pages/failure_texts.h"

namespace pages {

FileRows::FileRows(const std::vector<store::FileEntry>& entries) {
  rows_.reserve(entries.size());
  positions_.reserve(entries.size());
  for (const store::FileEntry& entry : entries) {
    FileRow row;
    row.index = entry.index;
    row.file = entry.file;
    row.name = entry.name;
    positions_.emplace(entry.index, static_cast<int>(rows_.size()));
    rows_.push_back(std::move(row));
  }
}

int FileRows::PositionOf(std::int32_t index) const {
  const auto found = positions_.find(index);
  return found != positions_.end() ? found->second : -1;
}

int FileRows::Apply(const download::TransferEvent& event) {
  using Kind = download::TransferEvent::Kind;
  const int position = PositionOf(event.index);
  if (position < 0 || event.kind == Kind::Box) return -1;
  FileRow& row = rows_[static_cast<std::size_t>(position)];
  if (event.kind == Kind::Progress) {
    // The bar shows the bytes on disk; a speed and a time left only while bytes flow: not on a
    // file that ended (a late figure of its last seconds), nor on one held by the user.
    if (!row.done) row.percent = download::ProgressPercent(event.announced, event.received);
    if (row.final || row.paused) return position;
    row.retrying = false;  // bytes flow again: the retry is over
    row.info = download::RowInfoText(event.announced, event.received, event.speed, event.remaining);
    return position;
  }
  if (event.kind == Kind::State && event.code == CDownloader::StateDone) {
    row.percent = 100;
    row.done = true;
  }
  if (row.final) return position;  // the state never changes again
  // Every change of state or a wait for a try ends the figures of the bytes that were flowing.
  row.info.clear();
  if (event.kind == Kind::Retry) {
    row.retrying = true;
    row.retryText = download::RetryText(event.code, event.attempts);
    row.retryToolTip = download::RetryToolTip(event.code, event.attempts);
    return position;
  }
  if (download::IsFinishingState(event.code)) row.final = true;
  row.paused = event.code == CDownloader::StatePaused;
  row.retrying = false;
  row.stateText = RowStateText(event.code, event.failure, event.cause);
  return position;
}

}  // namespace pages
