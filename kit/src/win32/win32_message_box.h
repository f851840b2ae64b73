#pragma once
// The system's message box, as the kit's boxes are shown on Windows: a box owned by no window
// leaves the program's windows usable, every box is at least as wide as its caption needs,
// Escape answers it as its cancel button (No for Yes/No) and the end of the modal run it lies in
// closes it (see open_boxes.h).
// Threads: the UI thread.
#include "kit/message_box_request.h"
#include "win32_sdk.h"

namespace kit::detail {

MessageResult ShowSystemMessageBox(const MessageBoxRequest& request, HWND owner);

}  // namespace kit::detail
