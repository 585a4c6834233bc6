// What the game does when its input, its console or its transcript fails:
// it still plays all 100 matches, tells each failure once on standard error,
// leaves a transcript of whole lines and ends with exit status 1. Some fail
// by POSIX mechanisms: a closed standard descriptor that a transcript
// names, a reader that quits, a console or an input that fails once and
// then works.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "console_model.h"
#include "expected_transcript.h"
#include "game_model.h"
#include "runner.h"
#ifndef RPS_GAME_ON_WINDOWS
#include "posix_hooks.h"
#endif

namespace {

using namespace rpstest;

const std::string& moves = spelledOutMoves;

// Plays the moves in `folder`, with `inChild` run in the game's child.
GameResult playWithHook(const TempDir& folder, const std::function<void()>& inChild) {
    GameSetup setup;
    setup.inChild = inChild;
    return runGame(folder.path(), moves, setup);
}

// A failure a game with a frozen clock meets, compared byte for byte with
// the same game played normally.
struct ToldFailure {
    const char* name;
    const GameResult& normal;  // the same game, played without failure
    std::function<void()> inChild;
    std::string message;
    bool consoleReachesTest;
    std::size_t records;  // the records left in the file
};

void expectToldOnceAndPlayedOut(const std::vector<ToldFailure>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;

        const GameResult result = playWithHook(folder, c.inChild);

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_TRUE(isTold(result.err, c.message));
        EXPECT_EQ(result.out, c.consoleReachesTest ? c.normal.out : "");
        const ParsedGame normalGame = parseConsole(c.normal.out);
        EXPECT_EQ(readFile(folder.file(transcriptName)),
                  transcriptHeader + transcriptRecords(normalGame, c.records));
    }
}

TEST(Failure, IsToldOnceAndTheGameIsPlayedOut) {
    const GameResult withMoves = playInFreshFolder(moves).result;
    ASSERT_EQ(withMoves.exitStatus, 0);
    // A limit on the file size that falls inside the fourth record, which
    // is at least eight bytes long.
    const ParsedGame movesGame = parseConsole(withMoves.out);
    const rlim_t limit = transcriptHeader.size() + transcriptRecords(movesGame, 3).size() + 4;

    expectToldOnceAndPlayedOut({
        {"standard output on a full device", withMoves,
         [] { openAs(STDOUT_FILENO, "/dev/full", O_WRONLY); },
         toldFailure("write standard output", ENOSPC), false, 100},
        {"file size limit inside a record, SIGXFSZ ignored", withMoves,
         [limit] {
             signal(SIGXFSZ, SIG_IGN);
             const rlimit fileSize = {limit, limit};
             setrlimit(RLIMIT_FSIZE, &fileSize);
         },
         toldFailureBeneathWine("write " + transcriptName, EFBIG), true, 3},
    });
}

#ifndef RPS_GAME_ON_WINDOWS
TEST(PosixFailure, IsToldOnceAndTheGameIsPlayedOut) {
    const GameResult withMoves = playInFreshFolder(moves).result;
    const GameResult withoutInput = playInFreshFolder("").result;
    ASSERT_EQ(withMoves.exitStatus, 0);
    ASSERT_EQ(withoutInput.exitStatus, 0);

    expectToldOnceAndPlayedOut({
        {"standard output a pipe nobody reads, SIGPIPE ignored", withMoves,
         [] {
             signal(SIGPIPE, SIG_IGN);
             outputToAbandonedPipe();
         },
         toldFailure("write standard output", EPIPE), false, 100},
        {"standard input a folder", withoutInput,
         [] { openAs(STDIN_FILENO, ".", O_RDONLY | O_DIRECTORY); },
         toldFailure("read standard input", EISDIR), true, 100},
        {"standard output full and standard input a folder: told in turn", withoutInput,
         [] {
             openAs(STDOUT_FILENO, "/dev/full", O_WRONLY);
             openAs(STDIN_FILENO, ".", O_RDONLY | O_DIRECTORY);
         },
         toldFailure("write standard output", ENOSPC) + toldFailure("read standard input", EISDIR),
         false, 100},
    });
}
#endif

