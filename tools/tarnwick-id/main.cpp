// tarnwick-id: prints this machine's identity as the client computes it. Customer service asks
// users for their id with it; the checks compare its output between runs.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "identity/identity.h"
#ifdef TARNWICK_ID_NETWORK
#include "net/versions.h"
#endif
#include "platform/os.h"

namespace {

void PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: tarnwick-id             print the fingerprint string and the user id\n"
      "       tarnwick-id --pieces    print the twelve pieces and the source of each\n"
      "       tarnwick-id --system    print the system's version, product name and machine\n"
      "                               architecture, as the store's User-Agent reports them,\n"
      "                               and the network and TLS libraries the program carries\n"
      "       tarnwick-id --channel NAME\n"
      "                               print the channel code of an executable name\n",
      out);
}

// Root reads the firmware tables and the disk's IDENTIFY data, which the client, run as a normal
// user, cannot: the id printed would then not be the one the store receives. Standard output is
// left as it is, for scripts. Only on Linux: elevation on Windows is not looked at.
void WarnWhenRoot() {
#ifndef _WIN32
  if (::geteuid() != 0) return;
  std::fputs(
      "tarnwick-id: warning: running as root. Root reads identity sources (the firmware tables, "
      "the disk's IDENTIFY data) that the client, run as a normal user, cannot read, so the "
      "client may send another id. Run tarnwick-id as the user who runs the client to see the "
      "id the store receives.\n",
      stderr);
#endif
}

int PrintIdentity() {
  const std::string fingerprint = identity::BuildFingerprint();
  // Brackets show where the string ends: it may end with a space.
  std::printf("fingerprint: [%s]\n", fingerprint.c_str());
  std::printf("user id: %s\n", identity::MakeUserId(fingerprint).c_str());
  return 0;
}

int PrintPieces() {
  const auto pieces = identity::ReadFingerprintPieces();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto& piece = pieces[i];
    std::printf("%2zu  %-20s  %-30s  %s\n", i + 1, piece.label.c_str(), piece.source.c_str(),
                piece.text ? piece.text->c_str() : "(left out)");
  }
  const std::string fingerprint = identity::JoinFingerprint(pieces);
  std::printf("user id: %s\n", identity::MakeUserId(fingerprint).c_str());
  return 0;
}

int PrintSystem() {
  const auto version = platform::ReadOsVersion();
  if (version) {
    std::printf("system: %u.%u.%u; ", static_cast<unsigned>(version->major),
                static_cast<unsigned>(version->minor), static_cast<unsigned>(version->build));
  } else {
    std::printf("system: (no version); ");
  }
  std::printf("%s; %s\n", platform::ReadOsProductName().c_str(),
              platform::ReadMachineArchitecture().c_str());
  // The TLS library the program carries: what a support person asks for first about a
  // connection that fails on one machine only.
#ifdef TARNWICK_ID_NETWORK
  std::printf("network: %s\n", net::NetworkLibraryVersions().c_str());
#endif
  return 0;
}

int PrintChannel(const std::string& name) {
  // The same preparation start-up applies to its own path: folder and last extension removed.
  const std::string baseName = platform::RemoveExtension(platform::StripPath(name));
  const auto code = identity::ParseChannelCode(baseName);
  std::printf("%s\n", code ? code->c_str() : "main");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    WarnWhenRoot();
    return PrintIdentity();
  }
  const std::string_view option = argv[1];
  if (option == "--pieces" && argc == 2) {
    WarnWhenRoot();
    return PrintPieces();
  }
  if (option == "--system" && argc == 2) {
    return PrintSystem();
  }
  if (option == "--channel" && argc == 3) {
    return PrintChannel(argv[2]);
  }
  if ((option == "--help" || option == "-h") && argc == 2) {
    PrintUsage(stdout);
    return 0;
  }
  PrintUsage(stderr);
  return 2;
}
