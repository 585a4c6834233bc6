// The POSIX side of system.h: Linux, macOS and the BSDs.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system.h"

namespace {

// The files on descriptors 0, 1 and 2 once the game has started, for the
// slots where `known` is set. A slot that was closed then holds an end of a
// pipe of its own, which stands in for the closed stream: a transcript that
// names that slot, as /dev/stdout does, opens the stand-in and is that stream.
struct stat standardFiles[3];
bool known[3];

// Puts an end of a new pipe on the closed `slot`: the write end on standard
// input and the read end on standard output and error, so that reading or
// writing the slot keeps failing with EBADF, as it would have.
void reserveClosedDescriptor(int slot) {
    int ends[2];
    if (pipe(ends) != 0) {
        return;
    }
    // pipe() takes the lowest free descriptors, which may be this closed
    // slot or a later one; copies above 2 keep them free until their turn.
    const int readEnd = fcntl(ends[0], F_DUPFD, 3);
    const int writeEnd = fcntl(ends[1], F_DUPFD, 3);
    close(ends[0]);
    close(ends[1]);
    dup2(slot == STDIN_FILENO ? writeEnd : readEnd, slot);
    close(readEnd);
    close(writeEnd);
}

void reserveStandardDescriptors() {
    bool closed[3];
    for (int slot = 0; slot < 3; ++slot) {
        known[slot] = fstat(slot, &standardFiles[slot]) == 0;
        closed[slot] = !known[slot] && errno == EBADF;
    }
    for (int slot = 0; slot < 3; ++slot) {
        if (closed[slot]) {
            reserveClosedDescriptor(slot);
            known[slot] = fstat(slot, &standardFiles[slot]) == 0;
        }
    }
}

bool sameFile(const struct stat& file, const struct stat& other) {
    return file.st_dev == other.st_dev && file.st_ino == other.st_ino;
}

}  // namespace

void prepareProcess() {
    reserveStandardDescriptors();
    // Ignored, SIGXFSZ lets a write beyond the limit fail with EFBIG.
    signal(SIGXFSZ, SIG_IGN);
}

const char fileLineEnd[] = "\n";

int openFileForWriting(const char* name) { return open(name, O_WRONLY | O_CREAT, 0666); }

FileClaim claimFile(int descriptor, bool& held) {
    held = false;
    struct stat file;
    if (fstat(descriptor, &file) != 0) {
        return FileClaim::thisGame;
    }
    FileClaim claim = FileClaim::thisGame;
    const FileClaim streams[3] = {FileClaim::standardInput, FileClaim::standardOutput,
                                  FileClaim::standardError};
    for (int slot = 0; slot < 3 && claim == FileClaim::thisGame; ++slot) {
        if (known[slot] && sameFile(file, standardFiles[slot])) {
            claim = streams[slot];
        }
    }
    // A FIFO or a device is no game's record: games that share one, such as
    // /dev/null, would only keep each other off it.
    if (!S_ISREG(file.st_mode)) {
        return claim;
    }
    struct flock hold = {};
    hold.l_type = F_WRLCK;
    hold.l_whence = SEEK_SET;  // from the start, and a length of 0: the whole file
    held = fcntl(descriptor, F_SETLK, &hold) == 0;
    // Anything but a lock that is taken means the system cannot lock here.
    const bool heldElsewhere = !held && (errno == EACCES || errno == EAGAIN);
    return claim == FileClaim::thisGame && heldElsewhere ? FileClaim::anotherGame : claim;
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
