// What the cases of POSIX mechanisms, which Windows lacks, do to a game: in
// its child, through GameSetup::inChild, or beside it.
#ifndef RPS_TESTS_POSIX_HOOKS_H
#define RPS_TESTS_POSIX_HOOKS_H

#include <initializer_list>

namespace rpstest {

// The exit status of a child that could not set up what its test needs,
// such as a mount without root: the test is then skipped.
const int cannotSetUp = 125;

// For GameSetup::inChild: makes standard output a pipe that nobody reads
// any more.
void outputToAbandonedPipe();

// For GameSetup::inChild: a fresh, empty tmpfs on each of `paths`, in a
// mount namespace of the game's own that nothing outside sees. Exits with
// cannotSetUp when it cannot, as without root.
void mountPrivateTmpfs(std::initializer_list<const char*> paths);

}  // namespace rpstest

#endif
