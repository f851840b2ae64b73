// The user's proxy as Windows keeps it: the Internet Options' connection settings in the
// registry, which WinHTTP reads for the current user. The test writes a manual proxy with its
// exceptions there and puts the user's own settings back afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_proxy.h"

namespace {

constexpr const char* kConnections =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
constexpr const char* kValue = "DefaultConnectionSettings";

// The settings blob: a header (version 0x46, a change counter, flags), then the proxy, its
// exceptions and the PAC script's address, each as a length and its characters.
std::vector<BYTE> ConnectionSettings(std::uint32_t flags, const std::string& proxy,
                                     const std::string& bypass) {
  std::vector<BYTE> blob;
  const auto put32 = [&blob](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) blob.push_back(static_cast<BYTE>(value >> (8 * i)));
  };
  const auto putText = [&](const std::string& text) {
    put32(static_cast<std::uint32_t>(text.size()));
    blob.insert(blob.end(), text.begin(), text.end());
  };
  put32(0x46);
  put32(1);
  put32(flags);
  putText(proxy);
  putText(bypass);
  putText("");
  blob.resize(blob.size() + 32, 0);
  return blob;
}

// Keeps the user's settings and writes them back when the test ends.
class SavedSettings {
 public:
  SavedSettings() {
    RegCreateKeyExA(HKEY_CURRENT_USER, kConnections, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                    nullptr);
    DWORD size = 0;
    if (RegQueryValueExA(key_, kValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
      saved_.emplace(size);
      RegQueryValueExA(key_, kValue, nullptr, nullptr, saved_->data(), &size);
    }
  }
  ~SavedSettings() {
    if (saved_) {
      RegSetValueExA(key_, kValue, 0, REG_BINARY, saved_->data(),
                     static_cast<DWORD>(saved_->size()));
    } else {
      RegDeleteValueA(key_, kValue);
    }
    RegCloseKey(key_);
  }
  SavedSettings(const SavedSettings&) = delete;
  SavedSettings& operator=(const SavedSettings&) = delete;
  void Write(const std::vector<BYTE>& blob) {
    ASSERT_EQ(
        RegSetValueExA(key_, kValue, 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size())),
        ERROR_SUCCESS);
  }

 private:
  HKEY key_ = nullptr;
  std::optional<std::vector<BYTE>> saved_;
};

constexpr std::uint32_t kDirect = 1;
constexpr std::uint32_t kManualProxy = 2;

TEST(WindowsProxy, TheUsersInternetOptionsNameTheProxy) {
  SavedSettings settings;
  settings.Write(
      ConnectionSettings(kDirect | kManualProxy, "127.0.0.1:3128", "*.corp.test;<local>"));
  EXPECT_EQ(platform::SystemSettingsProxyFor("https://store.example.com/game"), "127.0.0.1:3128");
  EXPECT_EQ(platform::SystemSettingsProxyFor("https://files.corp.test/a.bin"), "")
      << "an exception of the settings";
  EXPECT_EQ(platform::SystemSettingsProxyFor("https://intranet/a.bin"), "") << "<local>";

  // One proxy per scheme: the one for https.
  settings.Write(ConnectionSettings(kDirect | kManualProxy, "http=h:80;https=s:8443", ""));
  EXPECT_EQ(platform::SystemSettingsProxyFor("https://store.example.com/game"), "s:8443");

  settings.Write(ConnectionSettings(kDirect, "", ""));
  EXPECT_EQ(platform::SystemSettingsProxyFor("https://store.example.com/game"), "");
}

}  // namespace
