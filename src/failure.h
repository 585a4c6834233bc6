// How the game tells that its input, its console or its transcript failed:
// one line on standard error for each of them, at its first failure, in the
// shape "rps: cannot write standard output: No space left on device". The
// game itself goes on; only its exit status says that something was told.
#ifndef RPS_FAILURE_H
#define RPS_FAILURE_H

enum class FailedStream { standardInput, standardOutput, transcriptFile };

// Tells why the stream failed, errorNumber being the errno of the failing
// call; says nothing when this stream has already been told of.
void reportFailure(FailedStream stream, int errorNumber);

// True once any failure has been told.
bool anyFailureReported();

#endif
