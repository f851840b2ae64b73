#pragma once
// Paths on their way to the wide file functions, and Windows errors on their way back.
#include <string>

namespace platform {

// The UTF-8 path as UTF-16 for the wide file functions. An absolute path at or past the length
// where the classic functions stop (MAX_PATH, less room for a name in a new folder) is made whole
// and given the "\\?\" prefix, which lifts that limit. Empty for an empty or malformed path.
std::wstring WidePath(const std::string& path);

// errno set to the value the engine tells apart for the last Windows error.
void SetErrnoFromLastError();

}  // namespace platform
