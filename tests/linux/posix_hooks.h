// What the cases of POSIX mechanisms, which Windows lacks, do to a game: in
// its child, through GameSetup::inChild, or beside it.
#ifndef RPS_TESTS_POSIX_HOOKS_H
#define RPS_TESTS_POSIX_HOOKS_H

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

#include "exit_statuses.h"

namespace rpstest {

// The exit status of a child that could not make mounts of its own, having
// told why on standard error, in one line without its line end: the test
// is then skipped, where mountsRefusedHere says that this system refuses
// them.
const int cannotMount = 124;

// For GameSetup::inChild: makes standard output a pipe that nobody reads
// any more.
void outputToAbandonedPipe();

// For GameSetup::inChild: a fresh, empty tmpfs on each of `paths`, in a
// mount namespace of the game's own that nothing outside sees. A user
// other than root makes it inside a user namespace of its own, which maps
// that user's own ids alone, so that the game still runs as that user,
// without privileges. Exits with cannotMount when it cannot.
void mountPrivateTmpfs(std::initializer_list<const char*> paths);

// For a child that exited with cannotMount, having told `told`: success
// where this system refuses the tests' user a mount namespace of its own,
// as the kernel's settings, a security module or a chroot may; a failure
// where it lets that user make one inside a user namespace, as the child
// then failed by a fault of the tests.
testing::AssertionResult mountsRefusedHere(const std::string& told);

// A user other than the test's, who owns nothing of the test's: nobody, on
// Debian, or the user below where the tests run as nobody; its number is
// also its group's. Making a file theirs, or playing as them, takes root.
inline const uid_t anotherUser = geteuid() == 65534 ? 65533 : 65534;

// In the child: the game `game` plays as anotherUser, in anotherUser's
// group. Exits with cannotSetUp when it cannot, as without root, or where
// that user cannot start the game.
void playAsAnotherUser(const std::string& game);

}  // namespace rpstest

#endif
