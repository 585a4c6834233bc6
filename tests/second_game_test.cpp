// Two games in one folder, as from two terminal windows: while the first
// records its matches, the second leaves the first one's transcript alone,
// tells so and plays without a record. Once the first holds nothing more,
// a second game plays as any game does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "console.h"
#include "expected_transcript.h"
#include "game_process.h"
#include "temp_dir.h"

namespace {

const std::string moves = "rock paper scissor\n";

// `count` matches of paper, a letter a line.
std::string papers(int count) {
    std::string letters;
    for (int match = 0; match < count; ++match) letters += "p\n";
    return letters;
}

// A first game, its clock left running: it needs no known draws, and
// libfaketime would leave its shared memory behind when it is killed.
std::unique_ptr<GameSession> startFirstGame(const TempDir& folder) {
    GameSetup setup;
    setup.frozenClock = false;
    return std::make_unique<GameSession>(folder.path(), GameSession::Console::pipes, setup);
}

TEST(SecondGame, IsHeldOffWhileTheFirstRecords) {
    const PlayedGame alone = playInFreshFolder(moves);
    TempDir folder;
    const std::unique_ptr<GameSession> first = startFirstGame(folder);
    first->send(papers(40));
    ASSERT_TRUE(first->readUntil("Match # 41\n"));
    const std::string firstSoFar = readFile(folder.file("RPS_transcript.txt"));

    const GameResult second = runGame(folder.path(), moves);

    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_EQ(second.err, "rps: cannot write RPS_transcript.txt: another game is writing it\n");
    EXPECT_EQ(second.out, alone.result.out);
    EXPECT_EQ(readFile(folder.file("RPS_transcript.txt")), firstSoFar);

    first->send(papers(60) + "q\n");
    ASSERT_TRUE(first->readUntil(lastSummaryLine));
    EXPECT_EQ(readFile(folder.file("RPS_transcript.txt")),
              transcriptHeader + transcriptRecords(parseConsole(first->output())));
    EXPECT_EQ(first->wait(), 0);
    EXPECT_EQ(first->errorOutput(), "");
}

// The hold ends with the first game's record, or with the game itself, and
// a file that no game can hold, such as a device, holds no game off.
TEST(SecondGame, PlaysWhenTheFirstHoldsNothing) {
    const PlayedGame alone = playInFreshFolder(moves);
    const struct {
        const char* name;
        // Brings the first game to where the second starts; null once the
        // first has gone.
        std::function<std::unique_ptr<GameSession>(const TempDir& folder)> first;
        bool recorded;  // whether the folder keeps the second game's record
    } cases[] = {
        {"the first waits for its last character",
         [](const TempDir& folder) {
             std::unique_ptr<GameSession> first = startFirstGame(folder);
             first->send(papers(100));
             EXPECT_TRUE(first->readUntil(lastSummaryLine));
             return first;
         },
         true},
        {"the first was killed in match 3",
         [](const TempDir& folder) {
             std::unique_ptr<GameSession> first = startFirstGame(folder);
             first->send(papers(2));
             EXPECT_TRUE(first->readUntil("Match # 3\n"));
             first.reset();  // killed, and waited for
             return first;
         },
         true},
        {"the transcript is a link to /dev/null",
         [](const TempDir& folder) {
             EXPECT_EQ(symlink("/dev/null", folder.file("RPS_transcript.txt").c_str()), 0);
             std::unique_ptr<GameSession> first = startFirstGame(folder);
             first->send(papers(40));
             EXPECT_TRUE(first->readUntil("Match # 41\n"));
             return first;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::unique_ptr<GameSession> first = c.first(folder);

        const GameResult second = runGame(folder.path(), moves);

        EXPECT_EQ(second.exitStatus, 0);
        EXPECT_EQ(second.err, "");
        EXPECT_EQ(second.out, alone.result.out);
        EXPECT_EQ(readFile(folder.file("RPS_transcript.txt")), c.recorded ? alone.transcript : "");
        if (first) {
            first->send(papers(100) + "q\n");
            EXPECT_EQ(first->wait(), 0);
            EXPECT_EQ(first->errorOutput(), "");
        }
    }
}

}  // namespace
