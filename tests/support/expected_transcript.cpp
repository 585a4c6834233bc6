#include "expected_transcript.h"

const std::string transcriptHeader =
    "# *************************  Agent 1 ***************************\n"
    "# Format: user action, computer action, outcome\n"
    "# user action: 0==> Rock, 1==> Paper, 2==> Scissor\n"
    "# computer action: 0==> Rock, 1==> Paper, 2==> Scissor\n"
    "# outcome: 0==> tied, 1==> won, -1==> lost\n"
    "# **************************************************************\n";

namespace {

const char* codeOf(char action) { return action == 'r' ? "0" : action == 'p' ? "1" : "2"; }

}  // namespace

std::string transcriptRecords(const ParsedGame& game, std::size_t count) {
    std::string records;
    for (std::size_t i = 0; i < count && i < game.matches.size(); ++i) {
        const PlayedMatch& match = game.matches[i];
        records += std::string(codeOf(match.uAction)) + ", " + codeOf(match.cAction) + ", " +
                   std::to_string(match.outcome) + "\n";
    }
    return records;
}
