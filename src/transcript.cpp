#include "transcript.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "game_rules.h"

std::ofstream transcript;

namespace {

const char transcriptFileName[] = "RPS_transcript.txt";
bool failureReported = false;

// Called right after each operation on the file, while errno still tells
// why it failed. Speaks only at the first failure.
void reportFailure() {
    if (transcript.fail() && !failureReported) {
        const std::string message = std::string("rps: cannot write ") + transcriptFileName + ": " +
                                    std::strerror(errno) + "\n";
        failureReported = true;
        std::cerr << message << std::flush;
    }
}

void writeHeaderLine(const std::string& line) {
    transcript << line << std::endl;
    reportFailure();
}

}  // namespace

void openTranscript() {
    transcript.open(transcriptFileName);
    reportFailure();
    writeHeaderLine("# " + std::string(25, '*') + "  Agent 1 " + std::string(27, '*'));
    writeHeaderLine("# Format: user action, computer action, outcome");
    writeHeaderLine("# user action: 0==> Rock, 1==> Paper, 2==> Scissor");
    writeHeaderLine("# computer action: 0==> Rock, 1==> Paper, 2==> Scissor");
    writeHeaderLine("# outcome: 0==> tied, 1==> won, -1==> lost");
    writeHeaderLine("# " + std::string(62, '*'));
}

void writeTranscriptActions(char uAction, char cAction) {
    transcript << actionCode.at(uAction) << ", " << actionCode.at(cAction) << ", ";
}

void writeTranscriptOutcome(int outcome) {
    transcript << outcome << std::endl;
    reportFailure();
}

void closeTranscript() {
    transcript.close();
    reportFailure();
}

bool transcriptFailed() { return failureReported; }
