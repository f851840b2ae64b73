#pragma once
// The record beside a partial file fetched in ranges: which version of the file its bytes belong
// to, the file's length, and which spans of it are on the disk. A span is recorded only after the
// partial file's data were synced, so after a crash or a power cut every recorded byte is there.
//
// It takes the place of the validator record ("NAME.tmp.meta", download/resume_plan.h) and starts
// with the validator's line, followed by lines of its own. A reader of the plain validator record
// thus sees a value no server ever sends and starts the file anew: a partial file with holes is
// never resumed as if it were one piece.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/range_plan.h"

namespace download {

struct RangeRecord {
  std::string validator;
  std::int64_t size = 0;
  std::vector<ByteSpan> done;
  bool operator==(const RangeRecord&) const = default;
};

std::string RangeRecordText(const RangeRecord& record);
// nullopt for text that is not a range record, or one whose spans fall outside the file.
std::optional<RangeRecord> ParseRangeRecord(std::string_view text);

// The record beside the partial file at temporaryPath; nullopt when there is none or it is not a
// range record.
std::optional<RangeRecord> ReadRangeRecord(const std::string& temporaryPath);
// Replaces the record so that a crash leaves the old one or the new one (written beside it,
// synced, renamed over it, the folder synced). False with errno.
bool WriteRangeRecord(const std::string& temporaryPath, const RangeRecord& record);
// Whether a validator record's text is a range record (and not a plain validator).
bool IsRangeRecordText(std::string_view text);

}  // namespace download
