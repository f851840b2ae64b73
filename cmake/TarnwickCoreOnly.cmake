# The portable core alone: exec, platform, identity, tarnwick-id and their tests. Used for the
# Windows cross build, where Debian has no Qt, libcurl or OpenSSL to link; the dependency rule
# (the core links no Qt) is what makes this build possible.
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)

if(TARNWICK_BUILD_TESTS)
  enable_testing()
  # GoogleTest from the sources Debian's libgtest-dev ships, built with the cross compiler.
  set(TARNWICK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TARNWICK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  include(TarnwickTesting)
endif()

foreach(dir exec platform identity tools/tarnwick-id)
  add_subdirectory(${dir})
endforeach()

if(TARNWICK_BUILD_TESTS)
  foreach(module exec platform identity)
    add_subdirectory(tests/${module})
  endforeach()
endif()

tarnwick_check_qt_free(exec platform identity)
