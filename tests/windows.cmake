# The tests of the Windows build, cross-built from Debian and run under
# Wine, the emulator the toolchain file names. Now and then Wine fails to
# start a program, with exit status 1 and no output at all, which the game
# never does: the windows test preset gives each test a second try.
if(NOT CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "The tests of the Windows build run from Debian's cross build: "
    "cmake --workflow --preset windows (or configure with -DBUILD_TESTING=OFF to build the game alone)")
endif()

include(googletest_sources.cmake)
if(NOT TARGET GTest::gtest_main)
  message(FATAL_ERROR "The tests need more packages; on Debian: apt-get install libgtest-dev")
endif()

add_executable(rps_unit_tests game_rules_test.cpp)
target_link_libraries(rps_unit_tests PRIVATE rps_game GTest::gtest_main)
target_compile_options(rps_unit_tests PRIVATE ${RPS_WARNINGS})
# One test under Wine for all of them: listing them would start Wine
# outside of any test, where a failure to start it could not be retried.
add_test(NAME Windows.UnitTests COMMAND rps_unit_tests)

# Starts the game with standard handles that Windows can identify.
add_executable(windows_launcher windows_launcher.cpp)
target_compile_options(windows_launcher PRIVATE ${RPS_WARNINGS})

add_test(NAME Windows.PlaysUnderWine
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_test.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
    $<TARGET_FILE:rps> $<TARGET_FILE:windows_launcher>)
add_test(NAME Windows.NeedsNoMinGWLibrary
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/windows_dll_test.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:rps>)
set_tests_properties(Windows.PlaysUnderWine PROPERTIES TIMEOUT 300)

# Wine runs in the prefix that WINEPREFIX names when the build is
# configured, and otherwise in one of the build's own, which leaves ~/.wine
# alone. One test sets it up before the others, with a wineserver that
# holds none of CTest's pipes open.
add_test(NAME Windows.WinePrefix
  COMMAND sh -c "\"$1\" wineboot --init </dev/null >/dev/null 2>&1" sh ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(Windows.WinePrefix PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(Windows.UnitTests Windows.PlaysUnderWine PROPERTIES FIXTURES_REQUIRED wine)
if(NOT DEFINED ENV{WINEPREFIX})
  set_tests_properties(Windows.WinePrefix Windows.UnitTests Windows.PlaysUnderWine
    PROPERTIES ENVIRONMENT WINEPREFIX=${CMAKE_BINARY_DIR}/wine)
endif()
