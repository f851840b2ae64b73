// tarnwick-id as customer service asks users to run it: standard output is the client's own
// identity, and a run as root says on standard error why its id may not be the client's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "identity/identity.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

ToolRun RunTool(const std::string& prefix) {
  const fs::path errFile =
      fs::temp_directory_path() / ("tarnwick-id-err-" + std::to_string(::getpid()));
  const std::string command = prefix + std::string(TARNWICK_ID_PATH) + " 2>" + errFile.string();
  ToolRun run;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      run.out.append(buffer, n);
    }
    run.status = ::pclose(pipe);
  }
  std::ifstream in(errFile);
  std::ostringstream err;
  err << in.rdbuf();
  run.err = err.str();
  fs::remove(errFile);
  return run;
}

TEST(TarnwickId, RootIsWarnedOnStandardErrorOnly) {
  const ToolRun run = RunTool("");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string fingerprint = identity::BuildFingerprint();
  EXPECT_EQ(run.out, "fingerprint: [" + fingerprint +
                         "]\nuser id: " + identity::MakeUserId(fingerprint) + "\n");
  const bool warned = run.err.find("running as root") != std::string::npos &&
                      run.err.find("as the user who runs the client") != std::string::npos;
  EXPECT_EQ(warned, ::geteuid() == 0) << run.err;

  if (::geteuid() != 0) {
    std::printf("not root: the warning itself is not shown in this run\n");
    return;
  }
  if (std::system("command -v setpriv >/dev/null 2>&1") != 0) {
    std::printf("setpriv is not installed: the run as a normal user is left out\n");
    return;
  }
  // The same tool as a normal user warns about nothing.
  const ToolRun asUser = RunTool("setpriv --reuid=65534 --regid=65534 --clear-groups ");
  ASSERT_EQ(asUser.status, 0) << asUser.err;
  EXPECT_EQ(asUser.err, "");
  EXPECT_NE(asUser.out.find("user id: "), std::string::npos);
}

}  // namespace
