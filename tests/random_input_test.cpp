// Games fed with random bytes: whatever the input, each game ends by itself
// with a whole, consistent console dialogue and transcript.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console_model.h"
#include "expected_transcript.h"
#include "game_model.h"
#include "runner.h"

namespace {

using namespace rpstest;

std::string randomInput(std::mt19937& random) {
    // Action letters, other letters and digits, white space, NUL, and bytes
    // that are not ASCII, such as the pieces of UTF-8 characters.
    std::string alphabet = "rpsrpsRPSxq09\r\n\t ";
    alphabet += '\0';
    alphabet += "\x80\xc3\xa9\xff";
    std::uniform_int_distribution<std::size_t> length(0, 3000);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string input(length(random), ' ');
    for (char& byte : input) byte = alphabet[pick(random)];
    return input;
}

// The games are played in batches, a case each, so that no case waits on
// hundreds of games in a row: each game is a process of its own, slowed
// down by whatever else the machine runs, and all of them would hold one
// case well beyond its timeout under load. Each batch draws the same
// inputs as the batches before it, and plays only its own.
const int batches = 10;
const int gamesABatch = 30;

class RandomInput : public testing::TestWithParam<int> {};

TEST_P(RandomInput, EveryGameEndsWholeAndConsistent) {
    std::mt19937 random(20261222);
    const int first = GetParam() * gamesABatch;
    for (int run = 0; run < first + gamesABatch; ++run) {
        const std::string input = randomInput(random);
        if (run < first) continue;
        SCOPED_TRACE("run " + std::to_string(run) + ", " + std::to_string(input.size()) +
                     " bytes of input");
        TempDir folder;

        const GameResult result = runGame(folder.path(), input);

        ASSERT_EQ(result.exitStatus, 0) << result.err;
        ASSERT_EQ(result.err, "");
        const ParsedGame game = parseConsole(result.out);
        ASSERT_TRUE(playsByTheRules(game));
        const std::string transcript = readFile(folder.file(transcriptName));
        EXPECT_EQ(transcript, transcriptHeader + transcriptRecords(game));

        if (run % 10 == 0) {
            TempDir again;
            const GameResult repeated = runGame(again.path(), input);
            EXPECT_EQ(repeated.out, result.out);
            EXPECT_EQ(readFile(again.file(transcriptName)), transcript);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Batch, RandomInput, testing::Range(0, batches));

}  // namespace
