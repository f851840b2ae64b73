#pragma once
// Shared pieces of the kit tests: an in-memory skin built from the fixture layouts, generated
// pictures, and a window that records what reaches its hooks.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/kit.h"

class QImage;
class QWidget;

namespace kittest {

// ZIP archive bytes holding `files` (path -> content).
std::string MakeZip(const std::map<std::string, std::string>& files);
// PNG bytes of a w x h picture filled with `argb`.
std::string PngBytes(int width, int height, std::uint32_t argb);
// The fixture layouts of tests/fixtures/kit plus a few pictures, and `extra` on top.
std::map<std::string, std::string> FixtureFiles();
void UseSkin(const std::map<std::string, std::string>& files);
void UseFixtureSkin();
// The program's real skin as built (skin.zip); empty when the tests were built without it.
std::string BuiltSkinArchive();
// Runs the event loop until `done` is true or about `maxMs` have passed.
bool PumpUntil(const std::function<bool()>& done, int maxMs = 5000);
void Pump(int ms);
// The Qt backend's widget behind a created window, and what it shows now (all of it, or the part
// `area` of it in window coordinates).
QWidget* HostWidget(kit::WindowImplBase& window);
QImage Grab(kit::WindowImplBase& window);
QImage Grab(kit::WindowImplBase& window, const kit::Rect& area);

struct Message {
  std::uint32_t msg;
  kit::WParam wParam;
  kit::LParam lParam;
};

class RecordingWindow : public kit::WindowImplBase {
 public:
  explicit RecordingWindow(std::u16string skin = u"Main.xml") : skin_(std::move(skin)) {}
  std::u16string GetWindowClassName() const override { return u"RecordingWindow"; }
  std::u16string GetSkinFile() override { return skin_; }
  void InitWindow() override { ++initCount; }
  void Notify(kit::TNotifyUI& msg) override {
    notifications.push_back(
        {msg.type, msg.sender ? msg.sender->GetName() : u"", msg.wParam, msg.lParam});
    kit::WindowImplBase::Notify(msg);
  }
  void OnClick(kit::TNotifyUI& msg) override { clicks.push_back(msg.sender->GetName()); }
  kit::LResult OnSysCommand(kit::WParam w, kit::LParam l, bool& handled) override {
    sysCommands.push_back(w);
    handled = handleSysCommands;
    return 0;
  }
  kit::LResult HandleCustomMessage(std::uint32_t msg, kit::WParam w, kit::LParam l,
                                   bool& handled) override {
    messages.push_back({msg, w, l});
    if (onMessage) onMessage(msg, w, l);
    handled = false;
    return 0;
  }
  void OnFinalMessage() override { ++finalCount; }

  struct Note {
    std::u16string type;
    std::u16string sender;
    kit::WParam wParam;
    kit::LParam lParam;
  };
  std::vector<Note> notifications;
  std::vector<std::u16string> clicks;
  std::vector<kit::WParam> sysCommands;
  std::vector<Message> messages;
  std::function<void(std::uint32_t, kit::WParam, kit::LParam)> onMessage;
  bool handleSysCommands = true;
  int initCount = 0;
  int finalCount = 0;

 private:
  std::u16string skin_;
};

}  // namespace kittest
