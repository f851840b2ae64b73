#pragma once
// The package tests' helpers: a child process that is always stopped (RAII), an X server of the
// test's own (Xvfb -displayfd, so the test learns the display number it really got) and running a
// command line with its output collected.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace packagetest {

// Runs `argv` (its first element looked up in PATH when it has no slash) with the current
// environment plus `env`, standard output and error appended to
// `logPath`. Stop() (also run by the destructor) sends SIGTERM, waits up to 5 s, then SIGKILL.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               const std::string& logPath);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Running();
  void Stop();
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// An X server without window manager or compositor, on the first free display.
class XServer {
 public:
  // Throws std::runtime_error when Xvfb does not announce its display within `deadline`.
  XServer(const std::string& logPath, std::chrono::seconds deadline);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  std::string Display() const { return ":" + std::to_string(display_); }

 private:
  pid_t pid_ = -1;
  int display_ = -1;
};

struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Runs a shell command line; its output is captured.
CommandResult RunCommand(const std::string& commandLine);

// Quotes `text` for the shell.
std::string Quote(const std::string& text);

}  // namespace packagetest
