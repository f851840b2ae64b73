#pragma once
// The user's words for what the transfer engine reports as codes: the boxes it asks for and the
// failures only the user can fix.
#include <optional>
#include <string>

#include "download/transfer_failure.h"
#include "net/network_cause.h"

namespace pages {

struct BoxText {
  std::u16string text;
  std::u16string caption;
};

BoxText EngineBoxText(download::EngineBox box);

// A row's state text: the failures with a word of their own say it ("校验失败": the bytes did not
// match the store's digest; "文件名过长": the file system cannot hold the name; "另一窗口正在下载":
// another copy of the program writes the file; a network failure with a known cause: "下载失败："
// and the cause), every other code reads as its state.
std::u16string RowStateText(int code, download::TransferFailure failure,
                            net::NetworkCause cause = net::NetworkCause::None);

// The end box's text when files failed: "all" or "some", and reopening the program suggested
// only where a new run can succeed (otherwise the store's support).
std::u16string EndOfListFailureText(bool allFailed, bool newRunMayHelp);

// The box text for a failure the user has to fix, naming the folder; nullopt for the others.
std::optional<std::u16string> DiskProblemText(download::TransferFailure failure,
                                              const std::u16string& folder);

}  // namespace pages
