// How the game tells that its input, its console or its transcript failed:
// one line on standard error for each of them, at its first failure, in the
// shape "rps: cannot write standard output: No space left on device". The
// game itself goes on; only its exit status says that something was told.
#ifndef RPS_FAILURE_H
#define RPS_FAILURE_H

#include <string>

enum class FailedStream { standardInput, standardOutput, transcriptFile };

// Tells "rps: cannot <whatFailed>: <reason>", such as "write standard
// output" and strerror's text; says nothing when this stream has already
// been told of.
void reportFailure(FailedStream stream, const std::string& whatFailed, const std::string& reason);

// True once any failure has been told.
bool anyFailureReported();

#endif
