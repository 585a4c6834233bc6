#include "console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "failure.h"

std::ostream& endLine(std::ostream& out) {
    out << std::endl;
    if (out.bad()) {
        reportFailure(FailedStream::standardOutput, "write standard output", std::strerror(errno));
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
        reportFailure(FailedStream::standardInput, "read standard input", std::strerror(errno));
    }
    return false;
}
