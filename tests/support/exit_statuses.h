// The exit statuses by which a child of the tests, or the tests' launcher
// under Wine, tells that it could not run the game: the tests' own
// failures, kept apart from the game's statuses, 0 and 1. Plain C++, as the
// launcher is a Windows program.
#ifndef RPS_TESTS_EXIT_STATUSES_H
#define RPS_TESTS_EXIT_STATUSES_H

namespace rpstest {

// A child that could not set up what its test needs, as without root: the
// test is then skipped.
const int cannotSetUp = 125;

// A child, or the launcher, that could not set up the game's start, such as
// a file of a redirection that cannot be opened: its test fails.
const int cannotStartGame = 126;

// A child whose program could not be run: its exec failed, or, as a shell
// tells it too, the dynamic loader gave up on it.
const int cannotRunProgram = 127;

}  // namespace rpstest

#endif
