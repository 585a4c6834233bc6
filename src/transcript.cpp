#include "transcript.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "failure.h"
#include "game_rules.h"

const char transcriptFileName[] = "RPS_transcript.txt";
std::ofstream transcript;

namespace {

// Bytes of the lines known to be whole in the file, and bytes the stream
// holds of the line being written.
std::uintmax_t wholeLinesLength = 0;
std::uintmax_t partialLineLength = 0;

void failed(int errorNumber) {
    reportFailure(FailedStream::transcriptFile, errorNumber);
    // Closing may write part of the held line once more, so the file is cut
    // back only once it is closed.
    transcript.close();
    std::error_code ignored;
    std::filesystem::resize_file(transcriptFileName, wholeLinesLength, ignored);
}

// Both do nothing once the file is closed, so that a game goes on quietly
// after its transcript has failed.
void put(const std::string& text) {
    if (!transcript.is_open()) {
        return;
    }
    transcript << text;
    partialLineLength += text.size();
}

void finishLine() {
    if (!transcript.is_open()) {
        return;
    }
    transcript << std::endl;
    if (!transcript) {
        failed(errno);
        return;
    }
    wholeLinesLength += partialLineLength + 1;
    partialLineLength = 0;
}

void writeHeaderLine(const std::string& line) {
    put(line);
    finishLine();
}

}  // namespace

void openTranscript() {
    transcript.open(transcriptFileName);
    if (!transcript.is_open()) {
        reportFailure(FailedStream::transcriptFile, errno);
        return;
    }
    writeHeaderLine("# " + std::string(25, '*') + "  Agent 1 " + std::string(27, '*'));
    writeHeaderLine("# Format: user action, computer action, outcome");
    writeHeaderLine("# user action: 0==> Rock, 1==> Paper, 2==> Scissor");
    writeHeaderLine("# computer action: 0==> Rock, 1==> Paper, 2==> Scissor");
    writeHeaderLine("# outcome: 0==> tied, 1==> won, -1==> lost");
    writeHeaderLine("# " + std::string(62, '*'));
}

void writeTranscriptActions(char uAction, char cAction) {
    put(std::to_string(actionCode.at(uAction)) + ", " + std::to_string(actionCode.at(cAction)) +
        ", ");
}

void writeTranscriptOutcome(int outcome) {
    put(std::to_string(outcome));
    finishLine();
}

void closeTranscript() {
    if (transcript.is_open()) {
        transcript.close();
        if (!transcript) {
            reportFailure(FailedStream::transcriptFile, errno);
        }
    }
}
