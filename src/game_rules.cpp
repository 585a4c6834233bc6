#include "game_rules.h"

#include <climits>
#include <cstdlib>
#include <ctime>

std::map<char, std::string> actionName;
std::map<char, int> actionCode;

void fillActionTables() {
    actionName['r'] = "Rock";
    actionName['p'] = "Paper";
    actionName['s'] = "Scissor";
    actionCode['r'] = 0;
    actionCode['p'] = 1;
    actionCode['s'] = 2;
}

bool isActionLetter(char letter) { return letter == 'r' || letter == 'p' || letter == 's'; }

int matchOutcome(char uAction, char cAction) {
    if (uAction == cAction) {
        return 0;
    }
    if ((uAction == 'r' && cAction == 's') || (uAction == 'p' && cAction == 'r') ||
        (uAction == 's' && cAction == 'p')) {
        return 1;
    }
    return -1;
}

// A clock of fewer bits stops in 2038, and every game after that would draw
// the same actions.
static_assert(sizeof(std::time_t) * CHAR_BIT >= 64,
              "the game needs a 64-bit time_t: on 32-bit glibc, build with "
              "-D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64, as CMakeLists.txt does");

void seedComputerChoice() {
    // Whole seconds since the epoch, cut to the width of the seed: two games
    // started in the same second draw the same actions.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

char actionForDraw(int draw) {
    if (draw < 300) {
        return 'r';
    }
    if (draw < 700) {
        return 'p';
    }
    return 's';
}

char drawComputerAction() {
    // Taken modulo 1000 without redrawing, so the lowest remainders come up
    // very slightly more often than the others.
    return actionForDraw(std::rand() % 1000);
}
