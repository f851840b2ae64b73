// tarnwick: the store client's process entry.
#include <chrono>

#include "app/frame_wnd.h"
#include "app/startup.h"
#include "kit/kit.h"
#include "platform/single_instance.h"

int main(int argc, char** argv) {
  // One copy per user: a later start shows the running copy's window and ends before it makes a
  // window of its own. The partial files' locks stay the guard where no claim can be made.
  platform::SingleInstance instance({"tarnwick", kit::kNativeWindowClass, u"Downloader"});
  if (!instance.IsFirst()) {
    instance.AskFirstToShow(std::chrono::seconds(5));
    return app::kExitOk;
  }
  kit::Application application(argc, argv);
  // On the claim's thread: only handed to the UI thread, which shows the window if it is there.
  instance.Listen([] {
    kit::UiDispatcher::Instance().Post([] {
      if (CFrameWnd::Exists()) CFrameWnd::Instance().ShowToUser();
    });
  });
  return app::RunClient(application, app::StartupSources::ForThisMachine());
}
