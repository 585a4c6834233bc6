// Rock-Paper-Scissor: one game of 100 matches of the user against the
// computer on the console, then a summary of wins, losses and the net gain.
//
// Input is read one character at a time, skipping white space, so several
// letters on one line play several matches. Once input has ended, every
// remaining match is played with the letter it began with, and the game
// always runs to its end instead of prompting forever.
//
// Every match is also recorded in a transcript file. When that file cannot be
// written, the game is played just the same, the reason is shown once on
// standard error, and the exit status is 1 instead of 0.
#include <iostream>
#include <string>

#include "game_rules.h"
#include "transcript.h"

namespace {

const int matchCount = 100;

// Reads the next non-blank character; false when input has ended or failed.
bool readCharacter(char& character) { return static_cast<bool>(std::cin >> character); }

// Prompts until the user types an action letter. When input ends first, the
// match is played with heldAction, the letter the match began with.
char promptForAction(char heldAction) {
    for (;;) {
        std::cout << "Your action for Rock/Paper/Scissor: (enter r or p or s)" << std::endl;
        char letter;
        if (!readCharacter(letter)) {
            return heldAction;
        }
        if (isActionLetter(letter)) {
            return letter;
        }
        std::cout << "Try again! Unknow action, none of Rock/Paper/Scissor" << std::endl;
        std::cout << std::endl;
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
    std::cout << "You won " << wins << " times (A gain of $1 each time)." << std::endl;
    std::cout << "You lost " << losses << " times( A loss of $1 each time)." << std::endl;
    std::cout << "You tied " << ties << " times." << std::endl;
    std::cout << "Your net gain: $" << wins - losses << " dollars." << std::endl;
    std::cout << "It is a pleasure to play Rock-Paper-Scissor with you." << std::endl;
    std::cout << "Please enter any charcter and a return to quit the program." << std::endl;
}

}  // namespace

int main() {
    fillActionTables();
    seedComputerChoice();
    openTranscript();

    char uAction = 'r';
    int wins = 0;
    int losses = 0;
    int ties = 0;
    for (int matchIndex = 0; matchIndex < matchCount; ++matchIndex) {
        std::cout << "Match # " << matchIndex + 1 << std::endl;
        const char cAction = drawComputerAction();
        uAction = promptForAction(uAction);
        std::cout << actionName.at(uAction) << " (you) vs " << actionName.at(cAction)
                  << " (computer)" << std::endl;
        writeTranscriptActions(uAction, cAction);

        const int outcome = matchOutcome(uAction, cAction);
        std::cout << outcomeMessage(outcome) << std::endl;
        std::cout << std::string(65, '*') << std::endl;
        std::cout << std::endl;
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
    return transcriptFailed() ? 1 : 0;
}
