/*
 * Predicts the computer's actions from GameGenerator's draws and builds the messages expected on
 * standard error. Those messages may hold anyReason in place of a reason, which isTold then
 * matches against what the game told.
 */
#include "game_model.h"

#include <cstring>

#include "world.h"

namespace rpstest {

std::string gameLines(const std::string& text) {
    std::string lines;
    for (const char character : text) {
        lines += character == '\n' ? lineEnd : std::string(1, character);
    }
    return lines;
}

// Each bound belongs to the share above it: 299 gives 'r', 300 and 699 give 'p', 700 gives 's'.
char modelActionForDraw(int draw) { return draw < 300 ? 'r' : draw < 700 ? 'p' : 's'; }

std::string frozenComputerActions(std::time_t second) {
    // One generator serves all the matches, since a new one for each would repeat the first draw.
    GameGenerator generator(second);
    std::string actions;
    for (int match = 0; match < 100; ++match) {
        actions += modelActionForDraw(generator.draw() % 1000);
    }
    return actions;
}

std::time_t secondWhoseFirstDrawIs(int draw) {
    // The range spans nearly 35 days; a `draw` above 999 equals no remainder, so it is searched in
    // full.
    for (std::time_t second = frozenSecond; second < frozenSecond + 3000000; ++second) {
        if (GameGenerator(second).draw() % 1000 == draw) {
            return second;
        }
    }
    return -1;
}

std::string toldFailure(const std::string& whatFailed, int error) {
    return "rps: cannot " + whatFailed + ": " + std::strerror(error) + lineEnd;
}

std::string toldFailureBeneathWine(const std::string& whatFailed, int error) {
    return "rps: cannot " + whatFailed + ": " + reasonBeneathTheGame(error) + lineEnd;
}

testing::AssertionResult isTold(const std::string& told, const std::string& expected) {
    const std::size_t anyReasonSize = std::strlen(anyReason);
    const std::size_t reason = expected.find(anyReason);
    const std::size_t rest = reason + anyReasonSize;
    // The size check requires a reason of at least one character and must come first: with a
    // shorter `told`, the tail's position could wrap round and compare would throw. The last check
    // keeps the reason to one line, as the first line end after its start must open the tail.
    const bool matches =
        reason == std::string::npos
            ? told == expected
            : told.size() > expected.size() - anyReasonSize &&
                  told.compare(0, reason, expected, 0, reason) == 0 &&
                  told.compare(told.size() - (expected.size() - rest), std::string::npos, expected,
                               rest, std::string::npos) == 0 &&
                  told.find(lineEnd, reason) == told.size() - (expected.size() - rest);
    if (matches) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "standard error is\n  \"" << told << "\"\nnot\n  \"" << expected << "\"";
}

std::string toldTranscriptIsStandard(const std::string& stream) {
    return "rps: cannot write " + transcriptName + ": it is standard " + stream + lineEnd;
}

std::string toldHeldOff() {
    return "rps: cannot write " + transcriptName + ": another game is writing it" + lineEnd;
}

}  // namespace rpstest
