// The DemoStore fixture for the Windows tests under Wine. The demo store stays a Linux program,
// and Wine cannot start and supervise one from a Windows process (docs/windows.md), so each
// store comes from demo-store-launcher, a Linux process that scripts/test-windows starts and
// whose address is in TARNWICK_DEMO_LAUNCHER: it starts the store exactly as the Linux fixture
// does (a free port on 127.0.0.1, a fresh state folder, its own CA) and stops it when this
// fixture closes its connection. The admin requests go to the store over HTTPS with libcurl.
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "demo_store.h"

namespace testsupport {
namespace {

// The Windows name of a path on the Linux side: Wine's drive Z: is the Linux root.
std::string WindowsPathOf(const std::string& unixPath) { return "Z:" + unixPath; }

// The Linux name of a Windows path (Wine's own export; the launcher makes links there).
std::string UnixPathOf(const std::string& windowsPath) {
  using Convert = char*(CDECL*)(LPCWSTR);
  const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (convert == nullptr) throw std::runtime_error("not running under Wine");
  const int length = MultiByteToWideChar(CP_UTF8, 0, windowsPath.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, windowsPath.c_str(), -1, wide.data(), length);
  char* unixName = convert(wide.c_str());
  if (unixName == nullptr) throw std::runtime_error("no Linux name for " + windowsPath);
  std::string result(unixName);
  HeapFree(GetProcessHeap(), 0, unixName);
  return result;
}

void EnsureWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("WSAStartup failed");
}

SOCKET ConnectToLauncher() {
  EnsureWinsock();
  const char* address = std::getenv("TARNWICK_DEMO_LAUNCHER");
  if (address == nullptr || std::strchr(address, ':') == nullptr)
    throw std::runtime_error("TARNWICK_DEMO_LAUNCHER is not set (scripts/test-windows sets it)");
  const char* colon = std::strchr(address, ':');
  const std::string host(address, static_cast<std::size_t>(colon - address));
  const int port = std::atoi(colon + 1);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<u_short>(port));
  inet_pton(AF_INET, host.c_str(), &target.sin_addr);
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    if (s != INVALID_SOCKET) closesocket(s);
    throw std::runtime_error(std::string("cannot reach demo-store-launcher at ") + address);
  }
  return s;
}

// One request line to the launcher and its answer line; throws on ERROR.
std::string Ask(SOCKET s, const std::string& line) {
  const std::string text = line + "\n";
  std::size_t sent = 0;
  while (sent < text.size()) {
    const int n = send(s, text.data() + sent, static_cast<int>(text.size() - sent), 0);
    if (n <= 0) throw std::runtime_error("demo-store-launcher went away");
    sent += static_cast<std::size_t>(n);
  }
  std::string answer;
  char c;
  while (recv(s, &c, 1, 0) == 1 && c != '\n') answer.push_back(c);
  if (answer.rfind("OK", 0) != 0) throw std::runtime_error("demo-store-launcher: " + answer);
  return answer.size() > 3 ? answer.substr(3) : std::string();
}

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

std::unique_ptr<DemoStore> DemoStore::Start(const nlohmann::json& scenario, Options options) {
  if (!options.stateDir.empty())
    throw std::runtime_error("a state folder of the caller's is not supported under Wine");
  std::unique_ptr<DemoStore> store(new DemoStore());
  const SOCKET s = ConnectToLauncher();
  store->launcher_ = static_cast<std::intptr_t>(s);
  const auto answer =
      nlohmann::json::parse(Ask(s, "START " + nlohmann::json{{"scenario", scenario},
                                                             {"auto_pay", options.autoPaySeconds},
                                                             {"verbose", options.verbose}}
                                                  .dump()));
  store->baseUrl_ = answer.at("base_url");
  store->caFile_ = WindowsPathOf(answer.at("ca_file"));
  store->stateDir_ = WindowsPathOf(answer.at("state_dir"));
  store->port_ = std::stoi(store->baseUrl_.substr(store->baseUrl_.rfind(':') + 1));
  return store;
}

DemoStore::~DemoStore() { Stop(); }

void DemoStore::Stop() {
  if (launcher_ < 0) return;
  const auto s = static_cast<SOCKET>(launcher_);
  try {
    Ask(s, "STOP");
  } catch (const std::exception&) {
    // closing the connection stops the store as well
  }
  closesocket(s);
  launcher_ = -1;
}

std::shared_ptr<void> DemoStore::LinkToFullDevice(const std::string& path) const {
  const std::string unixPath = UnixPathOf(path);
  const auto s = static_cast<SOCKET>(launcher_);
  Ask(s, "FULL " + unixPath);
  return {nullptr, [s, unixPath](void*) {
            try {
              Ask(s, "UNLINK " + unixPath);
            } catch (const std::exception&) {
              // the store is gone: the launcher has nothing left to do for this test
            }
          }};
}

nlohmann::json DemoStore::Admin(const std::string& method, const std::string& path,
                                const nlohmann::json& body) const {
  CURL* handle = curl_easy_init();
  if (handle == nullptr) throw std::runtime_error("curl_easy_init failed");
  std::string reply;
  const std::string url = baseUrl_ + path;
  const std::string payload = body.dump();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_CAINFO, caFile_.c_str());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
  if (method != "GET") {
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, payload.c_str());
  }
  const CURLcode result = curl_easy_perform(handle);
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(handle);
  curl_slist_free_all(headers);
  if (result != CURLE_OK)
    throw std::runtime_error("demo-store admin request failed: " + path + ": " +
                             curl_easy_strerror(result));
  if (status != 200) throw std::runtime_error("demo-store admin " + path + ": " + reply);
  return nlohmann::json::parse(reply);
}

}  // namespace testsupport
