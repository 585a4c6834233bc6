// Whatever the user's shell makes of the game's files, the transcript holds
// only whole records and no other file is damaged: a file size limit, a
// transcript that fails and recovers, a transcript that is the game's own
// console; and where POSIX mechanisms meet it: a file renamed while the
// game writes it, two file systems, FIFOs on the game's streams and a
// FIFO's reader that quits.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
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

// In the child: a file size limit as `ulimit -f` sets it, with SIGXFSZ at
// its default, as shells leave it. A Windows program knows no such signal,
// so under Wine it is ignored.
void limitFileSize(rlim_t bytes) {
    signal(SIGXFSZ, gameTakesPosixSignals ? SIG_DFL : SIG_IGN);
    const rlimit limit = {bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// The longest start of `text` that ends a line and is at most `limit` bytes.
std::string wholeLinesWithin(const std::string& text, std::size_t limit) {
    const std::size_t lastNewline = text.rfind('\n', limit - 1);
    return lastNewline == std::string::npos ? "" : text.substr(0, lastNewline + 1);
}

// The games of a table, each in a fresh folder holding the files `before`:
// each ends with exit status 1, and leaves the files `after`.
struct ShellCase {
    const char* name;
    const std::string& input;
    Files before;  // the folder's files when the game starts
    GameSetup setup;
    std::string err;  // standard error, when it is not a file of the folder
    std::string out;  // standard output, when it is not a file of the folder
    Files after;
    // Wine's cmd opens the input letting no one write it, so it cannot
    // open that file for the output itself: it says "Sharing violation."
    // and starts no game.
    bool wineCmdRefuses = false;
};

// A case whose streams are on files plays through each Windows shell
// alike.
void expectWholeRecords(const std::vector<ShellCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const GameSetup::Shell shell : shells()) {
            const bool byCmd = shell == GameSetup::Shell::wineCmd;
            if (byCmd && (!c.setup.redirects() || c.wineCmdRefuses)) continue;
            SCOPED_TRACE(throughShell(shell));
            GameSetup setup = c.setup;
            setup.shell = shell;
            TempDir folder;
            for (const auto& file : c.before) writeWholeFile(folder.file(file.first), file.second);

            const GameResult result = runGame(folder.path(), c.input, setup);

            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_TRUE(isTold(result.err, c.err));
            EXPECT_EQ(result.out, c.out);
            EXPECT_EQ(filesIn(folder.path()), c.after);
        }
    }
}

GameSetup inChild(const std::function<void()>& hook) {
    GameSetup setup;
    setup.inChild = hook;
    return setup;
}

GameSetup failing(FileFailure::Call call) {
    GameSetup setup;
    setup.fileFailure = {call, call == FileFailure::Call::write ? 10 : 0};
    return setup;
}

GameSetup redirected(const std::string& input, const std::string& output,
                     const std::string& error) {
    GameSetup setup;
    setup.redirectInput = input;
    setup.redirectOutput = output;
    setup.redirectError = error;
    return setup;
}

// `count` lines of "r".
std::string linesOfR(int count) {
    std::string letters;
    for (int line = 0; line < count; ++line) letters += "r\n";
    return letters;
}

