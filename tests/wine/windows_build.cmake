# The tests of the Windows build, cross-built from Debian and run under
# Wine, the emulator the toolchain file names. The unit tests are built for
# Windows. The game is played by the same end-to-end suite as a Linux game,
# built for this machine in a build of its own, game-tests/, which plays a
# test twin of the game through Wine: the game's own objects, with a clock
# that the tests freeze (see game_tests.cmake).
if(NOT CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "The tests of the Windows build run from Debian's cross build: "
    "cmake --workflow --preset windows (or configure with -DBUILD_TESTING=OFF to build the game alone)")
endif()

include(googletest_sources.cmake)
if(NOT TARGET GTest::gtest_main)
  message(FATAL_ERROR "The tests need more packages; on Debian: apt-get install libgtest-dev")
endif()

add_executable(rps_unit_tests game_rules_test.cpp)
target_link_libraries(rps_unit_tests PRIVATE rps_game GTest::gtest_main rps_warnings)
# One test under Wine for all of them: listing them would start Wine
# outside of any test.
add_test(NAME Windows.UnitTests COMMAND rps_unit_tests)
add_test(NAME Windows.NeedsNoMinGWLibrary
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/dll_test.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:rps>)
add_test(NAME Windows.ShippedGamePlays
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/shipped_test.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
    $<TARGET_FILE:rps> ${PROJECT_SOURCE_DIR}/debian/tests/scripted-game)

# Starts the game with standard handles that Windows can identify.
add_executable(windows_launcher wine/launcher.cpp)
target_include_directories(windows_launcher PRIVATE support)
target_link_libraries(windows_launcher PRIVATE rps_warnings)

add_executable(rps_test_twin $<TARGET_OBJECTS:rps_main> support/frozen_clock.cpp)
target_link_libraries(rps_test_twin PRIVATE rps_game rps_warnings)

# Wine runs in the prefix that WINEPREFIX names when the build is
# configured, and otherwise in one of the build's own, which leaves ~/.wine
# alone.
if(DEFINED ENV{WINEPREFIX})
  set(wine_prefix)
else()
  set(wine_prefix ${CMAKE_BINARY_DIR}/wine)
endif()
# What every test that runs Wine needs, set on each: a prefix, and Wine's
# own messages and its offers to install Mono and Gecko kept off the tests'
# standard error.
set(wine_environment WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=")
if(wine_prefix)
  list(APPEND wine_environment WINEPREFIX=${wine_prefix})
endif()
get_filename_component(wine_folder ${CMAKE_CROSSCOMPILING_EMULATOR} DIRECTORY)
find_program(WINESERVER NAMES wineserver64 wineserver HINTS ${wine_folder} REQUIRED)

# The sources are here, so nothing is downloaded: an empty DOWNLOAD_COMMAND
# also spares the check that globs SOURCE_DIR, which finds no file in a
# checkout whose path holds "[".
include(ExternalProject)
ExternalProject_Add(game_tests
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  DOWNLOAD_COMMAND ""
  BINARY_DIR ${CMAKE_BINARY_DIR}/game-tests
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
    -DRPS_WINDOWS_GAME=$<TARGET_FILE:rps_test_twin>
    -DRPS_WINDOWS_LAUNCHER=$<TARGET_FILE:windows_launcher>
    -DRPS_WINE=${CMAKE_CROSSCOMPILING_EMULATOR}
    -DRPS_WINESERVER=${WINESERVER}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  DEPENDS rps_test_twin windows_launcher)
# CTest lists the suite's tests among this build's own, by the file that
# the suite's build writes, with what Wine needs; the discovery names its
# tests in the variable rps_tests_TESTS.
file(WRITE ${CMAKE_BINARY_DIR}/suite_tests.cmake
  "include(\"${CMAKE_BINARY_DIR}/game-tests/tests/suite_tests.cmake\")\n"
  "set_tests_properties(\${rps_tests_TESTS} PROPERTIES\n"
  "  ENVIRONMENT \"${wine_environment}\" FIXTURES_REQUIRED wine)\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/suite_tests.cmake)

# The prefix is set up before any test, by a Wine server that holds none
# of CTest's pipes open; it has gone, and saved the prefix's registry, once
# the test ends. Once the last test has run, the server that the games
# kept is stopped and waited for; then no server may be left in the
# prefix, which a server started for the purpose shows the check to find,
# and to stop: the check passes once it has. Its last call, after every
# stop, removes the folder that the servers left.
add_test(NAME Windows.WinePrefix
  COMMAND sh -c "\"$1\" wineboot --init </dev/null >/dev/null 2>&1 && \"$2\" -w"
    sh ${CMAKE_CROSSCOMPILING_EMULATOR} ${WINESERVER})
add_test(NAME Windows.WineServerStopped
  COMMAND sh -c "\"$1\" -k 2>/dev/null; \"$1\" -w" sh ${WINESERVER})
set(no_server_left ${CMAKE_CURRENT_LIST_DIR}/server_left_test.sh)
add_test(NAME Windows.NoWineServerLeft COMMAND sh ${no_server_left} ${WINESERVER})
add_test(NAME Windows.NoWineServerLeftFindsOne
  COMMAND sh -c "\"$1\" -p && ! sh \"$2\" \"$1\" && sh \"$2\" \"$1\"; found=$?; \"$1\" -k 2>/dev/null; \"$1\" -w; sh \"$2\" \"$1\" >/dev/null; exit $found"
    sh ${WINESERVER} ${no_server_left})
set_tests_properties(Windows.WinePrefix PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(Windows.WineServerStopped Windows.NoWineServerLeft
  Windows.NoWineServerLeftFindsOne PROPERTIES FIXTURES_CLEANUP wine)
set_tests_properties(Windows.NoWineServerLeft PROPERTIES DEPENDS Windows.WineServerStopped)
set_tests_properties(Windows.NoWineServerLeftFindsOne PROPERTIES DEPENDS Windows.NoWineServerLeft)
set_tests_properties(Windows.UnitTests Windows.ShippedGamePlays PROPERTIES FIXTURES_REQUIRED wine)
set_tests_properties(Windows.WinePrefix Windows.WineServerStopped Windows.NoWineServerLeft
  Windows.NoWineServerLeftFindsOne Windows.UnitTests Windows.ShippedGamePlays
  PROPERTIES ENVIRONMENT "${wine_environment}")
