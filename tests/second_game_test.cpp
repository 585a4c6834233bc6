// Two games in one folder, as from two terminal windows: while the first
// records its matches, or uses the file as its own console, the second
// leaves the first one's file alone, tells so and plays without a record.
// Once the first holds nothing more, a second game plays as any game does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>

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

// `count` matches of paper, a letter a line.
std::string papers(int count) {
    std::string letters;
    for (int match = 0; match < count; ++match) letters += "p\n";
    return letters;
}

// A first game, whose transcript may fail as `fileFailure` says (see
// GameSetup).
std::unique_ptr<GameSession> startFirstGame(const TempDir& folder,
                                            const FileFailure& fileFailure = {}) {
    GameSetup setup;
    setup.fileFailure = fileFailure;
    return std::make_unique<GameSession>(folder.path(), GameSession::Console::pipes, setup);
}

// A first game that has played 40 matches of paper and waits in match 41.
std::unique_ptr<GameSession> firstInMatch41(const TempDir& folder,
                                            const FileFailure& fileFailure = {}) {
    std::unique_ptr<GameSession> first = startFirstGame(folder, fileFailure);
    first->send(papers(40));
    EXPECT_TRUE(first->readUntil(gameLines("Match # 41\n")));
    return first;
}

// The second game's own standard input is the first game's record: that is
// what it tells, as it checks its own streams before the hold. Only the
// launcher can start that game: Wine's cmd opens its input letting no one
// write it, which the first game does, so it says "Sharing violation." and
// starts no game.
TEST(SecondGame, IsHeldOffWhileTheFirstRecords) {
    const PlayedGame alone = playInFreshFolder(moves);
    TempDir folder;
    const std::unique_ptr<GameSession> first = firstInMatch41(folder);
    const std::string firstSoFar = readFile(folder.file(transcriptName));
    const struct {
        const char* name;
        const std::string& input;
        std::string redirectInput;
        std::string err;
        std::string out;
    } seconds[] = {
        {"rps", moves, "", toldHeldOff(), alone.result.out},
        {"rps < RPS_transcript.txt", "", "<" + transcriptName, toldTranscriptIsStandard("input"),
         playInFreshFolder(firstSoFar).result.out},
    };
    for (const auto& c : seconds) {
        SCOPED_TRACE(c.name);
        GameSetup setup;
        setup.redirectInput = c.redirectInput;

        const GameResult second = runGame(folder.path(), c.input, setup);

        EXPECT_EQ(second.exitStatus, 1);
        EXPECT_EQ(second.err, c.err);
        EXPECT_EQ(second.out, c.out);
        EXPECT_EQ(readFile(folder.file(transcriptName)), firstSoFar);
    }

    first->send(papers(60) + "q\n");
    ASSERT_TRUE(first->readUntil(lastSummaryLine));
    EXPECT_EQ(readFile(folder.file(transcriptName)),
              transcriptHeader + transcriptRecords(parseConsole(first->output())));
    EXPECT_EQ(first->wait(), 0);
    EXPECT_EQ(first->errorOutput(), "");
}

// Plays a game of paper in `folder`, its standard output or error (`stream`)
// on the transcript's file as `shell` puts it there, calling `second` once
// the game waits for its letter of match 41, and so writes nothing.
GameResult playWithStreamOnTheFile(const TempDir& folder, int stream, GameSetup::Shell shell,
                                   const std::function<void()>& second) {
    GameSetup setup;
    setup.shell = shell;
    (stream == STDOUT_FILENO ? setup.redirectOutput : setup.redirectError) = ">" + transcriptName;
    GameSession first(folder.path(), GameSession::Console::pipes, setup);
    const std::string waitsInMatch41 = gameLines("Match # 41\n" + prompt + "\n");
    first.send(papers(40));
    if (stream == STDOUT_FILENO) {
        EXPECT_TRUE(waitUntil([&] {
            return readFile(folder.file(transcriptName)).find(waitsInMatch41) != std::string::npos;
        }));
    } else {
        EXPECT_TRUE(first.readUntil(waitsInMatch41));
    }
    second();
    first.send(papers(60) + "q\n");
    if (stream != STDOUT_FILENO) {
        EXPECT_TRUE(first.readUntil(lastSummaryLine));
    }
    GameResult result;
    result.exitStatus = first.wait();
    result.out = first.output();
    result.err = first.errorOutput();
    return result;
}

// Plays a game in `folder` whose standard input is the transcript's file,
// as `shell` opens it, its console stalled on a pipe at the third match of
// `console`, which is what the game prints; calls `second` while it is
// stalled.
GameResult playReadingTheFile(const TempDir& folder, const std::string& console,
                              GameSetup::Shell shell, const std::function<void()>& second) {
    GameSetup setup;
    setup.shell = shell;
    setup.redirectInput = "<" + transcriptName;
    return runStalledGame(
        folder.path(), "", console.find(gameLines("Match # 3\n")), [&](pid_t) { second(); }, setup);
}

