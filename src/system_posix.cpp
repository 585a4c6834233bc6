// The POSIX side of system.h: Linux, macOS and the BSDs.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "system.h"

namespace {

void reserveStandardDescriptors() {
    bool closed[3] = {};
    bool anyClosed = false;
    for (int slot = 0; slot < 3; ++slot) {
        closed[slot] = fcntl(slot, F_GETFD) == -1;
        anyClosed = anyClosed || closed[slot];
    }
    int ends[2];
    if (!anyClosed || pipe(ends) != 0) {
        return;
    }
    // pipe() takes the lowest free descriptors, which may be the closed slots
    // themselves, so copies above 2 are put in place instead. The write end
    // of a pipe cannot be read and its read end cannot be written: a closed
    // slot keeps failing with EBADF, as it would have.
    const int readEnd = fcntl(ends[0], F_DUPFD, 3);
    const int writeEnd = fcntl(ends[1], F_DUPFD, 3);
    for (const int end : ends) {
        if (end > STDERR_FILENO) {
            close(end);
        }
    }
    for (int slot = 0; slot < 3; ++slot) {
        if (closed[slot]) {
            dup2(slot == STDIN_FILENO ? writeEnd : readEnd, slot);
        }
    }
    close(readEnd);
    close(writeEnd);
}

bool sameFile(const struct stat& file, int other) {
    struct stat otherFile;
    return fstat(other, &otherFile) == 0 && otherFile.st_dev == file.st_dev &&
           otherFile.st_ino == file.st_ino;
}

}  // namespace

void prepareProcess() {
    reserveStandardDescriptors();
    // Ignored, SIGXFSZ lets a write beyond the limit fail with EFBIG.
    signal(SIGXFSZ, SIG_IGN);
}

const char fileLineEnd[] = "\n";

int openFileForWriting(const char* name) { return open(name, O_WRONLY | O_CREAT, 0666); }

int standardStreamSharing(int descriptor) {
    struct stat file;
    if (fstat(descriptor, &file) != 0) {
        return -1;
    }
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO}) {
        if (sameFile(file, stream)) {
            return stream;
        }
    }
    return -1;
}

bool cutFile(int descriptor, std::uintmax_t length) {
    // EINVAL: a pipe or a device, which has no length to cut.
    return ftruncate(descriptor, static_cast<off_t>(length)) == 0 || errno == EINVAL;
}

bool writeFile(int descriptor, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool closeFile(int descriptor) { return close(descriptor) == 0; }
