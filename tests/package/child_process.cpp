/*
 * Starts and stops the processes the package tests need, and runs shell commands for them. Both
 * classes fork, send the child's output to a log and exec, and both end their child through
 * StopProcess. XServer's constructor also blocks until the server has written its display number
 * into a pipe, so Display() is valid as soon as the object exists. RunCommand goes through popen
 * instead and returns when the command has ended.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

namespace packagetest {
namespace {

// Waits for `pid` to end, at most `deadline`; true when it has ended (and was reaped).
bool WaitForExit(pid_t pid, std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (true) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // A negative result, such as no child left to wait for, also counts as ended.
    if (done == pid || done < 0) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polling a process, no ordering
  }
}

void StopProcess(pid_t pid) {
  // kill() with 0 or -1 would signal a whole group of processes, so an unset pid must stop here.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!WaitForExit(pid, std::chrono::seconds(5))) {
    kill(pid, SIGKILL);
    WaitForExit(pid, std::chrono::seconds(5));
  }
}

// The pointers lead into `strings`, which must outlive them unchanged; the closing null is what
// execvp needs to find the end.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env,
                           const std::string& logPath) {
  std::vector<std::string> args = argv;
  std::vector<char*> cargs = CStrings(args);
  const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log < 0) throw std::runtime_error("cannot open " + logPath);
  pid_ = fork();
  if (pid_ == 0) {
    // A test that dies (timeout, crash) takes its children along instead of leaving them behind.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Set after the fork, so the test's own environment stays as it was.
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    execvp(cargs[0], cargs.data());  // a bare name (setpriv) is looked up in PATH
    // _exit skips the exit handlers and stdio buffers copied from the test. A failed exec does not
    // throw; it shows as Running() turning false.
    _exit(127);
  }
  close(log);
  if (pid_ < 0) throw std::runtime_error("fork failed");
}

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    // The child is reaped and its pid may be reused, so Stop() must not signal it.
    pid_ = -1;
    return false;
  }
  return true;
}

void ChildProcess::Stop() {
  StopProcess(pid_);
  pid_ = -1;
}

XServer::XServer(const std::string& logPath, std::chrono::seconds deadline) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The write end must survive exec: Xvfb writes the display number into it.
    const int announce = dup(fds[1]);
    if (log >= 0) {
      dup2(log, STDOUT_FILENO);
      dup2(log, STDERR_FILENO);
    }
    const std::string fd = std::to_string(announce);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (log >= 0) close(log);
  // With this copy open, read() would never report the end of the pipe if Xvfb died early.
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    throw std::runtime_error("fork failed");
  }
  std::string number;
  const auto until = std::chrono::steady_clock::now() + deadline;
  // The number may come in pieces; only the newline shows it is whole.
  while (number.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[32];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    // The destructor does not run when a constructor throws, so the server is stopped here.
    StopProcess(pid_);
    throw std::runtime_error("Xvfb did not announce a display (see " + logPath + ")");
  }
  display_ = std::atoi(number.c_str());
}

XServer::~XServer() { StopProcess(pid_); }

CommandResult RunCommand(const std::string& commandLine) {
  CommandResult result;
  const std::string full = commandLine + " 2>&1";
  // Keeps the status from pclose, which unique_ptr would otherwise drop. The inner block closes
  // the pipe before `status` is read.
  struct PipeCloser {
    int* status;
    void operator()(FILE* f) const { *status = pclose(f); }
  };
  int status = -1;
  {
    std::unique_ptr<FILE, PipeCloser> pipe(popen(full.c_str(), "r"), PipeCloser{&status});
    if (!pipe) return result;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
      result.output.append(buffer.data(), n);
  }
  // A shell ended by a signal has no exit code and gives -1, as a failed popen does.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A quote inside closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

}  // namespace packagetest