// A first game whose standard input, output or error is the file holds it
// until its very end, as it uses that stream up to its last read: a second
// game neither empties it nor writes its record there. Behind Wine's cmd,
// the shell's own handle, which lets no one else write the file, keeps the
// second game off before the hold can, and the system's refusal is what it
// tells.
TEST(SecondGame, IsHeldOffWhileTheFileIsTheFirstOnesStream) {
    const std::string firstInput = papers(100) + "q\n";
    // One letter every 100 bytes, so that the first game, reading ahead a
    // few KiB at a time, still has most of its letters to read when the
    // second starts; they change from match to match, so that one missing
    // shows.
    std::string spacedLetters;
    for (int match = 0; match <= 100; ++match) {
        spacedLetters += "rps"[match % 3] + std::string(98, ' ') + "\n";
    }
    const std::string firstConsole = playInFreshFolder(firstInput).result.out;
    const std::string spacedConsole = playInFreshFolder(spacedLetters).result.out;
    const std::string endedEarlyConsole = playInFreshFolder("p\n").result.out;
    const PlayedGame alone = playInFreshFolder(moves);

    // Plays the first game in `folder` to its end, its streams put on files
    // by `shell`, calling `second` while it plays; the first's output is on
    // standard output, in the file or on a pipe that stalls it.
    using FirstGame = std::function<GameResult(const TempDir& folder, GameSetup::Shell shell,
                                               const std::function<void()>& second)>;
    const struct {
        const char* name;
        std::string before;  // the file as the first game starts
        FirstGame playFirst;
        std::string firstErr;
        std::string firstOut;
        std::string fileAfter;
    } cases[] = {
        {"rps > RPS_transcript.txt", "",
         [](const TempDir& folder, GameSetup::Shell shell, const std::function<void()>& second) {
             return playWithStreamOnTheFile(folder, STDOUT_FILENO, shell, second);
         },
         toldTranscriptIsStandard("output"), "", firstConsole},
        {"rps 2> RPS_transcript.txt", "",
         [](const TempDir& folder, GameSetup::Shell shell, const std::function<void()>& second) {
             return playWithStreamOnTheFile(folder, STDERR_FILENO, shell, second);
         },
         "", firstConsole, toldTranscriptIsStandard("error")},
        {"rps < RPS_transcript.txt, a long file of letters", spacedLetters,
         [&](const TempDir& folder, GameSetup::Shell shell, const std::function<void()>& second) {
             return playReadingTheFile(folder, spacedConsole, shell, second);
         },
         toldTranscriptIsStandard("input"), spacedConsole, spacedLetters},
        // Stalled after its input has ended: the game still holds the file,
        // as it never closes its input, which would end the lock.
        {"rps < RPS_transcript.txt, an input that ends early", "p\n",
         [&](const TempDir& folder, GameSetup::Shell shell, const std::function<void()>& second) {
             return playReadingTheFile(folder, endedEarlyConsole, shell, second);
         },
         toldTranscriptIsStandard("input"), endedEarlyConsole, "p\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const GameSetup::Shell shell : shells()) {
            SCOPED_TRACE(throughShell(shell));
            const std::string secondErr = shell == GameSetup::Shell::wineCmd
                                              ? toldFailure("write " + transcriptName, EACCES)
                                              : toldHeldOff();
            TempDir folder;
            if (!c.before.empty()) writeWholeFile(folder.file(transcriptName), c.before);
            bool secondPlayed = false;
            std::string fileBeforeSecond;

            const GameResult first = c.playFirst(folder, shell, [&] {
                secondPlayed = true;
                fileBeforeSecond = readFile(folder.file(transcriptName));
                const GameResult second = runGame(folder.path(), moves);
                EXPECT_EQ(second.exitStatus, 1);
                EXPECT_EQ(second.err, secondErr);
                EXPECT_EQ(second.out, alone.result.out);
                EXPECT_EQ(readFile(folder.file(transcriptName)), fileBeforeSecond);
            });

            EXPECT_TRUE(secondPlayed);
            EXPECT_EQ(first.exitStatus, 1);
            EXPECT_EQ(first.err, c.firstErr);
            EXPECT_EQ(first.out, c.firstOut);
            EXPECT_EQ(readFile(folder.file(transcriptName)), c.fileAfter);
        }
    }
}

