// The runner's own guards: a game that hangs is stopped with everything it
// started, and the first game under a file size limit plays as any game,
// with nothing of the system beneath it running yet.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "console_model.h"
#include "expected_transcript.h"
#include "game_process.h"

namespace {

using namespace rpstest;

// A game that waits for input that never comes is stopped once the hang
// guard has passed, and the test is told so; nothing in the game's folder
// outlives it. Its standard error is a file, so that under Wine the
// launcher starts the game as a process of its own.
TEST(Runner, StopsAHungGameAndWhatItStarted) {
    TempDir folder;
    GameSetup setup;
    setup.redirectError = ">err.txt";
    GameSession game(folder.path(), GameSession::Console::pipes, setup);
    ASSERT_TRUE(game.readUntil(gameLines("Match # 1\n" + prompt + "\n")));
    ASSERT_FALSE(processesIn(folder.path()).empty());

    EXPECT_THROW(game.wait(), std::runtime_error);

    EXPECT_EQ(processesIn(folder.path()), std::vector<pid_t>());
}

// Under Wine, a Wine server started by the game itself would run under the
// game's file size limit, and fail where it writes the registry.
TEST(Runner, FirstGameUnderAFileSizeLimitPlaysAsAnyGame) {
    const PlayedGame normal = playInFreshFolder(spelledOutMoves);
    TempDir folder;
    GameSetup setup;
    setup.freshSystem = true;
    setup.inChild = [] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {512, 512};
        setrlimit(RLIMIT_FSIZE, &limit);
    };

    const GameResult limited = runGame(folder.path(), spelledOutMoves, setup);

    EXPECT_EQ(limited.exitStatus, 1);
    EXPECT_TRUE(isTold(limited.err, toldFailureBeneathWine("write " + transcriptName, EFBIG)));
    EXPECT_EQ(limited.out, normal.result.out);
    const std::string transcript = readFile(folder.file(transcriptName));
    EXPECT_EQ(transcript, normal.transcript.substr(0, transcript.size()));
    EXPECT_EQ(transcript.back(), '\n');
    const GameResult next = runGame(folder.path(), spelledOutMoves, setup);
    EXPECT_EQ(next.out, normal.result.out);
}

}  // namespace
