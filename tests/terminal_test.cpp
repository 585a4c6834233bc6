// The game at a terminal, as a person plays it: every prompt is on the
// screen before the game waits for the key that answers it, and Ctrl-D ends
// the game as the end of input does.
#include <gtest/gtest.h>

#include "console_model.h"
#include "runner.h"

namespace {

using namespace rpstest;

#ifndef RPS_GAME_ON_WINDOWS
TEST(PosixTerminal, EachPromptAppearsBeforeTheGameWaits) {
    // A terminal ends each line with CR LF.
    const std::string promptLine = prompt + "\r\n";
    TempDir folder;
    GameSession game(folder.path(), GameSession::Console::terminal);

    ASSERT_TRUE(game.readUntil("Match # 1\r\n" + promptLine)) << game.output();

    game.send("p\r");
    ASSERT_TRUE(game.readUntil("Paper (you) vs ")) << game.output();
    ASSERT_TRUE(game.readUntil(std::string(65, '*') + "\r\n\r\nMatch # 2\r\n" + promptLine))
        << game.output();

    game.send("Q\r");
    EXPECT_TRUE(
        game.readUntil("Try again! Unknow action, none of Rock/Paper/Scissor\r\n\r\n" + promptLine))
        << game.output();

    // Ctrl-D at the start of a line ends the input: the game plays the rest
    // out with the letter it holds, and the final read ends it too.
    game.send("\x04");
    EXPECT_EQ(game.wait(), 0) << game.output();
    EXPECT_TRUE(game.readUntil("Match # 100\r\n")) << game.output();
    EXPECT_TRUE(game.readUntil("Please enter any charcter and a return to quit the program.\r\n"))
        << game.output();
}
#endif

}  // namespace