// A game whose console goes to the file cannot hold it where another
// program locks it: it leaves the file and tells so, and its console is
// still whole there. Behind Wine's cmd, which lets no one else write the
// file, the game has its console's own stream for the file, and leaves a
// copy of it, not the stream.
TEST(SecondGame, KeepsItsConsoleWholeInAFileThatAnotherProgramLocks) {
    const PlayedGame alone = playInFreshFolder(moves);
    for (const GameSetup::Shell shell : shells()) {
        SCOPED_TRACE(throughShell(shell));
        TempDir folder;
        writeWholeFile(folder.file(transcriptName), "");
        const int reader = lockForReading(folder.file(transcriptName));
        ASSERT_GE(reader, 0);
        GameSetup setup;
        setup.shell = shell;
        setup.redirectOutput = ">" + transcriptName;

        const GameResult game = runGame(folder.path(), moves, setup);
        close(reader);

        EXPECT_EQ(game.exitStatus, 1);
        EXPECT_EQ(game.err, toldTranscriptIsStandard("output"));
        EXPECT_EQ(game.out, "");
        EXPECT_EQ(readFile(folder.file(transcriptName)), alone.result.out);
    }
}

// The hold ends with the first game's record, or with the game itself, or
// as soon as the first gives its record up; and a file that no game can
// hold, such as a device, holds no game off.
TEST(SecondGame, PlaysWhenTheFirstHoldsNothing) {
    const PlayedGame alone = playInFreshFolder(moves);
    const struct {
        const char* name;
        // Brings the first game to where the second starts; null once the
        // first has gone.
        std::function<std::unique_ptr<GameSession>(const TempDir& folder)> first;
        bool recorded;  // whether the folder keeps the second game's record
        std::string firstErr;
    } cases[] = {
        {"the first waits for its last character",
         [](const TempDir& folder) {
             std::unique_ptr<GameSession> first = startFirstGame(folder);
             first->send(papers(100));
             EXPECT_TRUE(first->readUntil(lastSummaryLine));
             return first;
         },
         true, ""},
        {"the first was killed in match 3",
         [](const TempDir& folder) {
             std::unique_ptr<GameSession> first = startFirstGame(folder);
             first->send(papers(2));
             EXPECT_TRUE(first->readUntil(gameLines("Match # 3\n")));
             first.reset();  // killed, and waited for
             return first;
         },
         true, ""},
        {"the transcript is a link to /dev/null",
         [](const TempDir& folder) {
             EXPECT_EQ(symlink("/dev/null", folder.file(transcriptName).c_str()), 0);
             return firstInMatch41(folder);
         },
         false, ""},
        {"the first's write met a file size limit, SIGXFSZ ignored, and it was cut back",
         [](const TempDir& folder) {
             GameSetup setup;
             setup.inChild = [] {
                 signal(SIGXFSZ, SIG_IGN);
                 const rlimit limit = {1024, 1024};
                 setrlimit(RLIMIT_FSIZE, &limit);
             };
             std::unique_ptr<GameSession> first =
                 std::make_unique<GameSession>(folder.path(), GameSession::Console::pipes, setup);
             first->send(papers(90));
             EXPECT_TRUE(first->readUntil(gameLines("Match # 91\n")));
             return first;
         },
         true, toldFailureBeneathWine("write " + transcriptName, EFBIG)},
        {"the first's write failed in match 4, and it was cut back",
         [](const TempDir& folder) {
             return firstInMatch41(folder, {FileFailure::Call::write, 10});
         },
         true, toldFailure("write " + transcriptName, ENOSPC)},
        {"the first could not empty the old file",
         [](const TempDir& folder) {
             writeWholeFile(folder.file(transcriptName), transcriptHeader + "1, 1, 0\n");
             return firstInMatch41(folder, {FileFailure::Call::truncate});
         },
         true, toldFailureBeneathWine("write " + transcriptName, EIO)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::unique_ptr<GameSession> first = c.first(folder);

        const GameResult second = runGame(folder.path(), moves);

        EXPECT_EQ(second.exitStatus, 0);
        EXPECT_EQ(second.err, "");
        EXPECT_EQ(second.out, alone.result.out);
        EXPECT_EQ(readFile(folder.file(transcriptName)), c.recorded ? alone.transcript : "");
        if (first) {
            first->send(papers(100) + "q\n");
            EXPECT_EQ(first->wait(), c.firstErr.empty() ? 0 : 1);
            EXPECT_TRUE(isTold(first->errorOutput(), c.firstErr));
        }
    }
}

#ifndef RPS_GAME_ON_WINDOWS
// Any other program's lock on the file, even one for reading only, keeps a
// game from recording there, as a game cannot tell it from another game.
TEST(PosixSecondGame, IsHeldOffByAnyOtherLockOnTheFile) {
    const PlayedGame alone = playInFreshFolder(moves);
    TempDir folder;
    const std::string old = transcriptHeader + "1, 1, 0\n";
    writeWholeFile(folder.file(transcriptName), old);
    const int reader = lockForReading(folder.file(transcriptName));
    ASSERT_GE(reader, 0);

    const GameResult game = runGame(folder.path(), moves);
    close(reader);

    EXPECT_EQ(game.exitStatus, 1);
    EXPECT_EQ(game.err, toldHeldOff());
    EXPECT_EQ(game.out, alone.result.out);
    EXPECT_EQ(readFile(folder.file(transcriptName)), old);
}
#endif

}  // namespace
