#pragma once
// The proxy the user set in the system's settings for a URL, where a system has such settings
// beyond the environment: on Windows the Internet Options of the current user (a manual proxy
// with its exceptions, a PAC script, automatic detection), read through WinHTTP. Linux desktops
// hand their proxy to programs through the environment, which the caller reads itself.
#include <string>

namespace platform {

// "host:port" (or a URL) of the proxy for url, "" for a direct connection or no setting. May
// block for a while on Windows when a PAC script has to be fetched or a proxy detected: call it
// off the UI thread.
std::string SystemSettingsProxyFor(const std::string& url);

}  // namespace platform
