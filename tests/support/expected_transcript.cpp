/*
 * Builds the transcript text expected for a game. transcriptRecords turns parsed matches into
 * lines of codes. transcriptOfUserActions takes only the computer's codes from a recorded
 * transcript and works out the rest again through ruleOutcome, so a wrong user code or outcome in
 * the record shows when the two texts are compared.
 */
#include "expected_transcript.h"

#include <sstream>
#include <vector>

#include "game_model.h"
#include "world.h"

namespace rpstest {

const std::string transcriptHeader = gameLines(
    "# *************************  Agent 1 ***************************\n"
    "# Format: user action, computer action, outcome\n"
    "# user action: 0==> Rock, 1==> Paper, 2==> Scissor\n"
    "# computer action: 0==> Rock, 1==> Paper, 2==> Scissor\n"
    "# outcome: 0==> tied, 1==> won, -1==> lost\n"
    "# **************************************************************\n");

namespace {

const char* codeOf(char action) { return action == 'r' ? "0" : action == 'p' ? "1" : "2"; }

char actionOfCode(char code) {
    return code == '0' ? 'r' : code == '1' ? 'p' : code == '2' ? 's' : 0;
}

}  // namespace

std::string transcriptRecords(const ParsedGame& game, std::size_t count) {
    std::string records;
    // The shorter of the two limits wins: a count of 100 with 40 matches gives 40 records.
    for (std::size_t i = 0; i < count && i < game.matches.size(); ++i) {
        const PlayedMatch& match = game.matches[i];
        // Paper against rock, won by the user, becomes "1, 0, 1".
        records += std::string(codeOf(match.uAction)) + ", " + codeOf(match.cAction) + ", " +
                   std::to_string(match.outcome) + lineEnd;
    }
    return records;
}

std::string transcriptOfUserActions(const std::string& transcript, const std::string& userActions) {
    std::vector<std::string> records;
    std::istringstream lines(transcript);
    std::string line;
    while (std::getline(lines, line)) {
        // Searching backwards from position 0 tests just the first character, which drops the
        // header's lines.
        if (line.rfind('#', 0) != 0) records.push_back(line);
    }
    ParsedGame game;
    for (std::size_t i = 0; i < userActions.size(); ++i) {
        PlayedMatch match;
        match.uAction = userActions[i];
        // "u, c, o": the computer's code is the fourth character.
        match.cAction =
            i < records.size() && records[i].size() > 3 ? actionOfCode(records[i][3]) : 0;
        match.outcome = ruleOutcome(match.uAction, match.cAction);
        game.matches.push_back(match);
    }
    return transcriptHeader + transcriptRecords(game);
}

std::size_t lengthOfLines(const std::string& text, std::size_t lines) {
    std::size_t end = 0;
    for (std::size_t line = 0; line < lines; ++line) {
        // Steps past each newline, so "ab\ncd\n" gives 3 for one line. The text must hold at least
        // `lines` newlines.
        end = text.find('\n', end) + 1;
    }
    return end;
}

}  // namespace rpstest
