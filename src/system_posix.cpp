// The POSIX side of system.h: Linux, macOS and the BSDs.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system.h"

namespace {

// The files on descriptors 0, 1 and 2 as the game started. A slot that was
// closed then holds an end of a pipe, which is no file of the game's.
struct stat standardFiles[3];
bool closed[3];

void reserveStandardDescriptors() {
    bool anyClosed = false;
    for (int slot = 0; slot < 3; ++slot) {
        closed[slot] = fstat(slot, &standardFiles[slot]) != 0 && errno == EBADF;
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
        if (!closed[slot] && sameFile(file, standardFiles[slot])) {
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
