// The model of the game's console: reads its output back into matches and
// a summary, checking every line against the dialogue the game is meant to
// print, each line ended as the game ends its lines.
#ifndef RPS_TESTS_CONSOLE_MODEL_H
#define RPS_TESTS_CONSOLE_MODEL_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rpstest {

struct PlayedMatch {
    int number = 0;
    int prompts = 0;   // each re-prompt adds one
    char uAction = 0;  // the letters behind the names shown
    char cAction = 0;
    int outcome = 0;  // as the outcome message says
};

struct ParsedGame {
    std::vector<PlayedMatch> matches;
    int wins = 0;
    int losses = 0;
    int ties = 0;
    int netGain = 0;
    std::string problem;  // the first line out of place; empty when none is

    std::string userActions() const;
    std::string computerActions() const;
};

ParsedGame parseConsole(const std::string& out);

// The prompt of each match and of each try again, without its line end.
extern const std::string prompt;

// Words for moves: plays r, then p after the letters o, c and k, and so on;
// r once input ends.
extern const std::string spelledOutMoves;

// Rock beats scissor, paper beats rock, scissor beats paper: the rule,
// written again here so that no test takes it from the game.
int ruleOutcome(char uAction, char cAction);

// A whole game that keeps the rules: 100 matches in order, each outcome the
// one its two actions call for, and a summary that counts them right.
testing::AssertionResult playsByTheRules(const ParsedGame& game);

// The six summary lines for the given counts.
std::string summaryText(int wins, int losses, int ties);

// The summary's last line, printed just before the game's last read.
extern const std::string lastSummaryLine;

}  // namespace rpstest

#endif
