// What the game does when its input, its console or its transcript fails:
// it still plays all 100 matches, tells each failure once on standard error,
// leaves a transcript of whole lines and ends with exit status 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// In the child: a /dev of its own, empty, as in a bare chroot or container,
// so that the game finds no null device.
void hideNullDevice() { mountPrivateTmpfs({"/dev"}); }

// Failures a game with a frozen clock meets, compared byte for byte with the
// same game played normally.
TEST(Failure, IsToldOnceAndTheGameIsPlayedOut) {
    const GameResult withMoves = playInFreshFolder(moves).result;
    const GameResult withoutInput = playInFreshFolder("").result;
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
        std::string message;
        bool consoleReachesTest;
        std::size_t records;     // the records left in the file
        bool posixOnly = false;  // a mechanism Windows lacks
    } cases[] = {
        {"standard output on a full device", withMoves,
         [] { openAs(STDOUT_FILENO, "/dev/full", O_WRONLY); },
         toldFailure("write standard output", ENOSPC), false, 100},
        {"standard output a pipe nobody reads, SIGPIPE ignored", withMoves,
         [] {
             signal(SIGPIPE, SIG_IGN);
             outputToAbandonedPipe();
         },
         toldFailure("write standard output", EPIPE), false, 100, true},
        {"standard input a folder", withoutInput,
         [] { openAs(STDIN_FILENO, ".", O_RDONLY | O_DIRECTORY); },
         toldFailure("read standard input", EISDIR), true, 100, true},
        {"standard output full and standard input a folder: told in turn", withoutInput,
         [] {
             openAs(STDOUT_FILENO, "/dev/full", O_WRONLY);
             openAs(STDIN_FILENO, ".", O_RDONLY | O_DIRECTORY);
         },
         toldFailure("write standard output", ENOSPC) + toldFailure("read standard input", EISDIR),
         false, 100, true},
        {"file size limit inside a record, SIGXFSZ ignored", withMoves,
         [limit] {
             signal(SIGXFSZ, SIG_IGN);
             const rlimit fileSize = {limit, limit};
             setrlimit(RLIMIT_FSIZE, &fileSize);
         },
         toldFailureBeneathWine("write RPS_transcript.txt", EFBIG), true, 3},
    };
    for (const auto& c : cases) {
        if (c.posixOnly && gameOnWindows) continue;
        SCOPED_TRACE(c.name);
        TempDir folder;
        GameSetup setup;
        setup.inChild = c.inChild;

        const GameResult result = runGame(folder.path(), moves, setup);

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_TRUE(isTold(result.err, c.message));
        EXPECT_EQ(result.out, c.consoleReachesTest ? c.normal.out : "");
        const ParsedGame normalGame = parseConsole(c.normal.out);
        EXPECT_EQ(readFile(folder.file("RPS_transcript.txt")),
                  transcriptHeader + transcriptRecords(normalGame, c.records));
    }
}

// A game started with a standard descriptor closed must not open its
// transcript there: console text would go into the file, or input be read
// from it. Reading or writing the closed descriptor fails and is told. The
// actions are read from the transcript, so that a game that draws other
// actions than the frozen clock calls for still shows where its records
// went. Under Wine, a Windows game started without standard output has no
// handle there, and its C runtime keeps the descriptor taken.
TEST(Failure, ClosedStandardDescriptorsStayOutOfTheTranscript) {
    const std::string movesActions =
        parseConsole(playInFreshFolder(moves).result.out).userActions();
    const std::string allRock(100, 'r');
    const struct {
        const char* name;
        std::function<void()> inChild;
        std::string message;
        bool consoleReachesTest;
        const std::string& userActions;
        bool posixOnly = true;  // a mechanism Windows lacks
    } cases[] = {
        {"standard output closed", [] { close(STDOUT_FILENO); },
         toldFailure("write standard output", EBADF), false, movesActions, false},
        {"standard input closed", [] { close(STDIN_FILENO); },
         toldFailure("read standard input", EBADF), true, allRock},
        {"standard error closed, standard input a folder",
         [] {
             close(STDERR_FILENO);
             openAs(STDIN_FILENO, ".", O_RDONLY | O_DIRECTORY);
         },
         "", true, allRock},
        {"rps <&- >&-: both told, in turn, and no SIGPIPE",
         [] {
             signal(SIGPIPE, SIG_DFL);
             close(STDIN_FILENO);
             close(STDOUT_FILENO);
         },
         toldFailure("write standard output", EBADF) + toldFailure("read standard input", EBADF),
         false, allRock},
        {"rps <&- 2>&- > /dev/null",
         [] {
             signal(SIGPIPE, SIG_DFL);
             close(STDIN_FILENO);
             close(STDERR_FILENO);
             openAs(STDOUT_FILENO, "/dev/null", O_WRONLY);
         },
         "", false, allRock},
        {"standard output closed, no null device",
         [] {
             hideNullDevice();
             close(STDOUT_FILENO);
         },
         toldFailure("write standard output", EBADF), false, movesActions},
        {"standard input closed, no null device",
         [] {
             hideNullDevice();
             close(STDIN_FILENO);
         },
         toldFailure("read standard input", EBADF), true, allRock},
    };
    std::string skipped;
    for (const auto& c : cases) {
        if (c.posixOnly && gameOnWindows) continue;
        SCOPED_TRACE(c.name);
        TempDir folder;
        GameSetup setup;
        setup.inChild = c.inChild;

        const GameResult result = runGame(folder.path(), moves, setup);

        if (result.exitStatus == cannotSetUp) {
            skipped += std::string(skipped.empty() ? "" : "; ") + c.name;
            continue;
        }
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
    if (!skipped.empty()) {
        GTEST_SKIP() << "/dev cannot be replaced here (without root): " << skipped;
    }
}

// A failure message reaches standard error in one write, like every console
// line: standard error shares the console's pipe, which has room for all of
// the message but its line end, and holds none of it while the game waits.
TEST(Failure, MessageIsWrittenWhole) {
    const GameResult normal = playInFreshFolder("").result;
    const std::string firstPrompt =
        gameLines("Match # 1\nYour action for Rock/Paper/Scissor: (enter r or p or s)\n");
    const struct {
        const char* name;
        std::function<void()> block;
        std::string before;  // what the console shows before the message
        std::string message;
        bool posixOnly = false;  // a mechanism Windows lacks
    } cases[] = {
        {"the transcript a folder", [] { mkdir("RPS_transcript.txt", 0755); }, "",
         toldFailure("write RPS_transcript.txt", errorOfFolderInTheWay)},
        {"standard input a folder", [] { openAs(STDIN_FILENO, ".", O_RDONLY | O_DIRECTORY); },
         firstPrompt, toldFailure("read standard input", EISDIR), true},
    };
    for (const auto& c : cases) {
        if (c.posixOnly && gameOnWindows) continue;
        SCOPED_TRACE(c.name);
        TempDir folder;
        GameSetup setup;
        setup.inChild = [&c] {
            c.block();
            dup2(STDOUT_FILENO, STDERR_FILENO);
        };

        const GameResult result = runStalledGame(
            folder.path(), "", c.before.size() + c.message.size() - 1, [](pid_t) {}, setup);

        EXPECT_EQ(result.outWhenStalled, c.before);
        EXPECT_EQ(result.out, c.before + c.message + normal.out.substr(c.before.size()));
        EXPECT_EQ(result.exitStatus, 1);
    }
}

}  // namespace
