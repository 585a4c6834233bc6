/*
 * Checks the game's rules one function at a time, with no console or file involved. The pure
 * functions are compared with tables of expected results, covering every pair of actions and both
 * sides of each split. The computer's draw depends on the C library's shared rand() state, so its
 * tests call srand() first: one checks the proportions, the other the exact splits.
 */
#include "game_rules.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

TEST(MatchOutcome, AllNinePairs) {
    // Outcomes are seen from the user's side: rock against scissors is 1, scissors against rock is
    // -1.
    const struct {
        char uAction;
        char cAction;
        int outcome;
    } cases[] = {
        {'r', 'r', 0},  {'r', 'p', -1}, {'r', 's', 1}, {'p', 'r', 1}, {'p', 'p', 0},
        {'p', 's', -1}, {'s', 'r', -1}, {'s', 'p', 1}, {'s', 's', 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchOutcome(c.uAction, c.cAction), c.outcome)
            << "user " << c.uAction << " against computer " << c.cAction;
    }
}

TEST(ActionForDraw, SplitsAtThreeHundredAndSevenHundred) {
    const struct {
        int draw;
        char action;
    } cases[] = {
        {0, 'r'}, {299, 'r'}, {300, 'p'}, {699, 'p'}, {700, 's'}, {999, 's'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(actionForDraw(c.draw), c.action) << "draw " << c.draw;
    }
}

TEST(DrawComputerAction, KeepsTheWeightsOverManyDraws) {
    // A fixed seed makes each run on the same C library count the same draws.
    std::srand(12345);
    int rocks = 0;
    int papers = 0;
    int scissors = 0;
    const int draws = 100000;
    for (int i = 0; i < draws; ++i) {
        const char action = drawComputerAction();
        ASSERT_TRUE(isActionLetter(action)) << "drew " << int(action);
        rocks += action == 'r';
        papers += action == 'p';
        scissors += action == 's';
    }
    // About 30 %, 40 % and 30 %: within one percent of each.
    EXPECT_NEAR(rocks, 30000, 1000);
    // The standard deviation here is about 155 draws, so a margin of 1000 leaves ample room for
    // chance.
    EXPECT_NEAR(papers, 40000, 1000);
    EXPECT_NEAR(scissors, 30000, 1000);
}

// The first seed after which rand() modulo 1000 is `draw`; 0 when no seed
// below ten million is.
unsigned seedWhoseFirstDrawIs(int draw) {
    // Starts at 1 so that 0 can only mean failure.
    for (unsigned seed = 1; seed < 10000000; ++seed) {
        std::srand(seed);
        if (std::rand() % 1000 == draw) {
            return seed;
        }
    }
    return 0;
}

// Each draw is rand() modulo 1000 itself, whatever the C library's
// generator: seeds whose next number falls on either side of a split.
TEST(DrawComputerAction, SplitsRandModuloOneThousand) {
    const struct {
        int draw;
        char action;
    } cases[] = {{299, 'r'}, {300, 'p'}, {699, 'p'}, {700, 's'}};
    for (const auto& c : cases) {
        const unsigned seed = seedWhoseFirstDrawIs(c.draw);
        ASSERT_NE(seed, 0u) << "draw " << c.draw;
        // The search has already consumed this seed's first number, so seeding again makes it the
        // next one drawn.
        std::srand(seed);
        EXPECT_EQ(drawComputerAction(), c.action) << "draw " << c.draw << ", seed " << seed;
    }
}

TEST(ActionTables, NameAndCodeOfEachLetter) {
    // Must come before the lookups, as at() throws for a missing letter.
    fillActionTables();
    EXPECT_EQ(actionName.size(), 3u);
    EXPECT_EQ(actionName.at('r'), "Rock");
    EXPECT_EQ(actionName.at('p'), "Paper");
    EXPECT_EQ(actionName.at('s'), "Scissor");
    EXPECT_EQ(actionCode.size(), 3u);
    EXPECT_EQ(actionCode.at('r'), 0);
    EXPECT_EQ(actionCode.at('p'), 1);
    EXPECT_EQ(actionCode.at('s'), 2);
}

TEST(IsActionLetter, OnlyTheThreeLowerCaseLetters) {
    // The counter is an int because a char could never exceed CHAR_MAX, and the loop would not
    // end.
    for (int value = CHAR_MIN; value <= CHAR_MAX; ++value) {
        const char letter = static_cast<char>(value);
        const bool expected = letter == 'r' || letter == 'p' || letter == 's';
        EXPECT_EQ(isActionLetter(letter), expected) << "character " << value;
    }
}
