# Cross build for 64-bit Windows (x86_64) with MinGW-w64; the settings shared by both
# architectures are in mingw-w64.cmake.
set(TARNWICK_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
