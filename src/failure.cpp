#include "failure.h"

#include <iostream>
#include <set>

namespace {

std::set<FailedStream> reported;

}  // namespace

void reportFailure(FailedStream stream, const std::string& whatFailed, const std::string& reason) {
    if (!reported.insert(stream).second) {
        return;
    }
    // One string, so that the line reaches standard error in a single write.
    const std::string message = "rps: cannot " + whatFailed + ": " + reason + "\n";
    std::cerr << message << std::flush;
}

bool anyFailureReported() { return !reported.empty(); }
