#pragma once
// The two values the request frame computes (the User-Agent text and the `_time` stamp) and the
// usability test every store reply goes through.
#include <chrono>
#include <optional>
#include <string>

#include "platform/os.h"
#include "platform/text.h"

namespace store {

// "Mozilla/5.0 (MAJOR.MINOR.BUILD; PRODUCT; ARCH) Tarnwick/1.0" from the running system.
platform::WideString BuildUserAgent();

// The same text from given system facts: version (nullopt: unknown), product name in UTF-8
// (empty: unknown) and machine architecture as uname spells it (empty: unknown).
platform::WideString FormatUserAgent(const std::optional<platform::OsVersion>& version,
                                     const std::string& productNameUtf8,
                                     const std::string& machine);

// The narrow form handed to every request: the locale's code set, unconvertible characters
// replaced by its default character.
std::string UserAgentForRequests(const platform::WideString& userAgent);

// Milliseconds since 1970-01-01 UTC in decimal ("-" in front if negative).
std::string MakeTimeStamp();
std::string MakeTimeStamp(std::chrono::system_clock::time_point at);

// Status 200..206 and a body longer than 10 bytes.
bool IsUsableReply(long status, const std::string& body);

}  // namespace store
