// The hang guard: the bound on every wait of the tests, for a game or for
// anything a game should do.
#ifndef RPS_TESTS_HANG_GUARD_H
#define RPS_TESTS_HANG_GUARD_H

#include <chrono>
#include <functional>

namespace rpstest {

// How long a test waits for a game, or for anything a game should do,
// before it decides the game hangs: the game is then stopped, with every
// process in its folder, and the test fails with an exception that ends
// it, well within CTest's timeout, so that its folders are removed.
const std::chrono::seconds hangGuard(30);
// The guard of a case that expects the game to hang, which waits only to
// see that the runner stops it: a game that hangs does so at any length.
const std::chrono::seconds expectedHangGuard(1);

// Checks `condition` every millisecond until it holds; false when it still
// does not once `guard` has passed.
bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds guard = hangGuard);

}  // namespace rpstest

#endif
