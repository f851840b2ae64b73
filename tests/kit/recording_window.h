#pragma once
// A window that records what reaches its hooks. It needs no backend until it is created, so the
// tests of the portable kit use it too.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/kit.h"

namespace kittest {

struct Message {
  std::uint32_t msg;
  kit::WParam wParam;
  kit::LParam lParam;
};

class RecordingWindow : public kit::WindowImplBase {
 public:
  explicit RecordingWindow(std::u16string skin = u"Main.xml") : skin_(std::move(skin)) {}
  std::u16string GetWindowClassName() const override { return u"RecordingWindow"; }
  // Where the window stands on the screen (its top-left), as the user would drag it.
  void PlaceAt(kit::Point screen) { MoveWindowTo(screen); }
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
