#include "transcript.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "failure.h"
#include "game_rules.h"
#include "system.h"

namespace {

// What the transcript stream is given, until its line is finished and
// written in one piece.
std::stringbuf heldLine;

const char fileName[] = "RPS_transcript.txt";

// The open file, or -1 before it is opened and once it is closed; and the
// bytes of the whole lines written to it.
int descriptor = -1;
std::uintmax_t wholeLinesLength = 0;

void tell(const std::string& reason) {
    reportFailure(FailedStream::transcriptFile, std::string("write ") + fileName, reason);
}

// Tells why the game goes on without its record, and closes the file.
void leaveFile(const std::string& reason) {
    tell(reason);
    closeFile(descriptor);
    descriptor = -1;
}

// Tells why the game goes on without its record, and leaves the file open,
// unwritten, until the game ends: the file is one of the game's standard
// streams, which it reads or writes up to its last read, and the hold that
// goes with this descriptor keeps a second game from emptying it meanwhile.
// Only a held file is kept: the game's own write end of a FIFO or a pipe
// that is its standard input would keep that input from ever ending.
void keepFileHeld(const std::string& reason) {
    tell(reason);
    descriptor = -1;
}

// After a failed write the file keeps its whole lines only, cut on the
// game's own descriptor, whatever name the file has by now, and is written
// no more.
void abandonFile(int errorNumber) {
    cutFile(descriptor, wholeLinesLength);
    leaveFile(std::strerror(errorNumber));
}

// Why the game must leave a file it has opened alone, or null when the file
// is the game's to write. Emptying the file that the game reads from, or
// that its console or its messages go to, would lose that input or that
// dialogue; and a file that another game holds is that game's record.
const char* reasonToLeave(FileClaim claim) {
    switch (claim) {
        case FileClaim::standardInput:
            return "it is standard input";
        case FileClaim::standardOutput:
            return "it is standard output";
        case FileClaim::standardError:
            return "it is standard error";
        case FileClaim::anotherGame:
            return "another game is writing it";
        case FileClaim::thisGame:
            break;
    }
    return nullptr;
}

void finishLine() {
    transcript << fileLineEnd;
    const std::string line = heldLine.str();
    heldLine.str("");
    if (descriptor < 0) {
        return;
    }
    if (!writeFile(descriptor, line.data(), line.size())) {
        abandonFile(errno);
        return;
    }
    wholeLinesLength += line.size();
}

void writeHeaderLine(const std::string& line) {
    transcript << line;
    finishLine();
}

}  // namespace

std::ostream transcript(&heldLine);

void openTranscript() {
    descriptor = openFileForWriting(fileName);
    if (descriptor < 0) {
        tell(std::strerror(errno));
        return;
    }
    bool held = false;
    const char* reason = reasonToLeave(claimFile(descriptor, held));
    if (reason != nullptr) {
        if (held) {
            keepFileHeld(reason);
        } else {
            leaveFile(reason);
        }
        return;
    }
    // A file that cannot be emptied keeps what it held: none of it is this
    // game's to cut.
    if (!cutFile(descriptor, 0)) {
        leaveFile(std::strerror(errno));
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
    transcript << actionCode.at(uAction) << ", " << actionCode.at(cAction) << ", ";
}

void writeTranscriptOutcome(int outcome) {
    transcript << outcome;
    finishLine();
}

void closeTranscript() {
    if (descriptor >= 0 && !closeFile(descriptor)) {
        tell(std::strerror(errno));
    }
    descriptor = -1;
}
