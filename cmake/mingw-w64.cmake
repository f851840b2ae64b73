# Cross build for Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix for 64-bit,
# g++-mingw-w64-i686-posix for 32-bit Windows), included by the toolchain file of each
# architecture (mingw-w64-x86_64.cmake, mingw-w64-i686.cmake) after it set TARNWICK_MINGW_ARCH.
# The posix thread model is the one whose libstdc++ has std::thread and std::mutex.
if(NOT TARNWICK_MINGW_ARCH MATCHES "^(x86_64|i686)$")
  message(FATAL_ERROR "TARNWICK_MINGW_ARCH must be x86_64 or i686, not '${TARNWICK_MINGW_ARCH}'")
endif()
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${TARNWICK_MINGW_ARCH})

set(TARNWICK_MINGW_PREFIX ${TARNWICK_MINGW_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${TARNWICK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARNWICK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TARNWICK_MINGW_PREFIX}-windres)

# Libraries and headers come from the MinGW tree only (zlib: libz-mingw-w64-dev); programs from
# the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TARNWICK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The static OpenSSL, libcurl and libzip that scripts/windows-deps builds, when
# -DTARNWICK_WINDOWS_DEPS=<prefix> names its prefix: the find roots above would keep
# CMAKE_PREFIX_PATH alone from reaching it, and pkg-config reads the prefix's .pc files only,
# never the build machine's.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARNWICK_WINDOWS_DEPS)
if(TARNWICK_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${TARNWICK_WINDOWS_DEPS})
  list(PREPEND CMAKE_PREFIX_PATH ${TARNWICK_WINDOWS_DEPS})
  set(ENV{PKG_CONFIG_LIBDIR} ${TARNWICK_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
  set(OPENSSL_USE_STATIC_LIBS ON)
  set(OPENSSL_ROOT_DIR ${TARNWICK_WINDOWS_DEPS})
endif()

# Windows 7 SP1 is the oldest system the client runs on: the SDK then declares nothing newer, and
# what newer systems add (per-monitor DPI and the like) is looked up at run time.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601")
set(CMAKE_RC_FLAGS_INIT "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601")

# Static runtime and zlib: the executables run from any folder without MinGW's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

# Tests and test discovery run the executables through Wine. The prefix lives in the build tree
# so a build never touches the user's own ~/.wine; WINEDEBUG keeps Wine's notes out of the
# test output.
# 64-bit programs go to Wine's 64-bit loader itself: Debian's `wine` runs the 32-bit one whenever
# wine32 is installed, which fails on a kernel that cannot run 32-bit programs.
set(tarnwick_wine_env "")
if(TARNWICK_MINGW_ARCH STREQUAL "x86_64")
  find_program(TARNWICK_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
  if(TARNWICK_WINE)
    set(tarnwick_wine_env WINELOADER=${TARNWICK_WINE})
  endif()
endif()
find_program(TARNWICK_WINE NAMES wine)
if(TARNWICK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
      ${tarnwick_wine_env} ${TARNWICK_WINE})
endif()
