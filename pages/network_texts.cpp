/*
 * Turns the cause of a failed request into Chinese words for the user: a full sentence with advice
 * for a message box, and a few words for a list row. The two switches are independent, so a new
 * cause needs a case in both. Neither has a default; a cause without words of its own breaks out
 * to the return below the switch.
 */
#include "pages/network_texts.h"

namespace pages {

std::u16string NetworkFailureText(net::NetworkCause cause) {
  switch (cause) {
    case net::NetworkCause::NameNotFound:
      return u"无法解析服务器地址，请检查网络连接后重试！";
    case net::NetworkCause::ProxyUnreachable:
      return u"无法连接代理服务器，请检查代理设置后重试！";
    case net::NetworkCause::ProxyPassword:
      return u"代理服务器要求用户名和密码，请在代理设置中填写后重试！";
    case net::NetworkCause::UntrustedCertificate:
      return u"服务器证书不受信任或与服务器名称不符，当前网络可能在拦截连接，请换一个网络后重试！";
    case net::NetworkCause::TimedOut:
      return u"连接服务器超时，请检查网络连接和代理设置后重试！";
    case net::NetworkCause::None:
    case net::NetworkCause::Other:
      break;
  }
  return u"无法连接服务器，请稍后重试！";
}

std::u16string NetworkFailureRowText(net::NetworkCause cause) {
  switch (cause) {
    case net::NetworkCause::NameNotFound:
      return u"无法解析地址";
    case net::NetworkCause::ProxyUnreachable:
      return u"代理无法连接";
    case net::NetworkCause::ProxyPassword:
      return u"代理需要密码";
    case net::NetworkCause::UntrustedCertificate:
      return u"证书不受信任";
    case net::NetworkCause::TimedOut:
      return u"连接超时";
    case net::NetworkCause::None:
    case net::NetworkCause::Other:
      break;
  }
  return std::u16string();
}

}  // namespace pages
