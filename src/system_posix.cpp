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

// Why a closed standard slot could not be kept taken, as errno gives it, or
// 0 when every one is taken: the transcript must then not be opened, as it
// would land on that slot and take the console or the messages meant for it.
int unreservedSlotError = 0;

// Puts an end of a new pipe on the closed `slot`: the write end on standard
// input and the read end on standard output and error, so that reading or
// writing the slot keeps failing with EBADF, as it would have. Needs the
// slot and one descriptor more; false with errno set when the limit on open
// files leaves no room for them.
bool reserveClosedDescriptor(int slot) {
    int ends[2];
    if (pipe(ends) != 0) {
        return false;
    }
    const int needed = slot == STDIN_FILENO ? ends[1] : ends[0];
    const int other = slot == STDIN_FILENO ? ends[0] : ends[1];
    // pipe() takes the lowest free descriptors, so one end may be the slot
    // already; dup2() puts the needed end there, closing whatever was.
    const bool reserved = needed == slot || dup2(needed, slot) == slot;
    const int error = errno;
    if (needed != slot) {
        close(needed);
    }
    if (other != slot || !reserved) {
        close(other);
    }
    errno = error;
    return reserved;
}

void reserveStandardDescriptors() {
    bool closed[3];
    for (int slot = 0; slot < 3; ++slot) {
        known[slot] = fstat(slot, &standardFiles[slot]) == 0;
        closed[slot] = !known[slot] && errno == EBADF;
    }
    for (int slot = 0; slot < 3; ++slot) {
        if (closed[slot]) {
            if (!reserveClosedDescriptor(slot)) {
                unreservedSlotError = errno;
            }
            known[slot] = fstat(slot, &standardFiles[slot]) == 0;
        }
    }
}

bool sameFile(const struct stat& file, const struct stat& other) {
    return file.st_dev == other.st_dev && file.st_ino == other.st_ino;
}

// Which standard descriptor is the file `name`, the first that is; -1 when
// none is.
int standardSlotNamed(const char* name) {
    struct stat file;
    if (stat(name, &file) != 0) {
        return -1;
    }
    for (int slot = 0; slot < 3; ++slot) {
        if (known[slot] && sameFile(file, standardFiles[slot])) {
            return slot;
        }
    }
    return -1;
}

// A folder that everyone may write, and where a name may be renamed or
// removed only by its owner or the folder's, as /tmp: a name there may have
// been put by another user for the game to follow, to write or to wait on.
bool isSharedFolder(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

// Whether a file of `owner`'s in a shared folder is one the game may take:
// the player's own, or the folder owner's, whom the player trusts with all
// of it anyway.
bool isTrustedOwner(uid_t owner, const struct stat& folder) {
    return owner == geteuid() || owner == folder.st_uid;
}

// Opens `name` in a shared folder as Linux does where fs.protected_symlinks,
// fs.protected_fifos and fs.protected_regular are set, whatever they are on
// this machine: another user's link is not followed, and another user's FIFO
// or regular file is not opened; both fail with EACCES. The first open
// follows no link and waits for no reader, so that the file judged is the
// file opened. A link, or a FIFO without a reader, is judged by its owner
// instead, then opened as it is: no other user may rename or remove it.
int openInSharedFolder(const char* name, const struct stat& folder) {
    const int descriptor = open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (descriptor >= 0) {
        struct stat file;
        const bool judged = fstat(descriptor, &file) == 0;
        const bool planted = judged && (S_ISREG(file.st_mode) || S_ISFIFO(file.st_mode)) &&
                             !isTrustedOwner(file.st_uid, folder);
        if (!judged || planted) {
            const int error = planted ? EACCES : errno;
            close(descriptor);
            errno = error;
            return -1;
        }
        // Written and waited on as any file from here on.
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
        return descriptor;
    }
    // ENXIO: a FIFO that no one reads yet; ELOOP, or EMLINK on FreeBSD: a link.
    if (errno != ENXIO && errno != ELOOP && errno != EMLINK) {
        return -1;
    }
    struct stat entry;
    if (lstat(name, &entry) != 0) {
        return -1;
    }
    if (!isTrustedOwner(entry.st_uid, folder)) {
        errno = EACCES;
        return -1;
    }
    return open(name, O_WRONLY | O_CREAT, 0666);
}

}  // namespace

void prepareProcess() {
    reserveStandardDescriptors();
    // Ignored, SIGXFSZ lets a write beyond the limit fail with EFBIG.
    signal(SIGXFSZ, SIG_IGN);
}

const char fileLineEnd[] = "\n";

int openFileForWriting(const char* name) {
    if (unreservedSlotError != 0) {
        errno = unreservedSlotError;
        return -1;
    }
    struct stat folder;
    if (stat(".", &folder) != 0) {
        return -1;
    }
    const int descriptor = isSharedFolder(folder) ? openInSharedFolder(name, folder)
                                                  : open(name, O_WRONLY | O_CREAT, 0666);
    if (descriptor >= 0) {
        return descriptor;
    }
    // Whatever kept the game from writing the file, as a mode that lets the
    // player only read it, the file that is one of its streams is told as
    // that stream.
    const int error = errno;
    const int slot = standardSlotNamed(name);
    if (slot >= 0) {
        return fcntl(slot, F_DUPFD, 3);
    }
    errno = error;
    return -1;
}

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
