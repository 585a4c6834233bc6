// What the game does when its input, its console or its transcript fails:
// it still plays all 100 matches, tells each failure once on standard error,
// leaves a transcript of whole lines and ends with exit status 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "console.h"
#include "expected_transcript.h"
#include "game_process.h"
#include "temp_dir.h"

namespace {

// Plays r, then p after the letters o, c and k, and so on; r once input ends.
const std::string moves = "rock paper scissor\n";

// In the child: puts a newly opened `path` on descriptor `target`.
void openAs(int target, const char* path, int flags) {
    const int opened = open(path, flags);
    if (opened < 0 || dup2(opened, target) < 0) {
        _exit(126);
    }
    close(opened);
}

// In the child: makes standard output a pipe that nobody reads any more.
void outputToAbandonedPipe() {
    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) {
        _exit(126);
    }
    close(ends[0]);
    close(ends[1]);
}

GameResult playNormally(const std::string& input) {
    TempDir folder;
    return runGame(folder.path(), input);
}

// Failures a game with a frozen clock meets, compared byte for byte with the
// same game played normally.
TEST(Failure, IsToldOnceAndTheGameIsPlayedOut) {
    const GameResult withMoves = playNormally(moves);
    const GameResult withoutInput = playNormally("");
    ASSERT_EQ(withMoves.exitStatus, 0);
    ASSERT_EQ(withoutInput.exitStatus, 0);

    // A limit on the file size that falls inside the fourth record, which
    // is at least eight bytes long.
    const ParsedGame movesGame = parseConsole(withMoves.out);
    const rlim_t limit = transcriptHeader.size() + transcriptRecords(movesGame, 3).size() + 4;

    const struct {
        const char* name;
        const GameResult& normal;  // the same game, played without failure
        std::function<void()> inChild;
        const char* message;
        bool consoleReachesTest;
        std::size_t records;  // the records left in the file
    } cases[] = {
        {"standard output on a full device", withMoves,
         [] { openAs(STDOUT_FILENO, "/dev/full", O_WRONLY); },
         "rps: cannot write standard output: No space left on device\n", false, 100},
        {"standard output a pipe nobody reads, SIGPIPE ignored", withMoves,
         [] {
             signal(SIGPIPE, SIG_IGN);
             outputToAbandonedPipe();
         },
         "rps: cannot write standard output: Broken pipe\n", false, 100},
        {"standard input a folder", withoutInput,
         [] { openAs(STDIN_FILENO, ".", O_RDONLY | O_DIRECTORY); },
         "rps: cannot read standard input: Is a directory\n", true, 100},
        {"standard output full and standard input a folder: told in turn", withoutInput,
         [] {
             openAs(STDOUT_FILENO, "/dev/full", O_WRONLY);
             openAs(STDIN_FILENO, ".", O_RDONLY | O_DIRECTORY);
         },
         "rps: cannot write standard output: No space left on device\n"
         "rps: cannot read standard input: Is a directory\n",
         false, 100},
        {"file size limit inside a record, SIGXFSZ ignored", withMoves,
         [limit] {
             signal(SIGXFSZ, SIG_IGN);
             const rlimit fileSize = {limit, limit};
             setrlimit(RLIMIT_FSIZE, &fileSize);
         },
         "rps: cannot write RPS_transcript.txt: File too large\n", true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        GameSetup setup;
        setup.inChild = c.inChild;

        const GameResult result = runGame(folder.path(), moves, setup);

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(result.out, c.consoleReachesTest ? c.normal.out : "");
        const ParsedGame normalGame = parseConsole(c.normal.out);
        EXPECT_EQ(readFile(folder.file("RPS_transcript.txt")),
                  transcriptHeader + transcriptRecords(normalGame, c.records));
    }
}

// A game started with a standard descriptor closed must not open its
// transcript there: console text would go into the file, or input be read
// from it. Reading or writing the closed descriptor fails and is told. The
// clock cannot be frozen here, so the computer's actions are read from the
// transcript.
TEST(Failure, ClosedStandardDescriptorsStayOutOfTheTranscript) {
    const std::string movesActions = parseConsole(playNormally(moves).out).userActions();
    const std::string allRock(100, 'r');
    const struct {
        const char* name;
        std::function<void()> inChild;
        const char* message;
        bool consoleReachesTest;
        const std::string& userActions;
    } cases[] = {
        {"standard output closed", [] { close(STDOUT_FILENO); },
         "rps: cannot write standard output: Bad file descriptor\n", false, movesActions},
        {"standard input closed", [] { close(STDIN_FILENO); },
         "rps: cannot read standard input: Bad file descriptor\n", true, allRock},
        {"standard error closed, standard input a folder",
         [] {
             close(STDERR_FILENO);
             openAs(STDIN_FILENO, ".", O_RDONLY | O_DIRECTORY);
         },
         "", true, allRock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        GameSetup setup;
        setup.frozenClock = false;
        setup.inChild = c.inChild;

        const GameResult result = runGame(folder.path(), moves, setup);

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, c.message);
        const std::string transcript = readFile(folder.file("RPS_transcript.txt"));
        EXPECT_EQ(transcript, transcriptOfUserActions(transcript, c.userActions));
        if (c.consoleReachesTest) {
            const ParsedGame game = parseConsole(result.out);
            ASSERT_TRUE(playsByTheRules(game));
            EXPECT_EQ(game.userActions(), c.userActions);
            EXPECT_EQ(transcript, transcriptHeader + transcriptRecords(game));
        } else {
            EXPECT_EQ(result.out, "");
        }
    }
}

// Reading a closed standard input fails, as the test above shows, whether or
// not a file takes descriptor 0; the transcript must still not be that file.
TEST(Failure, TranscriptNeverTakesClosedStandardInput) {
    TempDir folder;
    GameSetup setup;
    setup.frozenClock = false;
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
    // libfaketime leaves its shared memory behind in /dev/shm when the game
    // is killed, and this game needs no frozen clock.
    setup.frozenClock = false;
    setup.inChild = [] {
        signal(SIGPIPE, SIG_DFL);
        outputToAbandonedPipe();
    };

    const GameResult result = runGame(folder.path(), moves, setup);

    EXPECT_EQ(result.signal, SIGPIPE);
    EXPECT_EQ(result.err, "");
}

}  // namespace
