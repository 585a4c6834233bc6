// How the runner's child starts a game: a world's side describes the launch
// before the fork (see world.h), and the child applies it alike in every
// world.
#ifndef RPS_TESTS_LAUNCH_H
#define RPS_TESTS_LAUNCH_H

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game_setup.h"

namespace rpstest {

struct Launch {
    // The program and its arguments.
    std::vector<std::string> command;
    // Set on top of the runner's own environment.
    std::map<std::string, std::string> environment;
    // Libraries for the dynamic loader to load first.
    std::vector<std::string> preloads;
    // Standard input, output and error on files, as in GameSetup; empty
    // leaves the stream that the runner gave.
    std::array<std::string, 3> redirections;
    // Runs last, just before the program.
    std::function<void()> inChild;
};

// What every world's launch of the game of `setup` holds: its clock frozen,
// in UTC, the failure library's settings, and the setup's own step in the
// child; `command` runs it.
Launch gameLaunch(const GameSetup& setup, const std::vector<std::string>& command);

// Whether LD_PRELOAD can name the library `path` where it is: ld.so splits
// the list at spaces and colons, which a checkout's path may hold.
bool preloadableWhereItIs(const std::string& path);

// The environment by which the tests' failure library makes `failure`
// happen.
std::map<std::string, std::string> settingsOf(const FileFailure& failure);

// The largest file that a game may write, so that a game that loops
// printing stops well before the disk is full.
const long fileSizeLimit = 64L << 20;

// In the child, its standard streams in place: enters `folder` and starts
// the game as `launch` says, under the file size limit. Exits with
// cannotStartGame when a step fails, and cannotRunProgram when the program
// cannot run.
[[noreturn]] void startInChild(const Launch& launch, const std::string& folder);

}  // namespace rpstest

#endif