TEST(WholeRecords, NoRecordIsLostAndNoOtherFileDamaged) {
    const std::string& moves = spelledOutMoves;
    const std::string yesR = linesOfR(200);
    const PlayedGame withMoves = playInFreshFolder(moves);
    const PlayedGame withYesR = playInFreshFolder(yesR);
    ASSERT_EQ(withMoves.result.exitStatus, 0);
    ASSERT_EQ(withYesR.result.exitStatus, 0);
    // An old transcript played back as input is a game of its own.
    const PlayedGame ofOldTranscript = playInFreshFolder(withMoves.transcript);
    ASSERT_EQ(ofOldTranscript.result.exitStatus, 0);
    const std::string& game = withMoves.transcript;
    // So many letters that the game, reading ahead, never reaches what it
    // appends to the same file.
    const std::string farMoreR = linesOfR(50000);
    const std::string fileTooLarge = toldFailureBeneathWine("write " + transcriptName, EFBIG);

    expectWholeRecords({
        {"ulimit -f 1; yes r | head -200 | rps",
         yesR,
         {},
         inChild([] { limitFileSize(512); }),
         fileTooLarge,
         withYesR.result.out,
         {{transcriptName, wholeLinesWithin(withYesR.transcript, 512)}}},
        {"a size limit inside the header",
         moves,
         {},
         inChild([&game] { limitFileSize(lengthOfLines(game, 3) + 5); }),
         fileTooLarge,
         withMoves.result.out,
         {{transcriptName, game.substr(0, lengthOfLines(game, 3))}}},
        {"a full disk for one write, in the fourth record",
         moves,
         {},
         failing(FileFailure::Call::write),
         toldFailure("write " + transcriptName, ENOSPC),
         withMoves.result.out,
         {{transcriptName, game.substr(0, lengthOfLines(game, 9))}}},
        {"rps > RPS_transcript.txt",
         moves,
         {{transcriptName, game}},
         redirected("", ">" + transcriptName, ""),
         toldTranscriptIsStandard("output"),
         "",
         {{transcriptName, withMoves.result.out}}},
        {"rps < RPS_transcript.txt",
         moves,
         {{transcriptName, game}},
         redirected("<" + transcriptName, "", ""),
         toldTranscriptIsStandard("input"),
         ofOldTranscript.result.out,
         {{transcriptName, game}}},
        {"rps < RPS_transcript.txt >> RPS_transcript.txt: told as input, the first stream",
         yesR,
         {{transcriptName, farMoreR}},
         redirected("<" + transcriptName, ">>" + transcriptName, ""),
         toldTranscriptIsStandard("input"),
         "",
         {{transcriptName, farMoreR + withYesR.result.out}},
         true},
        {"rps < moves 2> RPS_transcript.txt",
         moves,
         {{transcriptName, game}},
         redirected("", "", ">" + transcriptName),
         "",
         withMoves.result.out,
         {{transcriptName, toldTranscriptIsStandard("error")}}},
        {"the old transcript cannot be emptied: it is kept as it was",
         moves,
         {{transcriptName, game}},
         failing(FileFailure::Call::truncate),
         toldFailureBeneathWine("write " + transcriptName, EIO),
         withMoves.result.out,
         {{transcriptName, game}}},
    });
}

// `rps < RPS_transcript.txt` where the player may only read the file is told
// as standard input, as where the player may write it, and the file is
// kept. Root may write any file, so a test run by root plays as another
// user; under Wine it cannot, as Wine's server, which opens the game's
// files for it, runs as the test's user.
TEST(WholeRecords, ReadOnlyTranscriptAsInputIsToldAsStandardInput) {
    const PlayedGame withMoves = playInFreshFolder(spelledOutMoves);
    ASSERT_EQ(withMoves.result.exitStatus, 0);
    const PlayedGame ofOldTranscript = playInFreshFolder(withMoves.transcript);
    ASSERT_EQ(ofOldTranscript.result.exitStatus, 0);
    const bool byRoot = geteuid() == 0;
    for (const GameSetup::Shell shell : shells()) {
        SCOPED_TRACE(throughShell(shell));
        TempDir folder;
        ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
        writeWholeFile(folder.file(transcriptName), withMoves.transcript);
        ASSERT_EQ(chmod(folder.file(transcriptName).c_str(), 0444), 0);
        // Root may write the file all the same: natively the game then
        // plays as another user, and under Wine, which plays as the tests'
        // user, the file is made one that root may not write either.
        std::optional<UnwritableFile> unwritable;
        if (!gameCanPlayAsAnotherUser && byRoot) {
            unwritable.emplace(folder.file(transcriptName));
            if (!unwritable->held()) {
                GTEST_SKIP() << "the file system here cannot keep root from writing a file";
            }
            ASSERT_NE(access(folder.file(transcriptName).c_str(), W_OK), 0)
                << "root may still write the file";
        }
        GameSetup setup = redirected("<" + transcriptName, "", "");
        setup.shell = shell;
        setup.asAnotherUser = byRoot && gameCanPlayAsAnotherUser;

        const GameResult result = runGame(folder.path(), "", setup);

#ifndef RPS_GAME_ON_WINDOWS
        if (result.exitStatus == cannotSetUp) {
            GTEST_SKIP() << "the game cannot play as another user here";
        }
#endif
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, toldTranscriptIsStandard("input"));
        EXPECT_EQ(result.out, ofOldTranscript.result.out);
        EXPECT_EQ(filesIn(folder.path()), Files({{transcriptName, withMoves.transcript}}));
        // Root may write the file again once it is let go, so that the
        // test's folder can be removed.
        if (unwritable) {
            unwritable.reset();
            EXPECT_EQ(access(folder.file(transcriptName).c_str(), W_OK), 0);
        }
    }
}

