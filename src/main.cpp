// Rock-Paper-Scissor: one game of 100 matches of the user against the
// computer on the console, then a summary of wins, losses and the net gain.
//
// Input is read one character at a time, skipping white space, so several
// letters on one line play several matches. Once input has ended, every
// remaining match is played with the letter it began with, and the game
// always runs to its end instead of prompting forever.
//
// Every match is also recorded in a transcript file. When reading the input,
// writing the console or writing that file fails, the game is played just
// the same, the reason is shown once on standard error, and the exit status
// is 1 instead of 0.
#include <iostream>
#include <string>

#include "console.h"
#include "failure.h"
#include "game_rules.h"
#include "system.h"
#include "transcript.h"

namespace {

const int matchCount = 100;

// Prompts until the user types an action letter. When input ends or fails
// first, the match is played with heldAction, the letter the match began with.
char promptForAction(char heldAction) {
    for (;;) {
        std::cout << "Your action for Rock/Paper/Scissor: (enter r or p or s)" << endLine;
        char letter;
        if (!readCharacter(letter)) {
            return heldAction;
        }
        if (isActionLetter(letter)) {
            return letter;
        }
        // "Unknow" is the game's own word, kept as it is, as scripts that
        // read the dialogue may match it.
        std::cout << "Try again! Unknow action, none of Rock/Paper/Scissor" << endLine;
        std::cout << endLine;
    }
}

const char* outcomeMessage(int outcome) {
    if (outcome == 1) {
        return "You won.";
    }
    if (outcome == -1) {
        return "You lost.";
    }
    return "It is a tie.";
}

void printSummary(int wins, int losses, int ties) {
    std::cout << "You won " << wins << " times (A gain of $1 each time)." << endLine;
    std::cout << "You lost " << losses << " times( A loss of $1 each time)." << endLine;
    std::cout << "You tied " << ties << " times." << endLine;
    std::cout << "Your net gain: $" << wins - losses << " dollars." << endLine;
    std::cout << "It is a pleasure to play Rock-Paper-Scissor with you." << endLine;
    // "charcter" too is the game's own, kept as it is.
    std::cout << "Please enter any charcter and a return to quit the program." << endLine;
}

}  // namespace

int main() {
    prepareProcess();
    fillActionTables();
    seedComputerChoice();
    openTranscript();

    char uAction = 'r';
    int wins = 0;
    int losses = 0;
    int ties = 0;
    for (int matchIndex = 0; matchIndex < matchCount; ++matchIndex) {
        std::cout << "Match # " << matchIndex + 1 << endLine;
        const char cAction = drawComputerAction();
        uAction = promptForAction(uAction);
        std::cout << actionName.at(uAction) << " (you) vs " << actionName.at(cAction)
                  << " (computer)" << endLine;
        writeTranscriptActions(uAction, cAction);

        const int outcome = matchOutcome(uAction, cAction);
        std::cout << outcomeMessage(outcome) << endLine;
        std::cout << std::string(65, '*') << endLine;
        std::cout << endLine;
        writeTranscriptOutcome(outcome);

        if (outcome == 1) {
            ++wins;
        } else if (outcome == -1) {
            ++losses;
        } else {
            ++ties;
        }
    }
    closeTranscript();

    printSummary(wins, losses, ties);
    // Waits for one more character; blank lines do not count.
    char inputCharacter;
    readCharacter(inputCharacter);
    return anyFailureReported() ? 1 : 0;
}
