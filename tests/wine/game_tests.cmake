# The game-tests build that the Windows cross build makes (see
# windows_build.cmake): the suite, built for this machine, plays the
# Windows game's test twin, which has its clock linked in, through Wine
# (world_wine.cpp). The failure library is preloaded into Wine, which
# writes the game's files, and into a Wine server of the game's own.
add_preloaded_shim(fail_once)
add_dependencies(harness fail_once)

target_sources(harness PRIVATE wine/world_wine.cpp)
target_compile_definitions(harness PUBLIC RPS_GAME_ON_WINDOWS)
target_compile_definitions(harness PRIVATE RPS_PATH="${RPS_WINDOWS_GAME}"
  RPS_WINE_PATH="${RPS_WINE}" RPS_WINESERVER_PATH="${RPS_WINESERVER}"
  RPS_LAUNCHER_PATH="${RPS_WINDOWS_LAUNCHER}" FAIL_ONCE_LIBRARY="$<TARGET_FILE:fail_once>")

# The cross build includes this file, which names the suite's tests by
# the discovery's own include files, to run them among its own.
gtest_discover_tests(rps_tests TEST_FILTER "-${posix_cases}"
  PROPERTIES TIMEOUT ${test_timeout} LABELS "every system")
get_property(discovered DIRECTORY PROPERTY TEST_INCLUDE_FILES)
list(TRANSFORM discovered REPLACE "(.+)" "include(\"\\1\")\n")
list(JOIN discovered "" includes)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/suite_tests.cmake CONTENT "${includes}")
