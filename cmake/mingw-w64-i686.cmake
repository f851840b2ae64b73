# Cross build for 32-bit Windows (i686) with MinGW-w64; the settings shared by both
# architectures are in mingw-w64.cmake.
set(TARNWICK_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
