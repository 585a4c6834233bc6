#include "failure.h"

#include <cstring>
#include <iostream>
#include <set>
#include <string>

#include "transcript.h"

namespace {

std::set<FailedStream> reported;

std::string whatFailed(FailedStream stream) {
    if (stream == FailedStream::standardInput) {
        return "read standard input";
    }
    if (stream == FailedStream::standardOutput) {
        return "write standard output";
    }
    return std::string("write ") + transcriptFileName;
}

}  // namespace

void reportFailure(FailedStream stream, int errorNumber) {
    if (!reported.insert(stream).second) {
        return;
    }
    // One string, so that the line reaches standard error in a single write.
    const std::string message =
        "rps: cannot " + whatFailed(stream) + ": " + std::strerror(errorNumber) + "\n";
    std::cerr << message << std::flush;
}

bool anyFailureReported() { return !reported.empty(); }
