// What differs between the worlds a game is tested in: a Linux game, run by
// the runner's child natively or through the build's emulator
// (linux/world_linux.cpp), and a Windows game, run through Wine
// (wine/world_wine.cpp). CMake builds the side of the tested game; the rest
// of the tests asks this interface, never which world it is in. A test's
// GameSetup says how its game starts; the runner makes a GameWorld of it
// for all the game's starts, and takes a Launch from it before each.
#ifndef RPS_TESTS_WORLD_H
#define RPS_TESTS_WORLD_H

#include <sys/types.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "game_setup.h"
#include "launch.h"

namespace rpstest {

// How the game ends each line of its console, its messages and its
// transcript.
extern const char lineEnd[];

// The error the game's system reports for a transcript that is a folder.
extern const int errorOfFolderInTheWay;

// The reason the game gives when a call of the system beneath it fails
// with `error`, as at a file size limit: the C library's words for a Linux
// game. Wine words such a failure as it sees fit, not always alike, so
// under Wine it is anyReason (see isTold).
std::string reasonBeneathTheGame(int error);

// Whether the game's process takes POSIX signals as a Linux program does:
// a Windows program knows none, and the Wine beneath it dies of one that
// it leaves at its default.
extern const bool gameTakesPosixSignals;

// Whether a test run by root can play the game as another user: under
// Wine, Wine's server, which opens the game's files, runs as the tests'
// user all the same.
extern const bool gameCanPlayAsAnotherUser;

// Whether the system beneath the game fails it now and then in a way the
// game never does, which the runner then starts again (see
// GameWorld::failedBeneathTheGame): Wine does.
extern const bool systemBeneathFailsGames;

// The shells that a test of redirections plays each of: the tests' own
// start, and under Wine also Wine's cmd.
const std::vector<GameSetup::Shell>& shells();

// The first draws of the game's C library generator seeded with `second`,
// as the game seeds it: glibc's or musl's rand() for a Linux game, which
// are the tests' own, and the Microsoft C runtime's for a Windows game.
class GameGenerator {
public:
    explicit GameGenerator(std::time_t second);
    int draw();

private:
    unsigned seed_;
};

// The world that a game of `setup` plays in, for as many starts of it as
// the runner makes: how it is launched, found, stopped, and whether it is
// started again.
class GameWorld {
public:
    explicit GameWorld(const GameSetup& setup);
    ~GameWorld();
    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;

    // In the runner, just before the game's process is forked: readies
    // what the game needs beneath it, and describes how the child starts it
    // (see launch.h).
    Launch launch() const;
    // Stops the game whose process is `pid`, with whatever it started in
    // `folder`; the caller waits for `pid`.
    void stop(pid_t pid, const std::string& folder) const;
    // The processes that may be the game writing its console.
    std::vector<pid_t> gameProcesses(pid_t pid, const std::string& folder) const;
    // Whether a game that ended with `exitStatus`, having printed `out` and
    // `err` on the test's standard output and error, met a fault of the
    // system beneath it that a second start may not meet; then says so on
    // the test's output. A game whose folder was empty as it started may
    // be started again once the runner has emptied it.
    bool failedBeneathTheGame(int exitStatus, const std::string& out, const std::string& err,
                              bool emptyFolder) const;

private:
    GameSetup setup_;
    // A system of the game's own, where its setup asks for one: under Wine,
    // a Wine prefix and its server.
    struct OwnSystem;
    std::unique_ptr<OwnSystem> ownSystem_;
};

}  // namespace rpstest

#endif
