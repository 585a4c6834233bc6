// The processes that the tests start beside the game, and the bound on
// every wait for one: the hang guard.
#ifndef RPS_TESTS_PROCESSES_H
#define RPS_TESTS_PROCESSES_H

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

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

// In a child: runs the program that the command's first word names; exits
// with cannotRunProgram when it cannot.
[[noreturn]] void execCommand(const std::vector<std::string>& command);

// Runs a helper program with `environment` added, its standard streams on
// /dev/null so that it holds none of the tests' pipes, and waits for it; it
// is killed when it outlasts the hang guard.
void runQuietly(const std::vector<std::string>& command,
                const std::map<std::string, std::string>& environment = {});

// The processes whose working folder is `folder` or lies within it, as
// /proc shows them.
std::vector<pid_t> processesIn(const std::string& folder);

}  // namespace rpstest

#endif
