// What the game does when a POSIX mechanism fails it: a closed standard
// descriptor that a transcript names, a reader that quits, a console or an
// input that fails once and then works.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "console_model.h"
#include "expected_transcript.h"
#include "game_process.h"
#include "posix_hooks.h"
#include "temp_dir.h"

namespace {

using namespace rpstest;

// Plays r, then p after the letters o, c and k, and so on; r once input ends.
const std::string moves = "rock paper scissor\n";

void setNonBlocking(int descriptor) {
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
}

// Waits until the game has told something on standard error.
bool waitForMessage(const GameSession& game) {
    return waitUntil([&game] { return !game.errorOutput().empty(); });
}

// A transcript that names a closed standard stream, as /dev/stdout or
// /proc/self/fd/1 do, is that stream, although the game keeps only a
// stand-in there: the game tells so where standard error is open, writes no
// record, plays the whole game and ends with exit status 1.
TEST(Failure, TranscriptNamingAClosedStreamIsThatStream) {
    const GameResult withMoves = playInFreshFolder(moves).result;
    const GameResult withoutInput = playInFreshFolder("").result;
    ASSERT_EQ(withMoves.exitStatus, 0);
    ASSERT_EQ(withoutInput.exitStatus, 0);
    const struct {
        int slot;
        std::string message;
        std::string out;
    } streams[] = {
        {STDIN_FILENO,
         toldTranscriptIsStandard("input") + toldFailure("read standard input", EBADF),
         withoutInput.out},
        {STDOUT_FILENO,
         toldTranscriptIsStandard("output") + toldFailure("write standard output", EBADF), ""},
        {STDERR_FILENO, "", withMoves.out},
    };
    const char* const devices[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
    for (const auto& stream : streams) {
        const std::string links[] = {devices[stream.slot],
                                     "/proc/self/fd/" + std::to_string(stream.slot)};
        for (const std::string& link : links) {
            SCOPED_TRACE(link + " with descriptor " + std::to_string(stream.slot) + " closed");
            TempDir folder;
            ASSERT_EQ(symlink(link.c_str(), folder.file("RPS_transcript.txt").c_str()), 0);
            GameSetup setup;
            const int slot = stream.slot;
            setup.inChild = [slot] {
                signal(SIGPIPE, SIG_DFL);
                close(slot);
            };

            const GameResult result = runGame(folder.path(), moves, setup);

            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_EQ(result.signal, 0);
            EXPECT_EQ(result.err, stream.message);
            EXPECT_EQ(result.out, stream.out);
        }
    }
}
// Reading a closed standard input fails, as the test above shows, whether or
// not a file takes descriptor 0; the transcript must still not be that file.
TEST(Failure, TranscriptNeverTakesClosedStandardInput) {
    TempDir folder;
    GameSetup setup;
    setup.inChild = [] { close(STDIN_FILENO); };
    std::string descriptorZero;

    const GameResult result = runStalledGame(
        folder.path(), "", 0,
        [&](pid_t game) {
            const std::string link = "/proc/" + std::to_string(game) + "/fd/0";
            char target[4096];
            const ssize_t length = readlink(link.c_str(), target, sizeof target);
            descriptorZero =
                length < 0 ? "" : std::string(target, static_cast<std::size_t>(length));
        },
        setup);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(descriptorZero, "") << "the game did not stall on its first line";
    EXPECT_EQ(descriptorZero.find("RPS_transcript.txt"), std::string::npos) << descriptorZero;
}
// With SIGPIPE at its default, a console program ends when its reader does.
TEST(Failure, AbandonedPipeEndsTheGameBySignal) {
    TempDir folder;
    GameSetup setup;
    setup.inChild = [] {
        signal(SIGPIPE, SIG_DFL);
        outputToAbandonedPipe();
    };

    const GameResult result = runGame(folder.path(), moves, setup);

    EXPECT_EQ(result.signal, SIGPIPE);
    EXPECT_EQ(result.err, "");
}
// A console that fails once and then works again, as a non-blocking pipe
// does once it is drained: the game tells it and never writes to it again.
TEST(Failure, ConsoleThatFailsOnceStaysUnwritten) {
    // A whole game's letters, as the game's input stays open.
    std::string moves;
    for (int match = 0; match < 100; ++match) moves += "rps"[match % 3];
    moves += "q\n";
    const GameResult normal = playInFreshFolder(moves).result;
    TempDir folder;
    GameSetup setup;
    // Room for "Match # 1" only; the prompt meets a full pipe.
    setup.inChild = [] {
        if (leaveRoomInPipe(STDOUT_FILENO, std::string("Match # 1\n").size()) == std::string::npos)
            _exit(126);
        setNonBlocking(STDOUT_FILENO);
    };
    GameSession game(folder.path(), GameSession::Console::pipes, setup);

    ASSERT_TRUE(waitForMessage(game));
    ASSERT_TRUE(game.readUntil("Match # 1\n"));
    game.send(moves);

    EXPECT_EQ(game.wait(), 1);
    EXPECT_EQ(game.errorOutput(), toldFailure("write standard output", EAGAIN));
    EXPECT_EQ(game.output().substr(game.output().find("Match")), "Match # 1\n");
    EXPECT_EQ(game.unreadInput(), 0u);
    EXPECT_EQ(readFile(folder.file("RPS_transcript.txt")),
              transcriptHeader + transcriptRecords(parseConsole(normal.out)));
}
// Input that fails once and then has letters, as a non-blocking pipe that is
// empty at first: the game tells it and plays the rest as at the end of
// input, without reading the letters that come later.
TEST(Failure, InputThatFailsOnceIsNotReadAgain) {
    const GameResult normal = playInFreshFolder("").result;
    const std::size_t firstMatch = normal.out.find("Match # 2\n");
    TempDir folder;
    GameSetup setup;
    // The game reads its empty input in match 1, then waits for room to
    // print match 2 until the letters below have come.
    setup.inChild = [firstMatch] {
        setNonBlocking(STDIN_FILENO);
        if (leaveRoomInPipe(STDOUT_FILENO, firstMatch) == std::string::npos) _exit(126);
    };
    GameSession game(folder.path(), GameSession::Console::pipes, setup);
    std::string letters;
    for (int match = 0; match < 100; ++match) letters += "p\n";

    ASSERT_TRUE(waitForMessage(game));
    game.send(letters);

    EXPECT_EQ(game.wait(), 1);
    EXPECT_EQ(game.errorOutput(), toldFailure("read standard input", EAGAIN));
    EXPECT_EQ(game.output().substr(game.output().find("Match")), normal.out);
    EXPECT_EQ(game.unreadInput(), letters.size());
    EXPECT_EQ(readFile(folder.file("RPS_transcript.txt")),
              transcriptHeader + transcriptRecords(parseConsole(normal.out)));
}
}  // namespace
