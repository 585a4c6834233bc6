// What the transcript file must hold for a game, worked out from the game's
// console output.
#ifndef RPS_TESTS_EXPECTED_TRANSCRIPT_H
#define RPS_TESTS_EXPECTED_TRANSCRIPT_H

#include <cstddef>
#include <string>

#include "console_model.h"

namespace rpstest {

extern const std::string transcriptHeader;

// The records of the first `count` matches the console shows.
std::string transcriptRecords(const ParsedGame& game, std::size_t count = 100);

// The length of the first `lines` lines of `text`, such as a transcript.
std::size_t lengthOfLines(const std::string& text, std::size_t lines);

// The whole transcript of a game in which the user played `userActions`, one
// letter a match, against the computer's actions that `transcript` records:
// for a game whose clock is not frozen.
std::string transcriptOfUserActions(const std::string& transcript, const std::string& userActions);

}  // namespace rpstest

#endif
