#pragma once
// Forced into the Windows builds of the test programs (tests/support/CMakeLists.txt): the POSIX
// calls the shared tests use to set up a case, on the C runtime's own calls, so that the store
// and download tests compile unchanged for Windows.
#ifdef _WIN32
#include <process.h>
#include <stdlib.h>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (overwrite == 0 && getenv(name) != nullptr) {
    return 0;
  }
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

// An empty value removes the variable, from the C runtime's copy and the process's.
inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }
#endif