// A game started with a standard descriptor closed must not open its
// transcript there: console text would go into the file, or input be read
// from it. Reading or writing the closed descriptor fails and is told. The
// actions are read from the transcript, so that a game that draws other
// actions than the frozen clock calls for still shows where its records
// went.
struct ClosedDescriptor {
    const char* name;
    std::function<void()> inChild;
    std::string message;
    bool consoleReachesTest;
    const std::string& userActions;
};

// Adds to `skipped` the names of the cases whose child could not make the
// mounts they need, each with the reason it told.
void expectClosedDescriptorsOutOfTheTranscript(const std::vector<ClosedDescriptor>& cases,
                                               [[maybe_unused]] std::string& skipped) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;

        const GameResult result = playWithHook(folder, c.inChild);

#ifndef RPS_GAME_ON_WINDOWS
        if (result.exitStatus == cannotMount) {
            EXPECT_TRUE(mountsRefusedHere(result.err));
            skipped += std::string(skipped.empty() ? "" : "; ") + c.name + " (" + result.err + ")";
            continue;
        }
#endif
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, c.message);
        const std::string transcript = readFile(folder.file(transcriptName));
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

// Under Wine, a Windows game started without standard output has no handle
// there, and its C runtime keeps the descriptor taken.
TEST(Failure, ClosedStandardDescriptorsStayOutOfTheTranscript) {
    const std::string movesActions =
        parseConsole(playInFreshFolder(moves).result.out).userActions();
    std::string skipped;
    expectClosedDescriptorsOutOfTheTranscript(
        {
            {"standard output closed", [] { close(STDOUT_FILENO); },
             toldFailure("write standard output", EBADF), false, movesActions},
        },
        skipped);
    EXPECT_EQ(skipped, "");
}

#ifndef RPS_GAME_ON_WINDOWS
// In the child: a /dev of its own, empty, as in a bare chroot or container,
// so that the game finds no null device.
void hideNullDevice() { mountPrivateTmpfs({"/dev"}); }

TEST(PosixFailure, ClosedStandardDescriptorsStayOutOfTheTranscript) {
    const std::string movesActions =
        parseConsole(playInFreshFolder(moves).result.out).userActions();
    const std::string allRock(100, 'r');
    std::string skipped;
    expectClosedDescriptorsOutOfTheTranscript(
        {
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
             toldFailure("write standard output", EBADF) +
                 toldFailure("read standard input", EBADF),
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
        },
        skipped);
    if (!skipped.empty()) {
        GTEST_SKIP() << "/dev cannot be replaced here: " << skipped;
    }
}
#endif

#ifndef RPS_GAME_ON_WINDOWS
// A transcript that cannot be made, in a folder that the player may not
// write, is told with the reason that the folder gave, not with that of a
// later look for the file, which is not there either. Root may write any
// folder, so a test run by root plays as another user.
TEST(PosixFailure, FolderThatThePlayerMayNotWriteIsToldAsSuch) {
    const GameResult normal = playInFreshFolder(moves).result;
    ASSERT_EQ(normal.exitStatus, 0);
    TempDir folder;
    ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
    GameSetup setup;
    setup.asAnotherUser = geteuid() == 0;

    const GameResult result = runGame(folder.path(), moves, setup);

    if (result.exitStatus == cannotSetUp) {
        GTEST_SKIP() << "the game cannot play as another user here";
    }
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, toldFailure("write " + transcriptName, EACCES));
    EXPECT_EQ(result.out, normal.out);
    EXPECT_EQ(filesIn(folder.path()), Files());
}
#endif

#ifndef RPS_GAME_ON_WINDOWS
// In the child: the standard slots `closed` closed, every descriptor that
// the tests inherited, as CTest's log, closed too, as it would take a slot
// below the limit, and a limit of `limit` open files, as `prlimit` sets it.
void closeUnderLimit(const std::vector<int>& closed, rlim_t limit) {
    for (const int slot : closed) close(slot);
    for (int inherited = 3; inherited < static_cast<int>(limit); ++inherited) close(inherited);
    const rlimit openFiles = {limit, limit};
    if (setrlimit(RLIMIT_NOFILE, &openFiles) != 0) _exit(cannotStartGame);
}

