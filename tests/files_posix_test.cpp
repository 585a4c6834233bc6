// The transcript file where POSIX mechanisms meet it: its mode, a close
// that fails, a file system without locks, another program's POSIX lock, a
// file renamed while the game writes it, two file systems, FIFOs on the
// game's streams and a FIFO's reader that quits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "console_model.h"
#include "expected_transcript.h"
#include "game_process.h"
#include "posix_hooks.h"
#include "temp_dir.h"

namespace {

using namespace rpstest;

const std::string transcriptName = "RPS_transcript.txt";

class TranscriptFile : public testing::Test {
protected:
    std::string transcriptPath() const { return folder.file("RPS_transcript.txt"); }

    TempDir folder;
};

// A new transcript may be read by everyone the user's umask allows.
TEST_F(TranscriptFile, IsCreatedWithTheModeTheUmaskLeaves) {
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
        ASSERT_EQ(stat(gameFolder.file("RPS_transcript.txt").c_str(), &file), 0);
        EXPECT_EQ(file.st_mode & 07777, c.mode);
    }
}
// The file is closed once the last match is recorded, before the summary:
// a close that fails is told while the game still waits for its last
// character.
TEST_F(TranscriptFile, IsClosedBeforeTheSummary) {
    GameSetup setup;
    setup.fileFailure = {{"FAIL_FILE_CLOSE", "1"}};
    GameSession session(folder.path(), GameSession::Console::pipes, setup);
    std::string letters;
    for (int match = 0; match < 100; ++match) letters += "s\n";
    session.send(letters);

    ASSERT_TRUE(session.readUntil(lastSummaryLine));
    EXPECT_EQ(session.errorOutput(), toldFailure("write RPS_transcript.txt", EIO));
    session.send("q\n");
    EXPECT_EQ(session.wait(), 1);
}
// Where files cannot be locked, as on a network file system without a lock
// service, the game writes its record as it would with the lock. A lock of
// the test's own is on the file, so a game whose lock was refused for that
// instead, and not as the system cannot lock, would leave the file alone.
TEST_F(TranscriptFile, IsWrittenWhereFilesCannotBeLocked) {
    writeFile(transcriptPath(), "an old record\n");
    const int reader = lockForReading(transcriptPath());
    ASSERT_GE(reader, 0);
    GameSetup setup;
    setup.fileFailure = {{"FAIL_FILE_LOCK", "1"}};

    const GameResult result = runGame(folder.path(), "rock paper scissor\n", setup);
    close(reader);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(transcriptPath()),
              transcriptHeader + transcriptRecords(parseConsole(result.out)));
}
// The transcript is renamed while the game runs and a second game's file
// takes its name; then the first game's file fails. The first game cuts its
// own file back to whole records, and leaves the other file alone.
TEST(WholeRecords, RenamedTranscriptIsCutBackAndTheNewOneLeftAlone) {
    const std::string moves = "rock paper scissor\n";
    const PlayedGame normal = playInFreshFolder(moves);
    const std::string secondGame = transcriptHeader + "1, 1, 0\n";
    // Stalled on its console in match 3, the game fails at its 10th write,
    // the record of match 4.
    const std::size_t room = normal.result.out.find("Match # 3\n");
    TempDir folder;
    GameSetup setup;
    setup.fileFailure = {{"FAIL_FILE_WRITE", "10"}};
    bool stalled = false;

    const GameResult result = runStalledGame(
        folder.path(), moves, room,
        [&](pid_t) {
            stalled = true;
            std::rename(folder.file(transcriptName).c_str(), folder.file("game1.txt").c_str());
            writeFile(folder.file(transcriptName), secondGame);
        },
        setup);

    ASSERT_TRUE(stalled);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, toldFailure("write RPS_transcript.txt", ENOSPC));
    EXPECT_EQ(result.out, normal.result.out);
    const Files expected = {
        {"game1.txt", normal.transcript.substr(0, lengthOfLines(normal.transcript, 9))},
        {transcriptName, secondGame},
    };
    EXPECT_EQ(filesIn(folder.path()), expected);
}
// Files on two file systems may share an inode number and still be two
// files: a transcript like that of standard input is not standard input.
// Both live on fresh tmpfs mounts, where the first file made gets the same
// number, and vanish with the game's mount namespace.
TEST(WholeRecords, SameInodeNumberOnAnotherFileSystemIsAnotherFile) {
    const std::string moves = "rock paper scissor\n";
    const PlayedGame normal = playInFreshFolder(moves);
    TempDir folder;
    ASSERT_EQ(mkdir(folder.file("in").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(folder.file("out").c_str(), 0755), 0);
    GameSetup setup;
    setup.inChild = [&moves] {
        mountPrivateTmpfs({"in", "out"});
        writeFile("in/moves", moves);
        writeFile("out/RPS_transcript.txt", "an old record\n");
        struct stat input;
        struct stat transcript;
        if (stat("in/moves", &input) != 0 || stat("out/RPS_transcript.txt", &transcript) != 0 ||
            input.st_ino != transcript.st_ino || input.st_dev == transcript.st_dev ||
            chdir("out") != 0) {
            _exit(cannotSetUp);
        }
        openAs(STDIN_FILENO, "../in/moves", O_RDONLY);
    };

    const GameResult result = runGame(folder.path(), "", setup);

    if (result.exitStatus == cannotSetUp) {
        GTEST_SKIP() << "no two tmpfs mounts with files of one inode number here";
    }
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, normal.result.out);
}
// A FIFO or a pipe that is one of the game's own streams is no record: the
// game leaves it to that stream, tells so, and keeps no end of it open, as
// its own write end of its input would keep that input from ever ending.
// Each input holds its letters and has no writer left.
TEST(WholeRecords, FifoOrPipeOnAStreamIsLeftToThatStream) {
    const std::string letters = "r\np\n";
    const PlayedGame normal = playInFreshFolder(letters);
    ASSERT_EQ(normal.result.exitStatus, 0);
    const struct {
        const char* name;
        std::function<void(const TempDir& folder)> prepare;
        std::function<void()> inChild;
        std::string err;
        std::string out;     // on the pipe the test gives as standard output
        std::string inFifo;  // what a reader of the FIFO got
    } cases[] = {
        {"rps < RPS_transcript.txt, a FIFO",
         [](const TempDir& folder) {
             ASSERT_EQ(mkfifo(folder.file(transcriptName).c_str(), 0600), 0);
         },
         [&letters] {
             // A writer of the game's own, gone once the letters are in.
             const int writer = open(transcriptName.c_str(), O_RDWR);
             if (writer < 0 || write(writer, letters.data(), letters.size()) < 0) _exit(126);
             openAs(STDIN_FILENO, transcriptName.c_str(), O_RDONLY);
             close(writer);
         },
         toldTranscriptIsStandard("input"), normal.result.out, ""},
        {"ln -s /dev/stdin RPS_transcript.txt; printf 'r\\np\\n' | rps",
         [](const TempDir& folder) {
             ASSERT_EQ(symlink("/dev/stdin", folder.file(transcriptName).c_str()), 0);
         },
         [&letters] {
             int ends[2];
             if (pipe(ends) != 0 || write(ends[1], letters.data(), letters.size()) < 0 ||
                 dup2(ends[0], STDIN_FILENO) < 0) {
                 _exit(126);
             }
             close(ends[0]);
             close(ends[1]);
         },
         toldTranscriptIsStandard("input"), normal.result.out, ""},
        {"rps > RPS_transcript.txt, a FIFO that the test reads",
         [](const TempDir& folder) {
             ASSERT_EQ(mkfifo(folder.file(transcriptName).c_str(), 0600), 0);
         },
         [] { openAs(STDOUT_FILENO, transcriptName.c_str(), O_WRONLY); },
         toldTranscriptIsStandard("output"), "", normal.result.out},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        c.prepare(folder);
        // Opened before the game, so that neither waits for the other; the
        // whole console fits in the FIFO.
        const int reader = open(folder.file(transcriptName).c_str(),
                                O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        GameSetup setup;
        setup.inChild = c.inChild;

        const GameResult result = runGame(folder.path(), letters, setup);

        const std::string inFifo = readAndClose(reader);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(inFifo, c.inFifo);
    }
}
// A FIFO in the transcript's place holds the game at its start until a
// reader opens it; a reader that quits ends the game by SIGPIPE, as a
// reader of standard output that quits does.
TEST(WholeRecords, FifoWhoseReaderQuitsEndsTheGameBySignal) {
    TempDir folder;
    ASSERT_EQ(mkfifo(folder.file(transcriptName).c_str(), 0600), 0);
    std::string header;
    // Opening the FIFO waits for the game; reads the header, which the game
    // writes before it waits for its first letter, and quits.
    std::thread reader([&] {
        const int fifo = open(folder.file(transcriptName).c_str(), O_RDONLY);
        char buffer[4096];
        while (header.size() < transcriptHeader.size()) {
            const ssize_t n = read(fifo, buffer, sizeof buffer);
            if (n <= 0) break;
            header.append(buffer, static_cast<std::size_t>(n));
        }
        close(fifo);
    });
    GameSetup setup;
    setup.inChild = [] { signal(SIGPIPE, SIG_DFL); };
    GameSession game(folder.path(), GameSession::Console::pipes, setup);
    ASSERT_TRUE(game.readUntil("Match # 1\n"));
    reader.join();

    game.send("r\n");

    EXPECT_EQ(game.wait(), -1);
    EXPECT_EQ(game.endingSignal(), SIGPIPE);
    EXPECT_EQ(header, transcriptHeader);
    EXPECT_EQ(game.errorOutput(), "");
}
// Any other program's lock on the file, even one for reading only, keeps a
// game from recording there, as a game cannot tell it from another game.
TEST(SecondGame, IsHeldOffByAnyOtherLockOnTheFile) {
    const PlayedGame alone = playInFreshFolder("rock paper scissor\n");
    TempDir folder;
    const std::string old = transcriptHeader + "1, 1, 0\n";
    writeFile(folder.file(transcriptName), old);
    const int reader = lockForReading(folder.file(transcriptName));
    ASSERT_GE(reader, 0);

    const GameResult game = runGame(folder.path(), "rock paper scissor\n");
    close(reader);

    EXPECT_EQ(game.exitStatus, 1);
    EXPECT_EQ(game.err, toldHeldOff());
    EXPECT_EQ(game.out, alone.result.out);
    EXPECT_EQ(readFile(folder.file(transcriptName)), old);
}
}  // namespace
