// The transcript file a game leaves in its folder, and what the game does
// when that file cannot be written; and where POSIX mechanisms meet it: its
// mode, a close that fails and a file system without locks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

class TranscriptFile : public testing::Test {
protected:
    std::string transcriptPath() const { return folder.file(transcriptName); }

    TempDir folder;
};

TEST_F(TranscriptFile, RecordsEveryMatchAsTheConsoleShowsIt) {
    // Re-prompts in between must not add records.
    std::string input;
    for (int i = 0; i < 100; ++i)
        input += std::string(i % 7 == 0 ? "X?" : "") + "rps"[i % 3] + "\n";

    const GameResult result = runGame(folder.path(), input);

    EXPECT_EQ(result.exitStatus, 0);
    const ParsedGame game = parseConsole(result.out);
    ASSERT_TRUE(playsByTheRules(game));
    EXPECT_EQ(game.computerActions(), frozenComputerActions());
    EXPECT_EQ(readFile(transcriptPath()), transcriptHeader + transcriptRecords(game));
}

TEST_F(TranscriptFile, ReplacesAnEarlierTranscript) {
    std::string earlier;
    for (int i = 0; i < 500; ++i) earlier += "2, 2, 0\n";
    writeWholeFile(transcriptPath(), earlier);

    const GameResult result = runGame(folder.path(), "p\n");

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readFile(transcriptPath()),
              transcriptHeader + transcriptRecords(parseConsole(result.out)));
    // And the next game may replace this one: its user may write it.
    struct stat file;
    ASSERT_EQ(stat(transcriptPath().c_str(), &file), 0);
    EXPECT_NE(file.st_mode & S_IWUSR, 0u) << std::oct << file.st_mode;
}

TEST_F(TranscriptFile, EarlyEndOfInputStillRecordsAllMatches) {
    const GameResult result = runGame(folder.path(), "s\nx");

    EXPECT_EQ(result.exitStatus, 0);
    const ParsedGame game = parseConsole(result.out);
    ASSERT_TRUE(playsByTheRules(game));
    EXPECT_EQ(readFile(transcriptPath()), transcriptHeader + transcriptRecords(game));
}

// Another program reading the file while the game runs sees the header and
// every finished record, and never a half record.
TEST_F(TranscriptFile, IsCurrentWhileTheGameRuns) {
    GameSession session(folder.path());
    for (int played = 0; played <= 100; ++played) {
        SCOPED_TRACE("after " + std::to_string(played) + " matches");
        const std::string next =
            played < 100 ? gameLines("Match # " + std::to_string(played + 1) + "\n") : "You won ";
        ASSERT_TRUE(session.readUntil(next));
        const ParsedGame game = parseConsole(session.output());
        ASSERT_EQ(readFile(transcriptPath()), transcriptHeader + transcriptRecords(game, played));
        if (played < 100) session.send(std::string(1, "psr"[played % 3]) + "\n");
    }
    session.send("q\n");
    EXPECT_EQ(session.wait(), 0);
    EXPECT_EQ(session.errorOutput(), "");
}

// Whenever another program looks, the file ends on a whole line, and so
// does the console. The game is stopped in turn at each console line of its
// first matches, its standard output a pipe with room for all of that line
// but its newline, and the file read while it waits: a record written in two
// pieces, or a header line left in the buffer, shows in the file, and a
// console line written in two pieces shows in the pipe.
TEST_F(TranscriptFile, HoldsOnlyWholeLinesWhileTheConsoleIsStalled) {
    const std::string input = "rXs\npaper\n";
    TempDir normalFolder;
    const GameResult normal = runGame(normalFolder.path(), input);
    const ParsedGame game = parseConsole(normal.out);
    ASSERT_TRUE(playsByTheRules(game));
    const std::string matchEnd = gameLines(std::string(65, '*') + "\n\n");

    // A stall can be set up within the first page of output.
    for (std::size_t line = 0; line < 4096; line = normal.out.find('\n', line) + 1) {
        const std::string stalledLine = normal.out.substr(line, normal.out.find('\n', line) - line);
        if (line + stalledLine.size() > 4096) {
            break;
        }
        SCOPED_TRACE("stalled before \"" + stalledLine + "\" at byte " + std::to_string(line));
        std::size_t finishedMatches = 0;
        for (std::size_t end = normal.out.find(matchEnd);
             end != std::string::npos && end + matchEnd.size() <= line;
             end = normal.out.find(matchEnd, end + 1)) {
            ++finishedMatches;
        }
        TempDir stalledFolder;
        bool stalled = false;
        std::string seen;

        const GameResult result =
            runStalledGame(stalledFolder.path(), input, line + stalledLine.size(), [&](pid_t) {
                stalled = true;
                seen = readFile(stalledFolder.file(transcriptName));
            });

        ASSERT_TRUE(stalled);
        EXPECT_EQ(seen, transcriptHeader + transcriptRecords(game, finishedMatches));
        EXPECT_EQ(result.outWhenStalled, normal.out.substr(0, line));
        EXPECT_EQ(result.out, normal.out);
        EXPECT_EQ(result.exitStatus, 0);
    }
}

