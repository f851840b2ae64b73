# Precompiled headers for the heavy headers most of our sources include: nlohmann/json, the
# kit's API and, in tests, GoogleTest. Applied after every target exists, by target name, so the
# folders' own CMakeLists stay about what they build. ccache caches both the header and its users
# (CCACHE_SLOPPINESS in the launcher, see the top-level CMakeLists.txt).
option(TARNWICK_PCH "Precompile the heavy headers" ON)

function(tarnwick_precompile)
  cmake_parse_arguments(P "" "" "TARGETS;HEADERS" ${ARGN})
  if(NOT TARNWICK_PCH)
    return()
  endif()
  foreach(target ${P_TARGETS})
    if(TARGET ${target})
      target_precompile_headers(${target} PRIVATE ${P_HEADERS})
    endif()
  endforeach()
endfunction()

tarnwick_precompile(TARGETS store download test_support demo-store
  HEADERS <nlohmann/json.hpp> <string> <vector> <map> <functional>)
tarnwick_precompile(TARGETS pages app tarnwick-walkthrough
  HEADERS <nlohmann/json.hpp> [["kit/kit.h"]] <string> <vector> <map> <functional>)
tarnwick_precompile(TARGETS app_tests
  HEADERS <gtest/gtest.h> <nlohmann/json.hpp> [["kit/kit.h"]] <string> <vector> <map>)
tarnwick_precompile(TARGETS store_tests download_tests reliability_tests e2e_tests
  HEADERS <gtest/gtest.h> <nlohmann/json.hpp> <string> <vector>)
tarnwick_precompile(TARGETS identity_tests exec_tests platform_tests kit_tests
  HEADERS <gtest/gtest.h> <string> <vector>)