// Under a limit on open files so low that the game cannot keep its closed
// standard descriptors taken and still open a record, no file may take
// them either: the game plays without a record, tells the limit as why,
// and reading or writing the closed stream still fails and is told, as
// `prlimit --nofile=3 rps >&-` shows.
TEST(PosixFailure, ClosedStandardDescriptorThatCannotBeKeptTakenLeavesNoRecord) {
    const GameResult withoutInput = playInFreshFolder("").result;
    ASSERT_EQ(withoutInput.exitStatus, 0);
    const std::string tooManyFiles = toldFailure("write " + transcriptName, EMFILE);
    const std::string outputClosed = toldFailure("write standard output", EBADF);
    const std::string inputClosed = toldFailure("read standard input", EBADF);
    const struct {
        const char* name;
        std::vector<int> closed;
        rlim_t limit;
        std::string err;
        std::string out;
    } cases[] = {
        {"rps >&-", {STDOUT_FILENO}, 3, tooManyFiles + outputClosed, ""},
        {"rps <&-", {STDIN_FILENO}, 3, tooManyFiles + inputClosed, withoutInput.out},
        {"rps >&- 2>&-", {STDOUT_FILENO, STDERR_FILENO}, 3, "", ""},
        {"rps <&- >&-", {STDIN_FILENO, STDOUT_FILENO}, 3,
         tooManyFiles + outputClosed + inputClosed, ""},
        {"rps <&- >&-", {STDIN_FILENO, STDOUT_FILENO}, 2,
         tooManyFiles + outputClosed + inputClosed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("prlimit --nofile=") + std::to_string(c.limit) + " " + c.name);
        if (static_cast<int>(c.limit) < lowestLimitOnOpenFiles) {
            std::cout << "not played under a limit of " << c.limit
                      << " open files, under which this build of the game cannot start\n";
            continue;
        }
        TempDir folder;
        GameSetup setup;
        setup.inChild = [&c] { closeUnderLimit(c.closed, c.limit); };

        const GameResult result = runGame(folder.path(), moves, setup);

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(filesIn(folder.path()), Files());
    }
}

// Where the limit on open files leaves room for the three standard slots
// and the record, the game keeps each closed slot taken and its record
// whole, with no console line in it, whichever streams were closed. The
// sanitized build leaves these limits out: its runtime cannot make a pipe
// there, and aborts the game with a false report.
TEST(PosixDescriptorLimits, RecordIsWholeWhereTheLimitLeavesRoomForIt) {
    if (!runtimeMakesPipesUnderLowLimits) {
        GTEST_SKIP() << "the sanitizers' runtime cannot make a pipe under these limits";
    }
    const PlayedGame withMoves = playInFreshFolder(moves);
    const PlayedGame withoutInput = playInFreshFolder("");
    ASSERT_EQ(withMoves.result.exitStatus, 0);
    ASSERT_EQ(withoutInput.result.exitStatus, 0);
    const char* const streams[3] = {"<&-", ">&-", "2>&-"};
    for (const rlim_t limit : {4, 5}) {
        // Each of the seven sets of closed streams, as bits of `closedSet`.
        for (int closedSet = 1; closedSet < 8; ++closedSet) {
            std::vector<int> closed;
            std::string name = "prlimit --nofile=" + std::to_string(limit) + " rps";
            for (int slot = 0; slot < 3; ++slot) {
                if ((closedSet & (1 << slot)) != 0) {
                    closed.push_back(slot);
                    name += std::string(" ") + streams[slot];
                }
            }
            SCOPED_TRACE(name);
            const bool inputClosed = (closedSet & 1) != 0;
            const bool outputClosed = (closedSet & 2) != 0;
            const bool errorClosed = (closedSet & 4) != 0;
            const PlayedGame& expected = inputClosed ? withoutInput : withMoves;
            std::string err;
            if (!errorClosed) {
                err += outputClosed ? toldFailure("write standard output", EBADF) : "";
                err += inputClosed ? toldFailure("read standard input", EBADF) : "";
            }
            TempDir folder;
            GameSetup setup;
            setup.inChild = [&closed, limit] {
                signal(SIGPIPE, SIG_DFL);
                closeUnderLimit(closed, limit);
            };

            const GameResult result = runGame(folder.path(), moves, setup);

            EXPECT_EQ(result.exitStatus, inputClosed || outputClosed ? 1 : 0);
            EXPECT_EQ(result.err, err);
            EXPECT_EQ(result.out, outputClosed ? "" : expected.result.out);
            EXPECT_EQ(filesIn(folder.path()), Files({{transcriptName, expected.transcript}}));
        }
    }
}
#endif

