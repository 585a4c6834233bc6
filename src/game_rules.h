// The rules of the game: the three actions, who wins a match, and how the
// computer chooses its action.
#ifndef RPS_GAME_RULES_H
#define RPS_GAME_RULES_H

#include <map>
#include <string>

// Display name and transcript code of each action letter ('r', 'p', 's').
// Empty until fillActionTables() runs; only read afterwards.
extern std::map<char, std::string> actionName;
extern std::map<char, int> actionCode;

void fillActionTables();

// True exactly for the lower-case letters 'r', 'p' and 's'.
bool isActionLetter(char letter);

// 1 when the user wins, 0 for a tie, -1 when the user loses.
int matchOutcome(char uAction, char cAction);

// Seeds the C library's generator with the current time, once per game.
void seedComputerChoice();

// The action for a draw from 0 to 999: rock below 300, paper below 700,
// scissor from 700 up, so the weights are 30 %, 40 % and 30 %.
char actionForDraw(int draw);

// One weighted draw of the computer's action letter.
char drawComputerAction();

#endif
