/*
 * Turns failure codes into the Chinese texts shown in boxes and list rows. The functions keep no
 * state of their own. RowStateText words a failed row, while DiskProblemText names the folder for
 * the two disk failures that a row shows only as its general state.
 */
#include "pages/failure_texts.h"

#include "download/downloader.h"
#include "download/progress_text.h"
#include "pages/network_texts.h"

namespace pages {

BoxText EngineBoxText(download::EngineBox box) {
  switch (box) {
    case download::EngineBox::SizeUnknown:
      break;
  }
  // A box value without a case of its own gets this text too.
  return {u"获取文件大小失败，请联系客服！", u"错误"};
}

std::u16string RowStateText(int code, download::TransferFailure failure, net::NetworkCause cause) {
  // The failure counts only with StateFailed; a paused row passed NameTooLong still reads as
  // paused.
  if (code == CDownloader::StateFailed) {
    switch (failure) {
      case download::TransferFailure::DigestMismatch:
        return u"校验失败";
      case download::TransferFailure::NameTooLong:
        return u"文件名过长";
      case download::TransferFailure::InUse:
        return u"另一窗口正在下载";
      case download::TransferFailure::FileInTheWay:
        return u"无法写入此文件";
      case download::TransferFailure::Network:
      case download::TransferFailure::Refused:
        // A cause without words gives an empty string and falls through to StateText, so no row
        // ends in a bare colon.
        if (std::u16string why = NetworkFailureRowText(cause); !why.empty()) {
          return u"下载失败：" + why;
        }
        break;
      default:
        break;
    }
  }
  return download::StateText(code);
}

std::u16string EndOfListFailureText(bool allFailed, bool newRunMayHelp) {
  if (newRunMayHelp) {
    return allFailed ? u"所有文件下载失败，请检查网络和下载文件夹后重新打开程序继续下载。"
                     : u"部分文件下载失败，请重新打开程序继续下载。";
  }
  return allFailed ? u"所有文件都无法下载，请联系客服。" : u"部分文件无法下载，请联系客服。";
}

std::optional<std::u16string> DiskProblemText(download::TransferFailure failure,
                                              const std::u16string& folder) {
  switch (failure) {
    case download::TransferFailure::DiskFull:
      return u"磁盘空间不足：" + folder;
    case download::TransferFailure::FolderUnwritable:
      return u"无法写入下载文件夹：" + folder;
    default:
      return std::nullopt;
  }
}

}  // namespace pages
