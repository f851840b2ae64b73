/*
 * Turns system facts into the User-Agent text, and supplies the time stamp and the basic test of a
 * reply. BuildUserAgent reads the running system and passes the facts to FormatUserAgent, which
 * reads nothing itself and so gives the same text for the same arguments. The text stays wide
 * until UserAgentForRequests narrows it.
 */
#include "store/user_agent.h"

namespace store {
namespace {

// Widens byte by byte, which is right for ASCII only; a product name may hold more and goes
// through FromUtf8 instead.
platform::WideString Ascii(const std::string& text) {
  return platform::WideString(text.begin(), text.end());
}

// Windows reports x64 and Itanium as 64-bit; uname's names for the same machines.
bool Is64BitMachine(const std::string& machine) {
  return machine == "x86_64" || machine == "amd64" || machine == "ia64";
}

}  // namespace

platform::WideString FormatUserAgent(const std::optional<platform::OsVersion>& version,
                                     const std::string& productNameUtf8,
                                     const std::string& machine) {
  platform::WideString text = u"Mozilla/5.0 (";
  if (version) {
    // Only the low 16 bits of the build are printed: 0xF0004A61 gives 19041.
    text += Ascii(std::to_string(version->major) + "." + std::to_string(version->minor) + "." +
                  std::to_string(version->build & 0xFFFFu) + "; ");
    platform::WideString product =
        productNameUtf8.empty() ? platform::WideString{} : platform::FromUtf8(productNameUtf8);
    // The spelling is the one the store's statistics already know.
    if (product.empty()) product = u"Unknow Windows";
    text += product + u"; ";
  } else {
    // An unknown version drops the product name too, even when one was given.
    text += u"Windows NT 0.0; ";
  }
  if (machine.empty()) {
    text += u"Unknow Processor Architecture) ";
  } else if (Is64BitMachine(machine)) {
    text += u"Win64; x64) ";
  } else {
    text += u"Win32; x86) ";
  }
  return text + u"Tarnwick/1.0";
}

platform::WideString BuildUserAgent() {
  return FormatUserAgent(platform::ReadOsVersion(), platform::ReadOsProductName(),
                         platform::ReadMachineArchitecture());
}

std::string UserAgentForRequests(const platform::WideString& userAgent) {
  return platform::ToNarrow(userAgent, platform::CodePage::Ansi);
}

std::string MakeTimeStamp(std::chrono::system_clock::time_point at) {
  // The cast drops any part of a millisecond: 1.9996 s after the epoch gives "1999".
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch());
  return std::to_string(static_cast<long long>(milliseconds.count()));
}

std::string MakeTimeStamp() { return MakeTimeStamp(std::chrono::system_clock::now()); }

bool IsUsableReply(long status, const std::string& body) {
  return status >= 200 && status <= 206 && body.size() > 10;
}

}  // namespace store