#ifndef RPS_GAME_ON_WINDOWS
TEST(PosixWholeRecords, NoRecordIsLostAndNoOtherFileDamaged) {
    const std::string& moves = spelledOutMoves;
    const PlayedGame withMoves = playInFreshFolder(moves);
    ASSERT_EQ(withMoves.result.exitStatus, 0);
    const std::string& game = withMoves.transcript;

    expectWholeRecords({
        {"ulimit -f 8; rps < moves > out.txt",
         moves,
         {},
         inChild([] {
             limitFileSize(4096);
             openAs(STDOUT_FILENO, "out.txt", O_WRONLY | O_CREAT | O_TRUNC);
         }),
         toldFailure("write standard output", EFBIG),
         "",
         {{transcriptName, game}, {"out.txt", withMoves.result.out.substr(0, 4096)}}},
        {"closing the file fails",
         moves,
         {},
         failing(FileFailure::Call::close),
         toldFailure("write " + transcriptName, EIO),
         withMoves.result.out,
         {{transcriptName, game}}},
        {"rps > RPS_transcript.txt 2>&1",
         moves,
         {},
         inChild([] {
             openAs(STDOUT_FILENO, transcriptName.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
             dup2(STDOUT_FILENO, STDERR_FILENO);
         }),
         "",
         "",
         {{transcriptName, toldTranscriptIsStandard("output") + withMoves.result.out}}},
        {"rps < moves > /dev/full 2> RPS_transcript.txt: both messages, in turn",
         moves,
         {},
         inChild([] {
             openAs(STDOUT_FILENO, "/dev/full", O_WRONLY);
             openAs(STDERR_FILENO, transcriptName.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
         }),
         "",
         "",
         {{transcriptName,
           toldTranscriptIsStandard("error") + toldFailure("write standard output", ENOSPC)}}},
    });
}

// The transcript is renamed while the game runs and a second game's file
// takes its name; then the first game's file fails. The first game cuts its
// own file back to whole records, and leaves the other file alone.
TEST(PosixWholeRecords, RenamedTranscriptIsCutBackAndTheNewOneLeftAlone) {
    const std::string& moves = spelledOutMoves;
    const PlayedGame normal = playInFreshFolder(moves);
    const std::string secondGame = transcriptHeader + "1, 1, 0\n";
    // Stalled on its console in match 3, the game fails at its 10th write,
    // the record of match 4.
    const std::size_t room = normal.result.out.find("Match # 3\n");
    TempDir folder;
    GameSetup setup;
    setup.fileFailure = {FileFailure::Call::write, 10};
    bool stalled = false;

    const GameResult result = runStalledGame(
        folder.path(), moves, room,
        [&](pid_t) {
            stalled = true;
            std::rename(folder.file(transcriptName).c_str(), folder.file("game1.txt").c_str());
            writeWholeFile(folder.file(transcriptName), secondGame);
        },
        setup);

    ASSERT_TRUE(stalled);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, toldFailure("write " + transcriptName, ENOSPC));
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
TEST(PosixWholeRecords, SameInodeNumberOnAnotherFileSystemIsAnotherFile) {
    const PlayedGame normal = playInFreshFolder(spelledOutMoves);
    TempDir folder;
    ASSERT_EQ(mkdir(folder.file("in").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(folder.file("out").c_str(), 0755), 0);
    GameSetup setup;
    setup.inChild = [] {
        mountPrivateTmpfs({"in", "out"});
        writeWholeFile("in/moves", spelledOutMoves);
        writeWholeFile(("out/" + transcriptName).c_str(), "an old record\n");
        struct stat input;
        struct stat transcript;
        if (stat("in/moves", &input) != 0 ||
            stat(("out/" + transcriptName).c_str(), &transcript) != 0 ||
            input.st_ino != transcript.st_ino || input.st_dev == transcript.st_dev ||
            chdir("out") != 0) {
            _exit(cannotSetUp);
        }
        openAs(STDIN_FILENO, "../in/moves", O_RDONLY);
    };

    const GameResult result = runGame(folder.path(), "", setup);

    if (result.exitStatus == cannotMount) {
        ASSERT_TRUE(mountsRefusedHere(result.err));
        GTEST_SKIP() << "no tmpfs mounts of the test's own here: " << result.err;
    }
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
TEST(PosixWholeRecords, FifoOrPipeOnAStreamIsLeftToThatStream) {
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
             if (writer < 0 || write(writer, letters.data(), letters.size()) < 0)
                 _exit(cannotStartGame);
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
                 _exit(cannotStartGame);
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

// A folder that everyone may write and where only a name's owner or the
// folder's may rename or remove it, as /tmp.
void makeShared(const TempDir& folder) { ASSERT_EQ(chmod(folder.path().c_str(), 01777), 0); }

// Makes the name `path` another user's, in the group whose number is the
// player's own user's, so that only a judgement by owner tells it from the
// player's. False where it cannot, as without root.
bool makeAnotherUsers(const std::string& path) {
    return lchown(path.c_str(), anotherUser, geteuid()) == 0;
}

// Gives the player's own name `path` another user's group, where the
// player may: a game that judged by group would take it for theirs.
void giveAnotherUsersGroup(const std::string& path) {
    if (geteuid() == 0) {
        ASSERT_EQ(lchown(path.c_str(), 0, anotherUser), 0);
    }
}

// In a shared folder, a link, a regular file or a FIFO that another user put
// in the transcript's place is not the player's record: the game follows no
// such link and opens no such file, whatever the system's own protection of
// shared folders, plays without a record, tells why and leaves every file as
// it was. Root, which may write any file, plays; the names are made
// another user's.
TEST(PosixWholeRecords, AnotherUsersNameInASharedFolderIsNotTaken) {
    const PlayedGame normal = playInFreshFolder(spelledOutMoves);
    ASSERT_EQ(normal.result.exitStatus, 0);
    const std::string playersFile = "a file of the player's\n";
    const std::string othersFile = "another user's file\n";
    const struct {
        const char* name;
        std::function<bool(const std::string& path, const std::string& playersPath)> plant;
        bool testReads;    // the FIFO, opened before the game
        std::string left;  // what a file's name reads as afterwards
    } cases[] = {
        {"another user's link to a file of the player's",
         [](const std::string& path, const std::string& playersPath) {
             return symlink(playersPath.c_str(), path.c_str()) == 0;
         },
         false, playersFile},
        {"another user's regular file",
         [&othersFile](const std::string& path, const std::string&) {
             writeWholeFile(path, othersFile);
             return true;
         },
         false, othersFile},
        {"another user's FIFO that the test reads",
         [](const std::string& path, const std::string&) {
             return mkfifo(path.c_str(), 0666) == 0;
         },
         true, ""},
        // Last, as a game that waits for a reader meets the hang guard, which
        // ends the whole test.
        {"another user's FIFO that nobody reads",
         [](const std::string& path, const std::string&) {
             return mkfifo(path.c_str(), 0666) == 0;
         },
         false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        makeShared(folder);
        TempDir playersFolder;
        const std::string playersPath = playersFolder.file("record.txt");
        writeWholeFile(playersPath, playersFile);
        const std::string path = folder.file(transcriptName);
        ASSERT_TRUE(c.plant(path, playersPath));
        if (!makeAnotherUsers(path)) {
            GTEST_SKIP() << "no file can be made another user's here (without root)";
        }
        struct stat planted;
        ASSERT_EQ(lstat(path.c_str(), &planted), 0);
        const bool isFifo = S_ISFIFO(planted.st_mode);
        const int reader = c.testReads ? open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;

        const GameResult result = runGame(folder.path(), spelledOutMoves);

        EXPECT_EQ(readAndClose(reader), "");
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, toldFailure("write " + transcriptName, EACCES));
        EXPECT_EQ(result.out, normal.result.out);
        EXPECT_EQ(readFile(playersPath), playersFile);
        if (!isFifo) {
            EXPECT_EQ(readFile(path), c.left);
        }
    }
}

// Only a folder that everyone may write and only owners may clean is
// shared: in a folder that everyone may clean, or that its owner alone may
// write, another user's file that the player may write is the record as
// any such file is.
TEST(PosixWholeRecords, AnotherUsersFileOutsideASharedFolderIsTaken) {
    const PlayedGame normal = playInFreshFolder(spelledOutMoves);
    ASSERT_EQ(normal.result.exitStatus, 0);
    const struct {
        const char* name;
        mode_t mode;
    } folders[] = {
        {"a folder that everyone may write and clean", 0777},
        {"a folder that only owners may clean and its owner alone may write", 01755},
    };
    for (const auto& f : folders) {
        SCOPED_TRACE(f.name);
        TempDir folder;
        ASSERT_EQ(chmod(folder.path().c_str(), f.mode), 0);
        const std::string path = folder.file(transcriptName);
        writeWholeFile(path, "another user's file\n");
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        if (!makeAnotherUsers(path)) {
            GTEST_SKIP() << "no file can be made another user's here (without root)";
        }

        const GameResult result = runGame(folder.path(), spelledOutMoves);

        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, normal.result.out);
        EXPECT_EQ(readFile(path), normal.transcript);
    }
}

// In a shared folder the player's own names, and the folder owner's, are
// taken as anywhere: the game creates its file or empties its old one,
// follows a link, and writes a FIFO once someone reads it.
TEST(PosixWholeRecords, PlayersOwnNameInASharedFolderIsTaken) {
    const PlayedGame normal = playInFreshFolder(spelledOutMoves);
    ASSERT_EQ(normal.result.exitStatus, 0);
    const auto linkTo = [](const std::string& target) {
        return [target](const std::string& path) {
            ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        };
    };
    // Where any player may write a record that a link leads to.
    TempDir targetFolder;
    ASSERT_EQ(chmod(targetFolder.path().c_str(), 0777), 0);
    const std::string elsewhere = targetFolder.file("record.txt");
    const struct {
        const char* name;
        std::function<void(const std::string& path)> prepare;
        bool asAnotherUser;
        bool fifo;
        std::string err;
        std::string recordAt;  // empty for the transcript's own name
    } cases[] = {
        {"no old record", [](const std::string&) {}, false, false, "", ""},
        {"an old record of the player's",
         [](const std::string& path) { writeWholeFile(path, "an old record\n"); }, false, false, "",
         ""},
        {"the player's link to a file elsewhere", linkTo(elsewhere), false, false, "", elsewhere},
        {"the player's link to /dev/stdout", linkTo("/dev/stdout"), false, false,
         toldTranscriptIsStandard("output"), ""},
        {"the player's FIFO, which the test reads",
         [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, false, true, "",
         ""},
        {"the folder owner's link, followed by another player", linkTo(elsewhere), true, false, "",
         elsewhere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        makeShared(folder);
        const std::string path = folder.file(transcriptName);
        c.prepare(path);
        struct stat prepared;
        if (lstat(path.c_str(), &prepared) == 0) {
            giveAnotherUsersGroup(path);
        }
        writeWholeFile(elsewhere, "");
        ASSERT_EQ(chmod(elsewhere.c_str(), 0666), 0);
        GameSetup setup;
        setup.asAnotherUser = c.asAnotherUser;
        // The reader may open the FIFO before the game or after it; a last
        // open of the test's own lets it go where the game never opens it.
        std::string inFifo;
        std::thread reader;
        if (c.fifo) {
            reader = std::thread([&] { inFifo = readAndClose(open(path.c_str(), O_RDONLY)); });
        }

        const GameResult result = runGame(folder.path(), spelledOutMoves, setup);

        if (c.fifo) {
            close(open(path.c_str(), O_WRONLY | O_NONBLOCK));
            reader.join();
        }
        if (result.exitStatus == cannotSetUp) {
            GTEST_SKIP() << "the game cannot play as another user here (without root)";
        }
        EXPECT_EQ(result.exitStatus, c.err.empty() ? 0 : 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, normal.result.out);
        if (c.fifo) {
            EXPECT_EQ(inFifo, normal.transcript);
        } else if (c.err.empty()) {
            EXPECT_EQ(readFile(c.recordAt.empty() ? path : c.recordAt), normal.transcript);
        }
    }
}

// The names in `folder` and what each is, read without following a link or
// opening a FIFO: a link's target, a regular file's text, or its kind.
std::string entriesIn(const std::string& folder) {
    std::string entries;
    DIR* directory = opendir(folder.c_str());
    while (const dirent* entry = directory ? readdir(directory) : nullptr) {
        const std::string path = folder + "/" + entry->d_name;
        struct stat file;
        char target[4096];
        ssize_t length = 0;
        entries += std::string(entry->d_name) + ": ";
        if (lstat(path.c_str(), &file) != 0) {
            entries += "gone";
        } else if (S_ISLNK(file.st_mode) && (length = readlink(path.c_str(), target, sizeof target)) > 0) {
            entries += "-> " + std::string(target, static_cast<std::size_t>(length));
        } else if (S_ISREG(file.st_mode)) {
            entries += readFile(path);
        } else {
            entries += S_ISFIFO(file.st_mode) ? "a FIFO" : "a folder";
        }
        entries += "\n";
    }
    if (directory) closedir(directory);
    return entries;
}

// The names that a game in a shared folder meets: where each is, what the
// folder is, and the file a link leads to elsewhere.
struct SharedNames {
    std::string folder;     // the shared folder where the game plays
    std::string transcript; // its transcript's name there
    std::string victim;     // a file of the player's in a folder of theirs
    std::string victimFolder;
};

// In a shared folder, what another user may have put in the transcript's
// way is refused, told as "Permission denied", and leaves every file as it
// was, whatever the system's own protection of shared folders: a name with
// a second link, a link on the way or a file at its end that is neither
// the player's nor the folder owner's, in any folder that others may write
// and only owners may clean. What the system keeps, the game keeps. Root,
// which may write any file, plays; the other user's names are made theirs.
// Windows has no such folders.
TEST(PosixSharedFolders, OnlyTheTrustedNamesOfASharedFolderAreTaken) {
    const PlayedGame normal = playInFreshFolder(spelledOutMoves);
    ASSERT_EQ(normal.result.exitStatus, 0);
    if (geteuid() != 0) {
        GTEST_SKIP() << "no file can be made another user's here (without root)";
    }
    const std::string victimsText = "a file of the player's\n";
    const std::string othersText = "another user's file\n";
    using Plant = std::function<void(const SharedNames& n)>;
    const auto others = [](const std::string& path) { ASSERT_TRUE(makeAnotherUsers(path)); };
    const auto players = [](const std::string& path) { giveAnotherUsersGroup(path); };
    const auto symlinkTo = [](const std::string& target, const std::string& path) {
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    };
    const auto inFolder = [](const SharedNames& n) { return n.folder + "/rps-record.txt"; };
    const struct {
        const char* name;
        mode_t mode;
        Plant plant;
        bool fifoRead;           // a FIFO on the way, which the test reads
        std::string err;         // empty where the record is kept
        std::string recordAt;    // where the record is kept, when not the transcript's name
    } cases[] = {
        {"a hard link to a file of the player's", 01777,
         [&](const SharedNames& n) {
             ASSERT_EQ(link(n.victim.c_str(), n.transcript.c_str()), 0);
         },
         false, "denied", ""},
        {"a hard link to the player's link to a file of theirs", 01777,
         [&](const SharedNames& n) {
             const std::string own = n.victimFolder + "/link";
             symlinkTo(n.victim, own);
             ASSERT_EQ(linkat(AT_FDCWD, own.c_str(), AT_FDCWD, n.transcript.c_str(), 0), 0);
         },
         false, "denied", ""},
        {"a hard link to the player's FIFO, which the test reads", 01777,
         [&](const SharedNames& n) {
             const std::string own = n.victimFolder + "/fifo";
             ASSERT_EQ(mkfifo(own.c_str(), 0600), 0);
             ASSERT_EQ(::link(own.c_str(), n.transcript.c_str()), 0);
         },
         true, "denied", ""},
        {"the player's link to another user's link to a file of the player's", 01777,
         [&](const SharedNames& n) {
             symlinkTo(inFolder(n), n.transcript);
             players(n.transcript);
             symlinkTo(n.victim, inFolder(n));
             others(inFolder(n));
         },
         false, "denied", ""},
        {"the player's link to another user's file", 01777,
         [&](const SharedNames& n) {
             symlinkTo(inFolder(n), n.transcript);
             writeWholeFile(inFolder(n), othersText);
             others(inFolder(n));
         },
         false, "denied", ""},
        {"the player's link to another user's FIFO, which the test reads", 01777,
         [&](const SharedNames& n) {
             symlinkTo(inFolder(n), n.transcript);
             ASSERT_EQ(mkfifo(inFolder(n).c_str(), 0666), 0);
             others(inFolder(n));
         },
         true, "denied", ""},
        {"the player's link through another user's link to a folder of the player's", 01777,
         [&](const SharedNames& n) {
             symlinkTo("rps-folder/record.txt", n.transcript);
             players(n.transcript);
             symlinkTo(n.victimFolder, n.folder + "/rps-folder");
             others(n.folder + "/rps-folder");
         },
         false, "denied", ""},
        {"the player's link to a link of theirs elsewhere, to another user's file", 01777,
         [&](const SharedNames& n) {
             symlinkTo(n.victimFolder + "/hop", n.transcript);
             players(n.transcript);
             symlinkTo(inFolder(n), n.victimFolder + "/hop");
             writeWholeFile(inFolder(n), othersText);
             others(inFolder(n));
         },
         false, "denied", ""},
        {"the player's link to two links of theirs elsewhere, to another user's file", 01777,
         [&](const SharedNames& n) {
             symlinkTo(n.victimFolder + "/hop", n.transcript);
             players(n.transcript);
             symlinkTo("second-hop", n.victimFolder + "/hop");
             symlinkTo(inFolder(n), n.victimFolder + "/second-hop");
             writeWholeFile(inFolder(n), othersText);
             others(inFolder(n));
         },
         false, "denied", ""},
        {"the player's link to a link of theirs through another user's link to a folder", 01777,
         [&](const SharedNames& n) {
             symlinkTo(n.victimFolder + "/hop", n.transcript);
             players(n.transcript);
             symlinkTo("rps-folder/record.txt", n.victimFolder + "/hop");
             symlinkTo(n.folder + "/rps-folder", n.victimFolder + "/rps-folder");
             symlinkTo(n.victimFolder, n.folder + "/rps-folder");
             others(n.folder + "/rps-folder");
         },
         false, "denied", ""},
        {"another user's link in a sticky folder that a group may write", 01775,
         [&](const SharedNames& n) {
             symlinkTo(n.victim, n.transcript);
             others(n.transcript);
         },
         false, "denied", ""},
        {"another user's file in a sticky folder that a group alone may write", 01770,
         [&](const SharedNames& n) {
             writeWholeFile(n.transcript, othersText);
             others(n.transcript);
         },
         false, "denied", ""},
        {"another user's link to /dev/stdout", 01777,
         [&](const SharedNames& n) {
             symlinkTo("/dev/stdout", n.transcript);
             others(n.transcript);
         },
         false, "denied", ""},
        {"another user's link to /proc/self/fd/0", 01777,
         [&](const SharedNames& n) {
             symlinkTo("/proc/self/fd/0", n.transcript);
             others(n.transcript);
         },
         false, "denied", ""},
        {"the player's link to a name not there yet", 01777,
         [&](const SharedNames& n) {
             symlinkTo(inFolder(n), n.transcript);
             players(n.transcript);
         },
         false, "", "rps-record.txt"},
        {"the player's own record in a sticky folder that a group may write", 01775,
         [&](const SharedNames& n) {
             writeWholeFile(n.transcript, "an old record\n");
             players(n.transcript);
         },
         false, "", ""},
        {"a link of the folder owner's, another user, to a file of the player's", 01777,
         [&](const SharedNames& n) {
             ASSERT_EQ(lchown(n.folder.c_str(), anotherUser, 0), 0);
             symlinkTo(n.victim, n.transcript);
             others(n.transcript);
         },
         false, "", "victim"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        TempDir victimFolder;
        ASSERT_EQ(chmod(folder.path().c_str(), c.mode), 0);
        const SharedNames n = {folder.path(), folder.file(transcriptName),
                               victimFolder.file("record.txt"), victimFolder.path()};
        writeWholeFile(n.victim, victimsText);
        c.plant(n);
        if (HasFatalFailure()) return;
        const std::string before = entriesIn(folder.path());
        const int reader = c.fifoRead ? open(n.transcript.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                                      : -1;

        const GameResult result = runGame(folder.path(), spelledOutMoves);

        EXPECT_EQ(readAndClose(reader), "");
        const bool refused = !c.err.empty();
        EXPECT_EQ(result.exitStatus, refused ? 1 : 0);
        EXPECT_EQ(result.err, refused ? toldFailure("write " + transcriptName, EACCES) : "");
        EXPECT_EQ(result.out, normal.result.out);
        if (refused) {
            EXPECT_EQ(readFile(n.victim), victimsText);
            EXPECT_EQ(entriesIn(folder.path()), before);
        } else {
            const std::string record = c.recordAt == "victim" ? n.victim
                                       : c.recordAt.empty()   ? n.transcript
                                                              : folder.file(c.recordAt);
            EXPECT_EQ(readFile(record), normal.transcript);
        }
    }
}

// A chain of links from the transcript's name is followed as far as Linux
// follows one, 40 links, whether the system walks it or the game does, in a
// shared folder; a link more, or a link to itself, is told as a loop.
TEST(PosixSharedFolders, LinksAreFollowedAsFarAsTheSystemFollowsThem) {
    const PlayedGame normal = playInFreshFolder(spelledOutMoves);
    ASSERT_EQ(normal.result.exitStatus, 0);
    const struct {
        const char* name;
        int links;  // from the transcript's name to record.txt; 0: a link to itself
        bool looped;
    } chains[] = {
        {"a link to itself", 0, true},
        {"40 links to a name not there yet", 40, false},
        {"41 links to a name not there yet", 41, true},
    };
    // The first link is the transcript's name, each other one a hop.
    const auto linkName = [](int link) {
        return link == 1 ? transcriptName : "hop" + std::to_string(link);
    };
    for (const mode_t mode : {mode_t{0700}, mode_t{01777}}) {
        for (const auto& chain : chains) {
            SCOPED_TRACE(std::string(chain.name) + (mode == 0700 ? ", player's folder" : ", shared"));
            TempDir folder;
            ASSERT_EQ(chmod(folder.path().c_str(), mode), 0);
            for (int link = 1; link <= std::max(chain.links, 1); ++link) {
                const std::string target = chain.links == 0      ? transcriptName
                                           : link == chain.links ? std::string("record.txt")
                                                                 : linkName(link + 1);
                ASSERT_EQ(symlink(target.c_str(), folder.file(linkName(link)).c_str()), 0);
            }

            const GameResult result = runGame(folder.path(), spelledOutMoves);

            EXPECT_EQ(result.exitStatus, chain.looped ? 1 : 0);
            EXPECT_EQ(result.err, chain.looped ? toldFailure("write " + transcriptName, ELOOP) : "");
            EXPECT_EQ(result.out, normal.result.out);
            if (!chain.looped) {
                EXPECT_EQ(readFile(folder.file("record.txt")), normal.transcript);
            }
        }
    }
}

// A FIFO in the transcript's place holds the game at its start until a
// reader opens it; a reader that quits ends the game by SIGPIPE, as a
// reader of standard output that quits does.
TEST(PosixWholeRecords, FifoWhoseReaderQuitsEndsTheGameBySignal) {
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
#endif

}  // namespace
