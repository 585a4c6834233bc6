// What the game under test does: the name of its transcript, how it splits
// a draw, and the words of its messages, as the tests' own model of the
// game. What depends on the world it is tested in, a Linux game natively or
// through QEMU or a Windows game through Wine, is world.h's.
#ifndef RPS_TESTS_GAME_MODEL_H
#define RPS_TESTS_GAME_MODEL_H

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "game_setup.h"

namespace rpstest {

// The lowest limit on open files under which the game starts with a
// standard descriptor closed, where that leaves its loader one free below
// the limit: AddressSanitizer's runtime, which starts before a sanitized
// game, spins for ever below 4. It also aborts the game with a false report
// where it cannot make a pipe, as under a limit of 4 or 5 with a stream
// closed.
#ifdef __SANITIZE_ADDRESS__
constexpr int lowestLimitOnOpenFiles = 4;
constexpr bool runtimeMakesPipesUnderLowLimits = false;
#else
constexpr int lowestLimitOnOpenFiles = 2;
constexpr bool runtimeMakesPipesUnderLowLimits = true;
#endif

// `text` with each "\n" as the game ends its lines.
std::string gameLines(const std::string& text);

// The file the game records its matches in, in its working folder.
const std::string transcriptName = "RPS_transcript.txt";

// The computer's action for a draw taken modulo 1000, split at 300 and
// 700, as the tests' model of the game has it: written again here so that
// no test takes it from the game.
char modelActionForDraw(int draw);

// The computer's 100 actions in a game started at `second`.
std::string frozenComputerActions(std::time_t second = frozenSecond);

// The first second from frozenSecond on whose first draw, taken modulo 1000,
// is `draw`; -1 when none is found within a few weeks of seconds.
std::time_t secondWhoseFirstDrawIs(int draw);

// What the game tells on standard error when `whatFailed` ("write
// standard output", "read standard input", "write RPS_transcript.txt")
// fails with `error`, in the C library's own words.
std::string toldFailure(const std::string& whatFailed, int error);

// What the game tells when a call of the system beneath Wine fails with
// `error`, as at a file size limit or in Wine's server, in the words of the
// world's reasonBeneathTheGame: under Wine any reason, elsewhere
// toldFailure's.
std::string toldFailureBeneathWine(const std::string& whatFailed, int error);

// Stands for the reason in an expected message, which no message of the
// game's holds.
constexpr char anyReason[] = "\x01any reason\x01";

// Whether `told` is the `expected` standard error, where anyReason stands
// for any one.
testing::AssertionResult isTold(const std::string& told, const std::string& expected);

// What the game tells when its transcript is its standard `stream`
// ("input", "output" or "error").
std::string toldTranscriptIsStandard(const std::string& stream);

// What the game tells when another game holds its transcript.
std::string toldHeldOff();

}  // namespace rpstest

#endif
