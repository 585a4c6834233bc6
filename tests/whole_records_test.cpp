// Whatever the user's shell makes of the game's files, the transcript holds
// only whole records and no other file is damaged: a file size limit, a
// transcript that fails and recovers, and a transcript that is the game's
// own console.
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

const std::string transcriptName = "RPS_transcript.txt";

// In the child: a file size limit as `ulimit -f` sets it, with SIGXFSZ at
// its default, as shells leave it. A Windows program knows no such signal,
// so under Wine it is ignored.
void limitFileSize(rlim_t bytes) {
    signal(SIGXFSZ, gameOnWindows ? SIG_IGN : SIG_DFL);
    const rlimit limit = {bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// The longest start of `text` that ends a line and is at most `limit` bytes.
std::string wholeLinesWithin(const std::string& text, std::size_t limit) {
    const std::size_t lastNewline = text.rfind('\n', limit - 1);
    return lastNewline == std::string::npos ? "" : text.substr(0, lastNewline + 1);
}

TEST(WholeRecords, NoRecordIsLostAndNoOtherFileDamaged) {
    const std::string moves = "rock paper scissor\n";
    std::string yesR;
    for (int line = 0; line < 200; ++line) yesR += "r\n";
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
    std::string farMoreR;
    for (int line = 0; line < 50000; ++line) farMoreR += "r\n";
    const std::string fileTooLarge = toldFailureBeneathWine("write RPS_transcript.txt", EFBIG);
    const auto inChild = [](const std::function<void()>& hook) {
        GameSetup setup;
        setup.inChild = hook;
        return setup;
    };
    const auto failing = [](const std::string& setting) {
        GameSetup setup;
        setup.fileFailure = {{setting, setting == "FAIL_FILE_WRITE" ? "10" : "1"}};
        return setup;
    };
    const auto redirected = [](const std::string& input, const std::string& output,
                               const std::string& error) {
        GameSetup setup;
        setup.redirectInput = input;
        setup.redirectOutput = output;
        setup.redirectError = error;
        return setup;
    };

    const struct {
        const char* name;
        const std::string& input;
        Files before;  // the folder's files when the game starts
        GameSetup setup;
        std::string err;  // standard error, when it is not a file of the folder
        std::string out;  // standard output, when it is not a file of the folder
        Files after;
        bool posixOnly = false;  // a mechanism Windows lacks
    } cases[] = {
        {"ulimit -f 1; yes r | head -200 | rps",
         yesR,
         {},
         inChild([] { limitFileSize(512); }),
         fileTooLarge,
         withYesR.result.out,
         {{transcriptName, wholeLinesWithin(withYesR.transcript, 512)}}},
        {"ulimit -f 8; rps < moves > out.txt",
         moves,
         {},
         inChild([] {
             limitFileSize(4096);
             openAs(STDOUT_FILENO, "out.txt", O_WRONLY | O_CREAT | O_TRUNC);
         }),
         toldFailure("write standard output", EFBIG),
         "",
         {{transcriptName, game}, {"out.txt", withMoves.result.out.substr(0, 4096)}},
         true},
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
         failing("FAIL_FILE_WRITE"),
         toldFailure("write RPS_transcript.txt", ENOSPC),
         withMoves.result.out,
         {{transcriptName, game.substr(0, lengthOfLines(game, 9))}}},
        {"closing the file fails",
         moves,
         {},
         failing("FAIL_FILE_CLOSE"),
         toldFailure("write RPS_transcript.txt", EIO),
         withMoves.result.out,
         {{transcriptName, game}},
         true},
        {"rps > RPS_transcript.txt",
         moves,
         {{transcriptName, game}},
         redirected("", ">RPS_transcript.txt", ""),
         toldTranscriptIsStandard("output"),
         "",
         {{transcriptName, withMoves.result.out}}},
        {"rps > RPS_transcript.txt 2>&1",
         moves,
         {},
         inChild([] {
             openAs(STDOUT_FILENO, "RPS_transcript.txt", O_WRONLY | O_CREAT | O_TRUNC);
             dup2(STDOUT_FILENO, STDERR_FILENO);
         }),
         "",
         "",
         {{transcriptName, toldTranscriptIsStandard("output") + withMoves.result.out}},
         true},
        {"rps < RPS_transcript.txt",
         moves,
         {{transcriptName, game}},
         redirected("<RPS_transcript.txt", "", ""),
         toldTranscriptIsStandard("input"),
         ofOldTranscript.result.out,
         {{transcriptName, game}}},
        {"rps < RPS_transcript.txt >> RPS_transcript.txt: told as input, the first stream",
         yesR,
         {{transcriptName, farMoreR}},
         redirected("<RPS_transcript.txt", ">>RPS_transcript.txt", ""),
         toldTranscriptIsStandard("input"),
         "",
         {{transcriptName, farMoreR + withYesR.result.out}}},
        {"rps < moves 2> RPS_transcript.txt",
         moves,
         {{transcriptName, game}},
         redirected("", "", ">RPS_transcript.txt"),
         "",
         withMoves.result.out,
         {{transcriptName, toldTranscriptIsStandard("error")}}},
        {"rps < moves > /dev/full 2> RPS_transcript.txt: both messages, in turn",
         moves,
         {},
         inChild([] {
             openAs(STDOUT_FILENO, "/dev/full", O_WRONLY);
             openAs(STDERR_FILENO, "RPS_transcript.txt", O_WRONLY | O_CREAT | O_TRUNC);
         }),
         "",
         "",
         {{transcriptName,
           toldTranscriptIsStandard("error") + toldFailure("write standard output", ENOSPC)}},
         true},
        {"the old transcript cannot be emptied: it is kept as it was",
         moves,
         {{transcriptName, game}},
         failing("FAIL_FILE_TRUNCATE"),
         toldFailureBeneathWine("write RPS_transcript.txt", EIO),
         withMoves.result.out,
         {{transcriptName, game}}},
    };
    for (const auto& c : cases) {
        if (c.posixOnly && gameOnWindows) continue;
        SCOPED_TRACE(c.name);
        TempDir folder;
        for (const auto& file : c.before) writeFile(folder.file(file.first), file.second);

        const GameResult result = runGame(folder.path(), c.input, c.setup);

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_TRUE(isTold(result.err, c.err));
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(filesIn(folder.path()), c.after);
    }
}

}  // namespace