// When the file cannot be written the game is played all the same, tells
// why once on standard error, and ends with exit status 1.
TEST_F(TranscriptFile, UnwritableFileIsReportedOnce) {
    TempDir normalFolder;
    const std::string& input = spelledOutMoves;
    const GameResult normal = runGame(normalFolder.path(), input);
    ASSERT_EQ(normal.exitStatus, 0);

    const struct {
        const char* name;
        bool (*block)(const std::string& path);
        std::string message;
    } cases[] = {
        {"a folder in the way",
         [](const std::string& path) { return mkdir(path.c_str(), 0755) == 0; },
         toldFailure("write " + transcriptName, errorOfFolderInTheWay)},
        {"a full disk",
         [](const std::string& path) { return symlink("/dev/full", path.c_str()) == 0; },
         toldFailure("write " + transcriptName, ENOSPC)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir blockedFolder;
        ASSERT_TRUE(c.block(blockedFolder.file(transcriptName)));

        const GameResult result = runGame(blockedFolder.path(), input);

        EXPECT_EQ(result.out, normal.out);
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(result.exitStatus, 1);
    }
}

// A read-only transcript is written only where the system lets its user
// write it all the same, as Linux and Wine let root; elsewhere the game
// tells why and leaves it as it was.
TEST_F(TranscriptFile, ReadOnlyFileIsWrittenOnlyWhereTheUserMay) {
    const std::string& input = spelledOutMoves;
    const PlayedGame normal = playInFreshFolder(input);
    const std::string old = "an old record\n";
    writeWholeFile(transcriptPath(), old);
    ASSERT_EQ(chmod(transcriptPath().c_str(), 0444), 0);
    const bool userMayWrite = access(transcriptPath().c_str(), W_OK) == 0;

    const GameResult result = runGame(folder.path(), input);

    EXPECT_EQ(result.out, normal.result.out);
    EXPECT_EQ(result.exitStatus, userMayWrite ? 0 : 1);
    EXPECT_EQ(result.err, userMayWrite ? "" : toldFailure("write " + transcriptName, EACCES));
    EXPECT_EQ(readFile(transcriptPath()), userMayWrite ? normal.transcript : old);
}

// A transcript that is a device or a FIFO has no length to cut: the game
// writes it as any file, and a FIFO's reader gets the whole transcript.
TEST_F(TranscriptFile, DeviceOrFifoIsWrittenAsAnyFile) {
    const std::string& input = spelledOutMoves;
    const PlayedGame normal = playInFreshFolder(input);
    ASSERT_EQ(normal.result.exitStatus, 0);
    const struct {
        const char* name;
        bool fifo;
    } cases[] = {{"a link to /dev/null", false}, {"a FIFO that another program reads", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir gameFolder;
        const std::string path = gameFolder.file(transcriptName);
        ASSERT_EQ(c.fifo ? mkfifo(path.c_str(), 0600) : symlink("/dev/null", path.c_str()), 0);
        // Opened before the game, so that neither waits for the other; the
        // whole transcript fits in the FIFO.
        const int reader = c.fifo ? open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;

        const GameResult result = runGame(gameFolder.path(), input);

        const std::string read = readAndClose(reader);

        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, normal.result.out);
        EXPECT_EQ(read, c.fifo ? normal.transcript : "");
    }
}

#ifndef RPS_GAME_ON_WINDOWS
// Its cases of POSIX mechanisms, which the Windows build leaves out by name.
class PosixTranscriptFile : public TranscriptFile {};

// A new transcript may be read by everyone the user's umask allows.
TEST_F(PosixTranscriptFile, IsCreatedWithTheModeTheUmaskLeaves) {
    const struct {
        const char* name;
        mode_t umask;
        mode_t mode;
    } cases[] = {{"umask 022", 022, 0644}, {"umask 002", 002, 0664}, {"umask 0", 0, 0666}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir gameFolder;
        GameSetup setup;
        setup.inChild = [&c] { umask(c.umask); };

        const GameResult result = runGame(gameFolder.path(), "r\n", setup);

        EXPECT_EQ(result.exitStatus, 0);
        struct stat file;
        ASSERT_EQ(stat(gameFolder.file(transcriptName).c_str(), &file), 0);
        EXPECT_EQ(file.st_mode & 07777, c.mode);
    }
}

// The file is closed once the last match is recorded, before the summary:
// a close that fails is told while the game still waits for its last
// character.
TEST_F(PosixTranscriptFile, IsClosedBeforeTheSummary) {
    GameSetup setup;
    setup.fileFailure = {FileFailure::Call::close};
    GameSession session(folder.path(), GameSession::Console::pipes, setup);
    std::string letters;
    for (int match = 0; match < 100; ++match) letters += "s\n";
    session.send(letters);

    ASSERT_TRUE(session.readUntil(lastSummaryLine));
    EXPECT_EQ(session.errorOutput(), toldFailure("write " + transcriptName, EIO));
    session.send("q\n");
    EXPECT_EQ(session.wait(), 1);
}

// Where files cannot be locked, as on a network file system without a lock
// service, the game writes its record as it would with the lock. A lock of
// the test's own is on the file, so a game whose lock was refused for that
// instead, and not as the system cannot lock, would leave the file alone.
TEST_F(PosixTranscriptFile, IsWrittenWhereFilesCannotBeLocked) {
    writeWholeFile(transcriptPath(), "an old record\n");
    const int reader = lockForReading(transcriptPath());
    ASSERT_GE(reader, 0);
    GameSetup setup;
    setup.fileFailure = {FileFailure::Call::lock};

    const GameResult result = runGame(folder.path(), spelledOutMoves, setup);
    close(reader);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(transcriptPath()),
              transcriptHeader + transcriptRecords(parseConsole(result.out)));
}
#endif

}  // namespace
