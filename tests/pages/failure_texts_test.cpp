// The words the download page gives to the engine's codes.
#include "pages/failure_texts.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include "pages/network_texts.h"

namespace pages {
namespace {

// DiskProblemText returns an optional, so a caller can tell "not a disk problem" from a sentence
// to show. DiskFull and FolderUnwritable give a text that ends in the path passed in; Network,
// Refused and DigestMismatch must give nullopt, whatever the path.
TEST(FailureTexts, BoxesAndWhatOnlyTheUserCanFix) {
  const BoxText size = EngineBoxText(download::EngineBox::SizeUnknown);
  EXPECT_EQ(size.text, u"获取文件大小失败，请联系客服！");
  EXPECT_EQ(size.caption, u"错误");
  EXPECT_EQ(DiskProblemText(download::TransferFailure::DiskFull, u"/d"), u"磁盘空间不足：/d");
  EXPECT_EQ(DiskProblemText(download::TransferFailure::FolderUnwritable, u"/d"),
            u"无法写入下载文件夹：/d");
  EXPECT_EQ(DiskProblemText(download::TransferFailure::Network, u"/d"), std::nullopt);
  EXPECT_EQ(DiskProblemText(download::TransferFailure::Refused, u"/d"), std::nullopt);
  EXPECT_EQ(DiskProblemText(download::TransferFailure::DigestMismatch, u"/d"), std::nullopt);
}

TEST(FailureTexts, RowStates) {
  using download::TransferFailure;
  // Code 600 alone does not settle the words: the failure kind refines it. DigestMismatch and
  // FileInTheWay have their own text, while Network and None share the plain one.
  EXPECT_EQ(RowStateText(600, TransferFailure::DigestMismatch), u"校验失败");
  EXPECT_EQ(RowStateText(600, TransferFailure::Network), u"下载失败");
  EXPECT_EQ(RowStateText(600, TransferFailure::None), u"下载失败");
  EXPECT_EQ(RowStateText(0, TransferFailure::None), u"下载成功");
  EXPECT_EQ(RowStateText(300, TransferFailure::None), u"下载暂停");
  EXPECT_EQ(RowStateText(600, TransferFailure::FileInTheWay), u"无法写入此文件");
  // The optional third argument adds the cause after a colon, for Refused as well as for Network.
  // NetworkCause::Other adds nothing, so the row keeps the plain failure text.
  EXPECT_EQ(RowStateText(600, TransferFailure::Network, net::NetworkCause::ProxyPassword),
            u"下载失败：代理需要密码");
  EXPECT_EQ(RowStateText(600, TransferFailure::Refused, net::NetworkCause::UntrustedCertificate),
            u"下载失败：证书不受信任");
  EXPECT_EQ(RowStateText(600, TransferFailure::Network, net::NetworkCause::Other), u"下载失败");
}

// Each cause has its own words and says what to do; a cause of its own never reads as the
// catch-all, and no two causes read alike.
TEST(FailureTexts, NetworkCauses) {
  using net::NetworkCause;
  const std::u16string other = u"无法连接服务器，请稍后重试！";
  EXPECT_EQ(NetworkFailureText(NetworkCause::Other), other);
  EXPECT_EQ(NetworkFailureText(NetworkCause::None), other);
  const NetworkCause own[] = {NetworkCause::NameNotFound, NetworkCause::ProxyUnreachable,
                              NetworkCause::ProxyPassword, NetworkCause::UntrustedCertificate,
                              NetworkCause::TimedOut};
  std::set<std::u16string> texts;
  for (NetworkCause cause : own) {
    const std::u16string text = NetworkFailureText(cause);
    // The catch-all contains 请 too, so the advice check below could not tell a cause that fell
    // through to it; this comparison does.
    EXPECT_NE(text, other);
    EXPECT_NE(text.find(u"请"), std::u16string::npos) << "no advice in a cause's text";
    EXPECT_FALSE(NetworkFailureRowText(cause).empty());
    texts.insert(text);
  }
  // A set drops duplicates, so two causes with the same sentence would leave four texts for the
  // five causes.
  EXPECT_EQ(texts.size(), std::size(own));
  EXPECT_NE(NetworkFailureText(NetworkCause::ProxyPassword).find(u"密码"), std::u16string::npos);
  EXPECT_NE(NetworkFailureText(NetworkCause::UntrustedCertificate).find(u"拦截"),
            std::u16string::npos);
}

TEST(FailureTexts, TheEndBoxSaysAllOrSomeAndOnlySuggestsWhatCanHelp) {
  // The first argument says whether all files failed, the second whether reopening the program can
  // help. Without that help the text must point to customer service instead, for some files and
  // for all.
  EXPECT_EQ(EndOfListFailureText(false, true), u"部分文件下载失败，请重新打开程序继续下载。");
  EXPECT_NE(EndOfListFailureText(true, true).find(u"所有文件"), std::u16string::npos);
  EXPECT_NE(EndOfListFailureText(true, true).find(u"重新打开"), std::u16string::npos);
  for (bool all : {false, true}) {
    const std::u16string text = EndOfListFailureText(all, false);
    EXPECT_EQ(text.find(u"重新打开"), std::u16string::npos) << "reopening cannot help here";
    EXPECT_NE(text.find(u"客服"), std::u16string::npos);
  }
}

}  // namespace
}  // namespace pages
