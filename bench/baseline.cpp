// The yardstick for the game's speed: a program that reads nothing and
// decides nothing, and only writes the lines of a 100-match game, console
// and transcript, with one flush per line as the game does.
#include <fstream>
#include <iostream>
#include <string>

int main() {
    std::ofstream transcript("RPS_transcript.txt");
    for (int line = 0; line < 6; ++line) {
        transcript << "# " << std::string(62, '*') << std::endl;
    }
    for (int match = 1; match <= 100; ++match) {
        std::cout << "Match # " << match << std::endl;
        std::cout << "Your action for Rock/Paper/Scissor: (enter r or p or s)" << std::endl;
        std::cout << "Rock (you) vs Paper (computer)" << std::endl;
        std::cout << "You lost." << std::endl;
        std::cout << std::string(65, '*') << std::endl;
        std::cout << std::endl;
        transcript << 0 << ", " << 1 << ", " << -1 << std::endl;
    }
    transcript.close();
    std::cout << "You won 0 times (A gain of $1 each time)." << std::endl;
    std::cout << "You lost 100 times( A loss of $1 each time)." << std::endl;
    std::cout << "You tied 0 times." << std::endl;
    std::cout << "Your net gain: $-100 dollars." << std::endl;
    std::cout << "It is a pleasure to play Rock-Paper-Scissor with you." << std::endl;
    std::cout << "Please enter any charcter and a return to quit the program." << std::endl;
    return 0;
}
