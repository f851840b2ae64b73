#pragma once
// The one rule for the names an order's files take on disk, the same on every system: a name
// Windows would read as something else (a device, a stream, a path, a name with its trailing dots
// cut) is unsafe everywhere, and two names Windows would make one file are the same name
// everywhere. A store's order therefore ends the same way on Linux and on Windows.
#include <string>
#include <string_view>
#include <vector>

namespace download {

enum class NameVerdict {
  Safe,
  // Would not stay one plain file in the save folder: empty, "." or "..", a separator, a colon,
  // one of < > " | ? *, a control character, a trailing dot or space, or a device name (CON,
  // PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$) with or without an extension, in any case;
  // or a name holding a bidirectional control (U+202A-202E, U+2066-2069, U+200E, U+200F,
  // U+061C) or a zero-width character (U+200B-200D, U+2060, U+FEFF), which would make it look
  // like another name.
  Unsafe,
  // Safe, but longer than one name the file system can hold.
  TooLong,
};
NameVerdict CheckFileName(std::string_view name);

// Safe and not too long: the transfer may create it in the save folder.
bool IsPlainName(std::string_view name);

// The key under which Windows finds a name: trailing dots and spaces dropped, every character
// upper-cased (beyond ASCII too). Two names with one key are one file there.
std::string NameKey(std::string_view name);

// The names a transfer writes beside the file while it is incomplete: the partial file, the
// record of the version its bytes belong to, and the record's staging name (a new record is
// written there and renamed over the old one). Normally "NAME.tmp", "NAME.tmp.meta" and
// "NAME.tmp.new"; a name too long for those suffixes keeps its head, cut at a character, and a
// hash of the whole name ("HEAD~0123456789abcdef.tmp"), so that every companion fits and a later
// run finds the same partial file again.
struct PartialNames {
  std::string partial;
  std::string record;
  std::string staging;
};
PartialNames PartialNamesFor(std::string_view name);

// For each entry of a list of file names (in list order): true when an earlier entry already
// writes that file or one of its companions (PartialNamesFor), compared by NameKey, so that two
// entries would write into one file.
std::vector<bool> RepeatedNames(const std::vector<std::string>& names);

}  // namespace download
