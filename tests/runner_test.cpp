// The runner's own guards: a game that Wine failed to start is started
// again, a game that hangs, waiting or no longer reading, is stopped with
// everything it started, whatever signals it ignores, a game that ends is
// not taken for stalled, a game writes no file beyond the runner's size
// limit, and the first game under a file size limit plays as any game, with
// nothing of the system beneath it running yet.
#include "runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "console_model.h"
#include "expected_transcript.h"
#include "game_model.h"
#include "processes.h"
#ifndef RPS_GAME_ON_WINDOWS
#include "posix_hooks.h"
#endif

namespace {

using namespace rpstest;

// In the child: ends it with exit status 1, having written `told` to the
// standard stream `slot`, until it has done so `failures` times; with
// nothing told, that is how Wine fails now and then to start a program.
// Each start is recorded in `file`: "f" for such a failure, "s" for a
// start let through to the game.
void failToStart(const std::string& file, std::size_t failures, int slot, const std::string& told) {
    const std::string starts = readFile(file);
    if (static_cast<std::size_t>(std::count(starts.begin(), starts.end(), 'f')) >= failures) {
        writeWholeFile(file, starts + "s");
        return;
    }
    writeWholeFile(file, starts + "f");
    writeAll(slot, told);
    _exit(1);
}

// What the runner prints on the test's standard output while this lives.
class RunnersOutput {
public:
    RunnersOutput() { testing::internal::CaptureStdout(); }
    ~RunnersOutput() {
        if (!taken_) testing::internal::GetCapturedStdout();
    }
    std::string take() {
        taken_ = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool taken_ = false;
};

// Whether failToStart recorded the starts `expected`, each start after the
// first told by the runner in a line of `told`, its standard output. Under
// Wine, a start let through may meet Wine's own failed start on top of the
// staged ones, after which the game is started once more.
testing::AssertionResult startsWere(const std::string& starts, const std::string& told,
                                    const std::string& expected) {
    const auto startsAgain = static_cast<std::size_t>(std::count(told.begin(), told.end(), '\n'));
    if ((starts == expected ||
         (systemBeneathFailsGames && expected.back() == 's' && starts == expected + "s")) &&
        startsAgain + 1 == starts.size()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "the starts were \"" << starts << "\", not \"" << expected
                                       << "\", and the runner told:\n"
                                       << told;
}

// Under Wine, and only there, a game that Wine failed to start is started
// again, at most three times in all, whether it plays a whole game or a
// session; a game that fails and says why, on either stream, is not.
TEST(Runner, StartsAgainOnlyAGameThatWineFailedToStart) {
    // A whole game and the last letter, as a session's input stays open.
    const std::string letters = std::string(100, 'r') + "q\n";
    const PlayedGame normal = playInFreshFolder(letters);
    const std::string told = toldFailure("read standard input", EIO);
    const struct {
        const char* name;
        std::size_t failures;
        int slot;                // the stream that a failing start writes to
        std::string told;        // what it writes there
        std::string wineStarts;  // elsewhere every game starts once: "f"
        int exitStatus;
    } cases[] = {
        {"one failure", 1, STDERR_FILENO, "", "fs", systemBeneathFailsGames ? 0 : 1},
        {"always failing", 10, STDERR_FILENO, "", "fff", 1},
        {"failing, telling why on standard error", 1, STDERR_FILENO, told, "f", 1},
        {"failing, telling why on standard output", 1, STDOUT_FILENO, told, "f", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir counts;
        const std::string wholeGame = counts.file("whole game");
        const std::string session = counts.file("session");
        const std::string starts = systemBeneathFailsGames ? c.wineStarts : "f";
        TempDir folder;
        GameSetup setup;
        setup.inChild = [&] { failToStart(wholeGame, c.failures, c.slot, c.told); };
        const std::string out = c.exitStatus == 0         ? normal.result.out
                                : c.slot == STDOUT_FILENO ? c.told
                                                          : "";
        const std::string err = c.exitStatus != 0 && c.slot == STDERR_FILENO ? c.told : "";

        RunnersOutput ofTheGame;
        const GameResult result = runGame(folder.path(), letters, setup);
        const std::string toldOfTheGame = ofTheGame.take();

        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.out, out);
        EXPECT_EQ(result.err, err);
        EXPECT_TRUE(startsWere(readFile(wholeGame), toldOfTheGame, starts));

        TempDir sessionFolder;
        setup.inChild = [&] { failToStart(session, c.failures, c.slot, c.told); };
        RunnersOutput ofTheSession;
        GameSession game(sessionFolder.path(), GameSession::Console::pipes, setup);
        const bool matchOne = game.readUntil(gameLines("Match # 1\n"));
        game.send(letters);
        const int exitStatus = game.wait();
        const std::string toldOfTheSession = ofTheSession.take();
        EXPECT_EQ(matchOne, c.exitStatus == 0);
        EXPECT_EQ(exitStatus, c.exitStatus);
        EXPECT_EQ(game.output(), out);
        EXPECT_EQ(game.errorOutput(), err);
        EXPECT_TRUE(startsWere(readFile(session), toldOfTheSession, starts));
    }
}

// Wine's process fails now and then on its way out, in an assertion of
// glibc's dynamic loader. Under Wine, and only there, a game that met it
// in an empty folder is started again in that folder, emptied, and one in
// a folder that held files is not; the first start here has left a file.
// Nor is a game that told more than the loader's line, which is then no
// failure of Wine's alone.
TEST(Runner, StartsAgainOnlyInAnEmptyFolderAGameThatWineFailedAtItsExit) {
    const PlayedGame normal = playInFreshFolder(spelledOutMoves);
    const std::string loaderFailure =
        "Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion `ns != LM_ID_BASE "
        "|| i == nloaded' failed!\n";
    const struct {
        const char* name;
        bool emptyFolder;
        std::string err;    // what the failing start tells on standard error
        bool startedAgain;  // under Wine; elsewhere no game is
    } cases[] = {
        {"an empty folder", true, loaderFailure, true},
        {"a folder that held a file", false, loaderFailure, false},
        {"an empty folder, and a line after the loader's", true,
         loaderFailure + toldFailure("write " + transcriptName, EIO), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir counts;
        TempDir folder;
        Files leftBehind = {{"left.txt", ""}};
        if (!c.emptyFolder) {
            writeWholeFile(folder.file("old.txt"), "old\n");
            leftBehind["old.txt"] = "old\n";
        }
        GameSetup setup;
        setup.inChild = [&] {
            const std::string starts = readFile(counts.file("starts")) + "x";
            writeWholeFile(counts.file("starts"), starts);
            if (starts.size() > 1) return;
            writeWholeFile("left.txt", "");
            writeAll(STDERR_FILENO, c.err);
            _exit(cannotRunProgram);
        };

        const GameResult result = runGame(folder.path(), spelledOutMoves, setup);

        const bool startedAgain = systemBeneathFailsGames && c.startedAgain;
        EXPECT_EQ(result.exitStatus, startedAgain ? 0 : cannotRunProgram);
        EXPECT_EQ(result.out, startedAgain ? normal.result.out : "");
        EXPECT_EQ(result.err, startedAgain ? "" : c.err);
        const Files startedAfresh = {{transcriptName, normal.transcript}};
        EXPECT_EQ(filesIn(folder.path()), startedAgain ? startedAfresh : leftBehind);
    }
}

// What `step` threw as the runner stopped a hung game; empty when it threw
// nothing.
std::string toldStopped(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::runtime_error& stopped) {
        return stopped.what();
    }
    return "";
}

// Whether the test has a child left, running or ended and not waited for.
bool leftAChild() { return waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD; }

const std::string toldStoppedAtTheGuard =
    "the game still ran after " + std::to_string(expectedHangGuard.count()) + " s, and was stopped";

// A game in `folder` that waits for its first letter. Its standard error
// is a file, so that under Wine the launcher starts the game as a process
// of its own, which the runner must find to stop it.
std::unique_ptr<GameSession> gameWaitingForItsFirstLetter(const TempDir& folder) {
    GameSetup setup;
    setup.redirectError = ">err.txt";
    auto game = std::make_unique<GameSession>(folder.path(), GameSession::Console::pipes, setup);
    EXPECT_TRUE(game->readUntil(gameLines("Match # 1\n" + prompt + "\n")));
    EXPECT_FALSE(processesIn(folder.path()).empty());
    return game;
}

// A game that waits for input that never comes is stopped once the hang
// guard has passed, and the test is told so; nothing in the game's folder
// outlives it, and the runner has waited for it.
TEST(Runner, StopsAHungGameAndWhatItStarted) {
    TempDir folder;
    const std::unique_ptr<GameSession> game = gameWaitingForItsFirstLetter(folder);
    game->expectHang();

    EXPECT_EQ(toldStopped([&] { game->wait(); }), toldStoppedAtTheGuard);

    EXPECT_EQ(processesIn(folder.path()), std::vector<pid_t>());
    EXPECT_FALSE(leftAChild());
}

// A game that takes no more input holds a send that does not fit in its
// pipe only as long as the hang guard: it is stopped then, as a game that
// hangs in a wait.
TEST(Runner, StopsAGameThatStopsReadingWhileItIsSentInput) {
    TempDir folder;
    GameSetup setup;
    setup.inChild = [] {
        // So that a runner that never stops it leaves no game behind once
        // CTest has killed the test.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A hung game may ignore any signal that it can: the runner's stop
        // must be one that it cannot.
        for (const int ignored : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) signal(ignored, SIG_IGN);
        for (;;) pause();
    };
    GameSession game(folder.path(), GameSession::Console::pipes, setup);
    game.expectHang();

    EXPECT_EQ(toldStopped([&] { game.send(std::string(1 << 20, 'r')); }), toldStoppedAtTheGuard);

    EXPECT_EQ(processesIn(folder.path()), std::vector<pid_t>());
    EXPECT_FALSE(leftAChild());
}

// A test that leaves its session before the game has ended, as a failed
// assertion does, leaves no game behind: the runner stops it, with what it
// started, and waits for it.
TEST(Runner, StopsTheGameOfASessionThatItsTestLeaves) {
    TempDir folder;
    gameWaitingForItsFirstLetter(folder).reset();

    EXPECT_EQ(processesIn(folder.path()), std::vector<pid_t>());
    EXPECT_FALSE(leftAChild());
}

// A session's read finds each text after what the reads before found: a
// prompt found once is not found again while the game waits for a letter.
TEST(Runner, SessionReadFindsEachTextOnlyOnce) {
    TempDir folder;
    GameSession game(folder.path());
    ASSERT_TRUE(game.readUntil(gameLines("Match # 1\n" + prompt + "\n")));
    game.expectHang();
    EXPECT_FALSE(game.readUntil(prompt));
}

// A session's send reads what the game prints while it writes: input that
// fills the game's input pipe and makes it print more than its output pipe
// holds plays out, where a send that only writes would leave both stuck.
TEST(Runner, SessionSendReadsTheGameWhileItWrites) {
    TempDir folder;
    GameSession game(folder.path());
    const std::string tries(100000, 'x');
    game.send(tries + "\n" + std::string(100, 'r') + "q\n");
    EXPECT_EQ(game.wait(), 0);
    EXPECT_EQ(parseConsole(game.output()).matches.size(), 100u);
}

// A game that ends before it fills the room left on its console is not
// taken for stalled: the test's step for a stalled game never runs.
TEST(Runner, GameThatEndsBeforeItStallsIsNotTakenForStalled) {
    TempDir folder;
    GameSetup setup;
    setup.inChild = [] { _exit(0); };
    bool stalled = false;

    const GameResult result = runStalledGame(
        folder.path(), "", 4096, [&](pid_t) { stalled = true; }, setup);

    EXPECT_FALSE(stalled);
    EXPECT_EQ(result.exitStatus, 0);
}

// A game that writes a file without end stops at the runner's file size
// limit instead of filling the disk: the last byte within the limit is
// written, the first beyond it is refused. The file is sparse, so that the
// test itself takes no room.
TEST(Runner, GameCannotWriteAFileBeyondTheSizeLimit) {
    TempDir folder;
    GameSetup setup;
    setup.inChild = [] {
        signal(SIGXFSZ, SIG_IGN);
        const int file = open("sparse", O_WRONLY | O_CREAT, 0600);
        const off_t limit = fileSizeLimit;
        if (pwrite(file, "x", 1, limit - 1) != 1) _exit(2);
        _exit(pwrite(file, "x", 1, limit) < 0 && errno == EFBIG ? 0 : 3);
    };

    const GameResult result = runGame(folder.path(), "", setup);

    EXPECT_NE(result.exitStatus, 2) << "the last byte within the limit was refused";
    EXPECT_NE(result.exitStatus, 3) << "a byte beyond the limit was written, or refused otherwise";
    EXPECT_EQ(result.exitStatus, 0);
}

#ifndef RPS_GAME_ON_WINDOWS
// A child whose mounts fail by a fault of the tests, here a tmpfs on a
// folder that is not there, is told apart from a system that refuses the
// tests' user mounts of its own: its test fails, and is not skipped.
TEST(PosixRunner, TellsAMountThatFailedFromASystemThatRefusesMounts) {
    TempDir folder;
    GameSetup setup;
    setup.inChild = [] { mountPrivateTmpfs({"no-such-folder"}); };

    const GameResult result = runGame(folder.path(), "", setup);

    ASSERT_EQ(result.exitStatus, cannotMount);
    const std::string failedMount = "cannot mount a tmpfs on no-such-folder: ";
    if (result.err.compare(0, failedMount.size(), failedMount) != 0) {
        ASSERT_TRUE(mountsRefusedHere(result.err));
        GTEST_SKIP() << "no mounts of the test's own here: " << result.err;
    }
    EXPECT_EQ(result.err, failedMount + std::strerror(ENOENT));
    EXPECT_FALSE(mountsRefusedHere(result.err));
}
#endif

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
