include(GoogleTest)

# tarnwick_add_test(NAME <exe> LABEL <module> SOURCES ... LIBS ... [QT] [SERIAL]
#                   [SUITE_LABELS <module>=<gtest filter> ...])
# One GoogleTest executable per module; every test case carries the module's label so that
# `ctest -L <module>` runs one module. QT sets the offscreen platform for window tests. SERIAL
# runs each case with no other test beside it (cases that move the real pointer of a shared
# display).
# SUITE_LABELS gives the cases that a filter matches another module's label, for an executable
# that tests two modules through one fixture (the pages through the main window); the rest keep
# LABEL.
function(tarnwick_add_test)
  cmake_parse_arguments(T "QT;SERIAL" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;SUITE_LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  tarnwick_warnings(${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
          "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
          "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
  if(T_QT)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set(serial "")
  if(T_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  set(others "")
  foreach(entry IN LISTS T_SUITE_LABELS)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 label)
    list(GET pair 1 filter)
    gtest_discover_tests(${T_NAME}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${filter}"
      PROPERTIES LABELS ${label} TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}" ${serial})
    string(APPEND others ":${filter}")
  endforeach()
  set(filter_args "")
  if(others)
    string(SUBSTRING "${others}" 1 -1 others)
    set(filter_args TEST_FILTER "-${others}")
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    ${filter_args}
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}" ${serial})
endfunction()