// A failure message reaches standard error in one write, like every console
// line: standard error shares the console's pipe, which has room for all of
// the message but its line end, and holds none of it while the game waits.
struct WholeMessage {
    const char* name;
    std::function<void()> block;
    std::string before;  // what the console shows before the message
    std::string message;
};

void expectWrittenWhole(const WholeMessage& c) {
    const GameResult normal = playInFreshFolder("").result;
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

TEST(Failure, MessageIsWrittenWhole) {
    expectWrittenWhole({"the transcript a folder", [] { mkdir(transcriptName.c_str(), 0755); }, "",
                        toldFailure("write " + transcriptName, errorOfFolderInTheWay)});
}

#ifndef RPS_GAME_ON_WINDOWS
TEST(PosixFailure, MessageIsWrittenWhole) {
    expectWrittenWhole(
        {"standard input a folder", [] { openAs(STDIN_FILENO, ".", O_RDONLY | O_DIRECTORY); },
         gameLines("Match # 1\n" + prompt + "\n"), toldFailure("read standard input", EISDIR)});
}
#endif

#ifndef RPS_GAME_ON_WINDOWS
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
TEST(PosixFailure, TranscriptNamingAClosedStreamIsThatStream) {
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
            ASSERT_EQ(symlink(link.c_str(), folder.file(transcriptName).c_str()), 0);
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
TEST(PosixFailure, TranscriptNeverTakesClosedStandardInput) {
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
    EXPECT_EQ(descriptorZero.find(transcriptName), std::string::npos) << descriptorZero;
}
// With SIGPIPE at its default, a console program ends when its reader does.
TEST(PosixFailure, AbandonedPipeEndsTheGameBySignal) {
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
TEST(PosixFailure, ConsoleThatFailsOnceStaysUnwritten) {
    // A whole game's letters, as the game's input stays open.
    std::string letters;
    for (int match = 0; match < 100; ++match) letters += "rps"[match % 3];
    letters += "q\n";
    const GameResult normal = playInFreshFolder(letters).result;
    TempDir folder;
    GameSetup setup;
    // Room for "Match # 1" only; the prompt meets a full pipe.
    setup.inChild = [] {
        if (leaveRoomInPipe(STDOUT_FILENO, std::string("Match # 1\n").size()) == std::string::npos)
            _exit(cannotStartGame);
        setNonBlocking(STDOUT_FILENO);
    };
    GameSession game(folder.path(), GameSession::Console::pipes, setup);

    ASSERT_TRUE(waitForMessage(game));
    ASSERT_TRUE(game.readUntil("Match # 1\n"));
    game.send(letters);

    EXPECT_EQ(game.wait(), 1);
    EXPECT_EQ(game.errorOutput(), toldFailure("write standard output", EAGAIN));
    EXPECT_EQ(game.output().substr(game.output().find("Match")), "Match # 1\n");
    EXPECT_EQ(game.unreadInput(), 0u);
    EXPECT_EQ(readFile(folder.file(transcriptName)),
              transcriptHeader + transcriptRecords(parseConsole(normal.out)));
}
// Input that fails once and then has letters, as a non-blocking pipe that is
// empty at first: the game tells it and plays the rest as at the end of
// input, without reading the letters that come later.
TEST(PosixFailure, InputThatFailsOnceIsNotReadAgain) {
    const GameResult normal = playInFreshFolder("").result;
    const std::size_t firstMatch = normal.out.find("Match # 2\n");
    TempDir folder;
    GameSetup setup;
    // The game reads its empty input in match 1, then waits for room to
    // print match 2 until the letters below have come.
    setup.inChild = [firstMatch] {
        setNonBlocking(STDIN_FILENO);
        if (leaveRoomInPipe(STDOUT_FILENO, firstMatch) == std::string::npos) _exit(cannotStartGame);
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
    EXPECT_EQ(readFile(folder.file(transcriptName)),
              transcriptHeader + transcriptRecords(parseConsole(normal.out)));
}
#endif

}  // namespace
