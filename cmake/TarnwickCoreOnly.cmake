# The portable core alone: exec, platform, identity, tarnwick-id and their tests, and with the
# libraries of scripts/windows-deps (-DTARNWICK_WINDOWS_DEPS=<prefix>, see the toolchain file)
# store and download and their tests too. Used for the Windows cross build, where Debian has no
# Qt, libcurl or OpenSSL to link; the dependency rule (the core links no Qt) is what makes this
# build possible.
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
if(WIN32)
  # Resources: every program's version resource, and the client's skin, icon and manifest.
  enable_language(RC)
endif()

set(TARNWICK_WINDOWS_DEPS "" CACHE PATH
    "Prefix of the static OpenSSL, libcurl and libzip for Windows (scripts/windows-deps)")
set(core_modules exec platform identity)
if(TARNWICK_WINDOWS_DEPS)
  find_package(OpenSSL REQUIRED)
  # curl's own CMake package: CURL::libcurl with CURL_STATICLIB and the system libraries a static
  # libcurl needs.
  find_package(CURL CONFIG REQUIRED)
  # nlohmann-json is headers only: the build machine's (Debian's nlohmann-json3-dev), copied
  # into the build tree so that no other header of the build machine is on the include path.
  find_path(TARNWICK_NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(COPY ${TARNWICK_NLOHMANN_JSON_DIR}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/host-headers)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE
                             ${CMAKE_BINARY_DIR}/host-headers)
  list(APPEND core_modules net store download)
endif()

if(TARNWICK_BUILD_TESTS)
  enable_testing()
  # GoogleTest from the sources Debian's libgtest-dev ships, built with the cross compiler.
  set(TARNWICK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TARNWICK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  include(TarnwickTesting)
endif()

foreach(dir ${core_modules} tools/tarnwick-id)
  add_subdirectory(${dir})
endforeach()

# The window kit (its portable part kit_core, and kit with the Win32 backend) needs
# libzip and pugixml from the same prefix.
if(TARNWICK_WINDOWS_DEPS)
  add_subdirectory(kit)
  if(WIN32)
    # The skin as the program's resources, the gallery that renders every window of it, and the
    # client: its pages, start-up and main window, tarnwick.exe and the walkthrough that buys
    # through it.
    add_subdirectory(skin)
    add_subdirectory(tools/kit-gallery)
    add_subdirectory(pages)
    add_subdirectory(app)
    add_subdirectory(tools/walkthrough)
  endif()
endif()

if(TARNWICK_BUILD_TESTS)
  if(TARNWICK_WINDOWS_DEPS)
    add_subdirectory(tests/support)
    add_subdirectory(tests/kit)
    if(WIN32)
      # The pages on the Win32 backend: the same page code, its boxes and timers on real windows.
      add_subdirectory(tests/pages)
    endif()
  endif()
  foreach(module ${core_modules})
    add_subdirectory(tests/${module})
  endforeach()
endif()

tarnwick_check_qt_free(${core_modules} kit_core)

if(WIN32)
  # What the system shows for the programs (Explorer's properties, the firewall's and the
  # elevation prompts' dialogs).
  include(TarnwickVersionResource)
  set(program_descriptions
      "tarnwick=Tarnwick store client"
      "tarnwick-id=Tarnwick machine identity"
      "tarnwick-walkthrough=Tarnwick client with a purchase driver"
      "kit-gallery=Tarnwick skin gallery")
  foreach(entry ${program_descriptions})
    string(REPLACE "=" ";" entry "${entry}")
    list(GET entry 0 target)
    list(GET entry 1 description)
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES TARNWICK_FILE_DESCRIPTION "${description}")
    endif()
  endforeach()
  # The client ships as Tarnwick.exe (renamed by the buyer's channel, which the resource keeps).
  if(TARGET tarnwick)
    set_target_properties(tarnwick PROPERTIES TARNWICK_ORIGINAL_NAME "Tarnwick.exe")
  endif()
  tarnwick_add_version_resources()
endif()
