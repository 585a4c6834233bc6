# A Linux game, played natively or through the emulator that a build for
# another CPU names (emulator.cmake). A dynamic game takes the tests' shims
# preloaded (preloaded_shims.cmake); a static game cannot, and a test twin
# of it that has them linked in is played instead (test_twin.cmake). Either
# file names the game that the suite plays, test_game, and the shims to
# preload, clock_preload and failure_preload, which are empty for the twin.

include(${CMAKE_CURRENT_LIST_DIR}/emulator.cmake)
if(RPS_STATIC_LINK)
  include(${CMAKE_CURRENT_LIST_DIR}/test_twin.cmake)
else()
  include(${CMAKE_CURRENT_LIST_DIR}/preloaded_shims.cmake)
endif()

target_sources(harness PRIVATE linux/world_linux.cpp linux/posix_hooks.cpp)
target_include_directories(harness PUBLIC linux)
target_compile_definitions(harness PRIVATE RPS_PATH="$<TARGET_FILE:${test_game}>"
  FROZEN_CLOCK_LIBRARY="${clock_preload}" FAIL_ONCE_LIBRARY="${failure_preload}")
add_dependencies(harness ${test_game})

add_executable(rps_unit_tests game_rules_test.cpp)
target_link_libraries(rps_unit_tests PRIVATE rps_game GTest::gtest_main rps_warnings)

if(programs_run)
  gtest_discover_tests(rps_unit_tests)
  gtest_discover_tests(rps_tests TEST_FILTER "-${posix_cases}"
    PROPERTIES TIMEOUT ${test_timeout} LABELS "every system")
  gtest_discover_tests(rps_tests TEST_FILTER "${posix_cases}" PROPERTIES TIMEOUT ${test_timeout} LABELS POSIX)

  # The installed game runs through the emulator too, where there is one.
  add_test(NAME Install.GameAndManualPage
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} sh ${CMAKE_CURRENT_SOURCE_DIR}/install_test.sh
      ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR})
  set_tests_properties(Install.GameAndManualPage PROPERTIES TIMEOUT ${test_timeout})
endif()
