# A static game takes no library preloaded, so its tests play a test twin
# of it, linked from the game's own objects and the tests' shims (see
# support/), whose definitions come first in a static link; nothing is
# preloaded.
add_executable(rps_test_twin $<TARGET_OBJECTS:rps_main> support/frozen_clock.cpp
  support/fail_once.cpp)
target_link_libraries(rps_test_twin PRIVATE rps_game rps_warnings)
target_compile_definitions(rps_test_twin PRIVATE RPS_LINKED_SHIMS)
set(test_game rps_test_twin)
set(clock_preload)
set(failure_preload)

# The static game itself, as it ships: no dynamic section, a scripted
# game, and a second game held off while the first waits.
if(programs_run)
  add_test(NAME Static.ShippedGamePlays
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} sh ${CMAKE_CURRENT_SOURCE_DIR}/static_game_test.sh
      $<TARGET_FILE:rps> ${PROJECT_SOURCE_DIR}/debian/tests/scripted-game)
  set_tests_properties(Static.ShippedGamePlays PROPERTIES TIMEOUT ${test_timeout})
endif()
