// The console dialogue of whole games, played by the built program in a
// fresh folder with the clock frozen, so the computer's actions are known.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "console_model.h"
#include "game_model.h"
#include "runner.h"

namespace {

using namespace rpstest;

// Each letter on a line of its own.
std::string linesOf(const std::string& letters, const std::string& end = "\n") {
    std::string input;
    for (char letter : letters) {
        input += letter;
        input += end;
    }
    return input;
}

char beating(char action) {
    const std::map<char, char> winner = {{'r', 'p'}, {'p', 's'}, {'s', 'r'}};
    return winner.at(action);
}

char losingTo(char action) { return beating(beating(action)); }

class ConsoleGame : public testing::Test {
protected:
    GameResult play(const std::string& input) { return runGame(folder.path(), input); }

    TempDir folder;
    const std::string computer = frozenComputerActions();
};

TEST_F(ConsoleGame, FullGameKeepsTheRules) {
    std::string letters;
    for (int i = 0; i < 100; ++i) letters += "rpssprrsp"[i % 9];

    const GameResult result = play(linesOf(letters));

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    const ParsedGame game = parseConsole(result.out);
    ASSERT_TRUE(playsByTheRules(game));
    EXPECT_EQ(game.userActions(), letters);
    EXPECT_EQ(game.computerActions(), computer);
    for (const PlayedMatch& match : game.matches) {
        EXPECT_EQ(match.prompts, 1) << "match " << match.number;
    }
}

TEST_F(ConsoleGame, FirstMatchByteForByte) {
    const std::map<char, std::string> name = {{'r', "Rock"}, {'p', "Paper"}, {'s', "Scissor"}};
    const char user = beating(computer[0]);

    const GameResult result = play(std::string(1, user));

    const std::string firstMatch =
        gameLines("Match # 1\n" + prompt + "\n" + name.at(user) + " (you) vs " +
                  name.at(computer[0]) + " (computer)\n" +
                  "You won.\n"
                  "*****************************************************************\n"
                  "\n"
                  "Match # 2\n");
    EXPECT_EQ(result.out.substr(0, firstMatch.size()), firstMatch);
}

// Letters that are not actions are answered with an error and a new prompt,
// byte by byte, and the computer keeps the action it drew for the match.
TEST_F(ConsoleGame, RepromptsUntilAnActionLetter) {
    struct Played {
        int prompts;
        char uAction;
    };
    const struct {
        const char* name;
        std::string input;
        std::vector<Played> firstMatches;
    } cases[] = {
        {"upper case", "R\nP\nS\np\n", {{4, 'p'}, {1, 'p'}}},
        {"digit", "7\ns\n", {{2, 's'}, {1, 's'}}},
        {"punctuation", ".,;!\nr\n", {{5, 'r'}}},
        {"word rock", "rock\np\n", {{1, 'r'}, {4, 'p'}, {1, 'p'}}},
        {"two-byte character", "\xc3\xa9\ns\n", {{3, 's'}}},
        {"NUL byte", std::string("\0p\n", 3), {{2, 'p'}}},
        {"byte 0xFF", "\xffp\n", {{2, 'p'}}},
        {"three letters on one line", "rps\n", {{1, 'r'}, {1, 'p'}, {1, 's'}, {1, 's'}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GameResult result = play(c.input);
        EXPECT_EQ(result.exitStatus, 0);
        const ParsedGame game = parseConsole(result.out);
        ASSERT_TRUE(playsByTheRules(game));
        EXPECT_EQ(game.computerActions(), computer);
        for (std::size_t i = 0; i < c.firstMatches.size(); ++i) {
            EXPECT_EQ(game.matches[i].prompts, c.firstMatches[i].prompts) << "match " << i + 1;
            EXPECT_EQ(game.matches[i].uAction, c.firstMatches[i].uAction) << "match " << i + 1;
        }
    }
}

// Blank input is skipped without a word; carriage returns are white space,
// so CRLF input plays exactly like LF input, on every system.
TEST_F(ConsoleGame, WhiteSpaceIsSkipped) {
    std::string letters;
    for (int i = 0; i < 100; ++i) letters += beating(computer[i]);
    const GameResult plain = play(linesOf(letters));
    ASSERT_TRUE(playsByTheRules(parseConsole(plain.out)));

    const struct {
        const char* name;
        std::string blank;
    } cases[] = {
        {"CRLF", "\r\n"},
        {"space", " "},
        {"tab", "\t"},
        {"vertical tab", "\v"},
        {"form feed", "\f"},
        {"carriage return", "\r"},
        {"blank lines", "\n\n\n"},
        {"all of them", " \t\r\n\v\f\r\n "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GameResult spaced = play(c.blank + linesOf(letters, c.blank));
        EXPECT_EQ(spaced.exitStatus, 0);
        EXPECT_EQ(spaced.out, plain.out);
    }
}

// Once input ends, each match left is played with the letter it began with,
// and the game still reaches its summary and exit status 0.
TEST_F(ConsoleGame, EndOfInputPlaysTheGameOut) {
    const struct {
        const char* name;
        std::string input;
        std::string userActions;  // the first letters; the last one repeats
        int secondMatchPrompts;
    } cases[] = {
        {"no input at all", "", "r", 1},
        {"a letter without newline", "p", "p", 1},
        {"white space last", "s\n \t\r\n", "s", 1},
        {"an invalid letter first", "x", "r", 1},
        {"right after an invalid letter", "sx", "s", 2},
        {"after a re-prompted match", "pR\ns\nq", "ps", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GameResult result = play(c.input);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err, "");
        const ParsedGame game = parseConsole(result.out);
        ASSERT_TRUE(playsByTheRules(game));
        std::string expected = c.userActions;
        expected.resize(100, expected.back());
        EXPECT_EQ(game.userActions(), expected);
        EXPECT_EQ(game.matches[1].prompts, c.secondMatchPrompts);
    }
}

// Strategies: the user's letter for a match, from its index and the
// computer's action.
char winAll(int, char cAction) { return beating(cAction); }
char loseAll(int, char cAction) { return losingTo(cAction); }
char tieAll(int, char cAction) { return cAction; }
char loseFirstThenTie(int matchIndex, char cAction) {
    return matchIndex == 0 ? losingTo(cAction) : cAction;
}
char winThenLoseThenTie(int matchIndex, char cAction) {
    if (matchIndex == 0) return beating(cAction);
    if (matchIndex == 1) return losingTo(cAction);
    return cAction;
}

TEST_F(ConsoleGame, SummaryCountsAndNetGain) {
    const struct {
        const char* name;
        char (*strategy)(int matchIndex, char cAction);
        int wins;
        int losses;
        int ties;
    } cases[] = {
        {"all won", winAll, 100, 0, 0},
        {"all lost, net gain negative", loseAll, 0, 100, 0},
        {"all tied", tieAll, 0, 0, 100},
        {"counts of one, net gain zero", winThenLoseThenTie, 1, 1, 98},
        {"net gain minus one", loseFirstThenTie, 0, 1, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string letters;
        for (int i = 0; i < 100; ++i) letters += c.strategy(i, computer[i]);

        const GameResult result = play(linesOf(letters));

        ASSERT_TRUE(playsByTheRules(parseConsole(result.out)));
        const std::string summary = summaryText(c.wins, c.losses, c.ties);
        ASSERT_GE(result.out.size(), summary.size());
        EXPECT_EQ(result.out.substr(result.out.size() - summary.size()), summary);
    }
}

// The draw is rand() modulo 1000 itself, split at 300 and 700: games
// started in seconds whose first draw falls on either side of a split.
TEST(ComputerChoice, FirstDrawSplitsAtThreeHundredAndSevenHundred) {
    const struct {
        int draw;
        char cAction;
    } cases[] = {{0, 'r'}, {299, 'r'}, {300, 'p'}, {699, 'p'}, {700, 's'}, {999, 's'}};
    for (const auto& c : cases) {
        SCOPED_TRACE("first draw " + std::to_string(c.draw));
        GameSetup setup;
        setup.frozenAt = secondWhoseFirstDrawIs(c.draw);
        ASSERT_NE(setup.frozenAt, -1);
        TempDir folder;

        const GameResult result = runGame(folder.path(), "r\n", setup);

        const ParsedGame game = parseConsole(result.out);
        ASSERT_TRUE(playsByTheRules(game));
        EXPECT_EQ(game.matches[0].cAction, c.cAction);
    }
}

// Past 2038-01-19 03:14:07 UTC a 32-bit clock fails, and every game would
// draw alike. Two games a second apart draw what srand gives each second,
// cut to the width of the seed.
TEST(ComputerChoice, SecondsPast2038DrawTheirOwnActions) {
    const std::time_t seconds[] = {2200000000, 2200000001};
    ASSERT_NE(frozenComputerActions(seconds[0]), frozenComputerActions(seconds[1]));
    for (const std::time_t second : seconds) {
        SCOPED_TRACE("frozen at " + std::to_string(second));
        GameSetup setup;
        setup.frozenAt = second;
        TempDir folder;

        const GameResult result = runGame(folder.path(), "r\n", setup);

        EXPECT_EQ(result.exitStatus, 0);
        const ParsedGame game = parseConsole(result.out);
        ASSERT_TRUE(playsByTheRules(game));
        EXPECT_EQ(game.computerActions(), frozenComputerActions(second));
    }
}

TEST(FinalRead, EnterAloneDoesNotEndTheGame) {
    TempDir folder;
    GameSession game(folder.path());
    game.send(linesOf(std::string(100, 'r')));
    ASSERT_TRUE(game.readUntil(lastSummaryLine));

    game.send("\n\n  \r\n");
    ASSERT_TRUE(game.waitUntilInputTaken()) << "the game ended on a blank line";
    game.send("q\n");

    EXPECT_EQ(game.wait(), 0);
    EXPECT_EQ(game.unreadInput(), 0u) << "the game ended before it read the letter";
    EXPECT_EQ(game.output().substr(game.output().size() - lastSummaryLine.size()), lastSummaryLine);
}

TEST(FinalRead, TakesWhatIsLeftOnTheLastLine) {
    TempDir folder;
    GameSession game(folder.path());
    // Input stays open: the game must end on the "q" without waiting for more.
    game.send(std::string(99, 'r') + "pq\n");

    EXPECT_EQ(game.wait(), 0);
    EXPECT_EQ(game.unreadInput(), 0u);
}

}  // namespace
