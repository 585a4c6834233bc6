// Tells, from /proc, when a game waits for room on the pipe of its
// console: the moment a test of a stalled game acts in.
#ifndef RPS_TESTS_STALL_DETECTOR_H
#define RPS_TESTS_STALL_DETECTOR_H

#include <sys/types.h>

#include <functional>
#include <vector>

namespace rpstest {

// True once one of `gameProcesses` waits for room on the game's console,
// the pipe that the test reads through `fromGame`; false when the game,
// whose process is `pid`, ends or hangs first. The game's input must be a
// file and its transcript a regular file, so that room on that pipe is all
// it can wait for there.
bool waitForStall(pid_t pid, int fromGame,
                  const std::function<std::vector<pid_t>()>& gameProcesses);

}  // namespace rpstest

#endif
