#include "console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "failure.h"

void reserveStandardDescriptors() {
    // A descriptor opened with O_PATH can be neither read nor written: a
    // closed standard stream keeps failing with EBADF, as it would have.
    for (;;) {
        const int descriptor = open("/dev/null", O_PATH);
        if (descriptor < 0) {
            return;
        }
        if (descriptor > STDERR_FILENO) {
            close(descriptor);
            return;
        }
    }
}

std::ostream& endLine(std::ostream& out) {
    out << std::endl;
    if (out.bad()) {
        reportFailure(FailedStream::standardOutput, errno);
    }
    return out;
}

bool readCharacter(char& character) {
    if (std::cin >> character) {
        return true;
    }
    // std::cin reads through the C library's stdin, whose error flag tells a
    // failed read from the end of input.
    if (std::ferror(stdin)) {
        reportFailure(FailedStream::standardInput, errno);
    }
    return false;
}
