// The words the download page gives to the engine's codes.
#include "pages/failure_texts.h"

#include <gtest/gtest.h>

namespace pages {
namespace {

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
  EXPECT_EQ(RowStateText(600, TransferFailure::DigestMismatch), u"校验失败");
  EXPECT_EQ(RowStateText(600, TransferFailure::Network), u"下载失败");
  EXPECT_EQ(RowStateText(600, TransferFailure::None), u"下载失败");
  EXPECT_EQ(RowStateText(0, TransferFailure::None), u"下载成功");
  EXPECT_EQ(RowStateText(300, TransferFailure::None), u"下载暂停");
}

}  // namespace
}  // namespace pages
