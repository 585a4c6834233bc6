# A dynamic game is played as it is built, with the tests' shims
# preloaded: frozen_clock freezes its clock, and fail_once makes a write,
# the emptying, the lock or the close of its transcript fail (see
# support/).
add_preloaded_shim(frozen_clock)
add_preloaded_shim(fail_once)
set(test_game rps)
set(clock_preload $<TARGET_FILE:frozen_clock>)
set(failure_preload $<TARGET_FILE:fail_once>)
add_dependencies(harness frozen_clock fail_once)
