include(GoogleTest)

# tarnwick_add_test(NAME <exe> LABEL <module> SOURCES ... LIBS ... [QT])
# One GoogleTest executable per module; every test case carries the module's label so that
# `ctest -L <module>` runs one module. QT sets the offscreen platform for window tests.
function(tarnwick_add_test)
  cmake_parse_arguments(T "QT" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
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
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
endfunction()
