#pragma once
// What every page of the main window shares: the window as its host, the run-time state of the
// window (product document, current order, polling flags) and the store it talks to.
#include "pages/frame_state.h"
#include "pages/page_host.h"
#include "store/cancel_token.h"
#include "store/request.h"

namespace pages {

struct PageContext {
  PageHost& host;
  FrameState& state;
  const store::RequestFrame& requestFrame;
  // Every store request of the window takes this token; the window's shutdown sets it, so a
  // request in flight ends at once instead of holding a join.
  store::CancelToken& cancel;
};

}  // namespace pages
