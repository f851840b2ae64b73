#include "app/startup.h"

#include "app/frame_wnd.h"
#include "download/remembered_folders.h"
#include "download/save_folder.h"
#include "exec/task_queue.h"
#include "identity/identity.h"
#include "kit/kit.h"
#include "pages/client_values.h"
#include "platform/os.h"
#include "platform/user_folders.h"

namespace app {

StartupSources StartupSources::ForThisMachine() {
  StartupSources sources;
  sources.fingerprint = [] { return identity::BuildFingerprint(); };
  sources.userId = [](std::string_view fingerprint) { return identity::MakeUserId(fingerprint); };
  sources.modulePath = [] { return platform::ModulePath(); };
  sources.skinArchive = [] { return kit::Application::LoadEmbeddedSkin(); };
  sources.settingsFolder = [] { return platform::UserSettingsFolder(); };
  return sources;
}

int RunClient(kit::Application& application, const StartupSources& sources) {
  pages::ClientValues client;
  client.fingerprint = sources.fingerprint();
  if (client.fingerprint.empty()) {
    kit::MessageBox(nullptr, u"获取用户信息失败，请检查您的系统！", u"错误",
                    kit::MessageIcon::Question, kit::MessageButtons::Ok);
    return kExitNoFingerprint;
  }
  client.userId = sources.userId(client.fingerprint);
  if (client.userId.empty()) {
    kit::MessageBox(nullptr, u"获取用户标识失败，请检查您的系统！", u"错误",
                    kit::MessageIcon::Question, kit::MessageButtons::Ok);
    return kExitNoUserId;
  }

  client.channel = "main";
  const std::string modulePath = sources.modulePath();
  download::UseFolderMemoryIn(sources.settingsFolder ? sources.settingsFolder() : std::string());
  if (!modulePath.empty()) {
    // The folder the user chose last, while it is there; else the first run's default.
    const download::StartFolder start = download::PickStartFolder(
        download::RememberedFolders().lastFolder,
        download::DefaultSaveFolder(platform::RemoveFileSpec(modulePath)));
    download::SetSaveFolder(start.folder);
    download::SetGoneRememberedFolder(start.gone);
    const std::string baseName = platform::RemoveExtension(platform::StripPath(modulePath));
    if (std::optional<std::string> code = identity::ParseChannelCode(baseName)) {
      client.channel = *code;
    }
  }
  pages::SetClient(std::move(client));

  TaskQueue::Instance();

  int exitCode = kExitOk;
  const std::string skin = sources.skinArchive();
  if (!skin.empty()) {
    // An archive the kit cannot read fails below, when the window's layout cannot be built.
    application.SetSkinZip(skin);
    kit::UiDispatcher& dispatcher = kit::UiDispatcher::Instance();
    dispatcher.Restart();
    CFrameWnd& frame = CFrameWnd::Instance();
    dispatcher.TieToModalRun(&frame);
    if (frame.Create(nullptr, u"Downloader")) {
      if (sources.onMainWindowCreated) {
        sources.onMainWindowCreated();
      }
      frame.ShowModal();
    } else {
      exitCode = kExitLayoutFailed;  // the kit has shown "加载资源文件失败：…"
    }
    // Before the queue stops: its task may be waiting on the store or on the UI thread.
    frame.Shutdown();
    if (sources.onMainWindowRunEnded) {
      sources.onMainWindowRunEnded();
    }
  }

  // The queue's tasks work on the main window: the queue ends first, then the window.
  TaskQueue::Instance().Stop();
  if (CFrameWnd::Exists()) {
    CFrameWnd::Release();
  }
  return exitCode;
}

}  // namespace app
