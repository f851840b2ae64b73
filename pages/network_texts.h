#pragma once
// The user's words for a request that reached no answer: each cause with what the user can do
// about it. The store's boxes and the download list's rows use them.
#include <string>

#include "net/network_cause.h"

namespace pages {

// The box text; anything without a cause of its own reads "无法连接服务器，请稍后重试！".
std::u16string NetworkFailureText(net::NetworkCause cause);

// The short form a row of the download list shows beside "下载失败" (empty without a cause of
// its own).
std::u16string NetworkFailureRowText(net::NetworkCause cause);

}  // namespace pages
