// The POSIX side of system.h: Linux, macOS and the BSDs.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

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

// A folder that others may write, and where a name may be renamed or
// removed only by its owner or the folder's, as /tmp or a sticky folder of
// a group: a name there may have been put by another user for the game to
// follow, to write or to wait on.
bool isSharedFolder(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Whether a name in a shared folder is one the game may take: the player's
// own, or the folder owner's, whom the player trusts with all of it anyway,
// judged by its owner alone; and its only link, as a hard link made there
// may be another user's name for a file of anyone's.
bool isTrusted(const struct stat& entry, const struct stat& folder) {
    return entry.st_nlink == 1 && (entry.st_uid == geteuid() || entry.st_uid == folder.st_uid);
}

// `name` in the folder `folder`, as a path.
std::string inFolder(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The folder that holds `folder`, where `folder` has no link in it.
std::string parentOf(const std::string& folder) {
    const std::size_t slash = folder.find_last_of('/');
    if (folder == "." || folder.compare(slash + 1, std::string::npos, "..") == 0) {
        return folder + "/..";
    }
    return slash == 0 ? "/" : folder.substr(0, slash);
}

// Puts the names of `path` on `ahead`, the first one last, to be walked
// from `folder`: from the root for a path that starts with a slash.
void walkAhead(const std::string& path, std::vector<std::string>& ahead, std::string& folder) {
    if (!path.empty() && path[0] == '/') {
        folder = "/";
    }
    std::vector<std::string> names;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) {
            names.push_back(path.substr(start, slash - start));
        }
        start = slash + 1;
    }
    ahead.insert(ahead.end(), names.rbegin(), names.rend());
}

// The text of the link `path`, or false with errno set: ENAMETOOLONG for
// a text longer than any path.
bool readLink(const std::string& path, std::string& target) {
    char text[4096];
    const ssize_t length = readlink(path.c_str(), text, sizeof text);
    if (length < 0 || static_cast<std::size_t>(length) == sizeof text) {
        errno = length < 0 ? errno : ENAMETOOLONG;
        return false;
    }
    target.assign(text, static_cast<std::size_t>(length));
    return true;
}

// Whether the link `path` in `folder`, whose text is `target`, leads where
// no walk of that text can: a stream's link, as /proc/self/fd/1 to
// "pipe:[12]" or to a file since removed, which the system alone follows.
bool namesNoFileByItsText(const std::string& path, const std::string& target,
                          const std::string& folder) {
    struct stat entry;
    const std::string named = target[0] == '/' ? target : inFolder(folder, target);
    if (lstat(named.c_str(), &entry) == 0) {
        return false;
    }
    return target.find('/') == std::string::npos || standardSlotNamed(path.c_str()) >= 0;
}

// Keeps `descriptor` when the file it opened is one the game may take in
// `folder`, with writes that wait again; else closes it: EACCES.
int keepIfTrusted(int descriptor, const struct stat& folder) {
    struct stat file;
    const bool judged = fstat(descriptor, &file) == 0;
    if (!judged || !isTrusted(file, folder)) {
        const int error = judged ? EACCES : errno;
        close(descriptor);
        errno = error;
        return -1;
    }
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

// The links that a name may lead through, as Linux allows.
const int mostLinksFollowed = 40;

// Opens `name` as Linux does where fs.protected_symlinks, _hardlinks, _fifos
// and _regular are at their strictest, whatever they are on this machine:
// in a shared folder, a link, FIFO or file that another user may have put
// there is refused with EACCES, and `refused` set. The game walks the name
// itself, a folder at a time, judging each link that lies in a shared
// folder before it follows it; the file at the end of a shared folder is
// judged on the descriptor opened, which neither follows a link nor waits
// for a reader first. Every link is walked by its text, to its end, but a
// stream's, which the system follows.
int openJudgingSharedFolders(const char* name, bool& refused) {
    refused = false;
    std::string folderPath = ".";  // where the walk is, with no link in it
    std::vector<std::string> ahead;
    walkAhead(name, ahead, folderPath);
    for (int links = 0; !ahead.empty();) {
        const std::string next = ahead.back();
        ahead.pop_back();
        const bool last = ahead.empty();
        if (!last && next == ".") {
            continue;
        }
        if (!last && next == "..") {
            folderPath = parentOf(folderPath);
            continue;
        }
        const std::string path = inFolder(folderPath, next);
        struct stat folder;
        if (stat(folderPath.c_str(), &folder) != 0) {
            return -1;
        }
        const bool shared = isSharedFolder(folder);
        int descriptor = -1;
        if (last && shared) {
            descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666);
            if (descriptor >= 0) {
                const int kept = keepIfTrusted(descriptor, folder);
                refused = kept < 0 && errno == EACCES;
                return kept;
            }
        }
        // Whatever the system's own reason, as its protection of the folder
        // may give, a name that the game would refuse is told as refused.
        const int error = errno;
        struct stat entry;
        const bool found = lstat(path.c_str(), &entry) == 0;
        if (last && !shared && !(found && S_ISLNK(entry.st_mode))) {
            return open(path.c_str(), O_WRONLY | O_CREAT, 0666);
        }
        // A folder in the way is told as such, whoever's it is.
        if (!found || (last && S_ISDIR(entry.st_mode))) {
            errno = last ? error : errno;
            return -1;
        }
        // A folder on the way is walked through, whoever's it is.
        if (shared && (last || S_ISLNK(entry.st_mode)) && !isTrusted(entry, folder)) {
            refused = true;
            errno = EACCES;
            return -1;
        }
        if (!S_ISLNK(entry.st_mode)) {
            if (!last) {
                folderPath = path;
                continue;
            }
            // ENXIO: a FIFO that no one reads yet, which no other user can
            // replace now; anything else is the open's own reason.
            if (error != ENXIO || !S_ISFIFO(entry.st_mode)) {
                errno = error;
                return -1;
            }
            const int fifo = open(path.c_str(), O_WRONLY | O_NOFOLLOW);
            const int kept = fifo < 0 ? -1 : keepIfTrusted(fifo, folder);
            refused = kept < 0 && errno == EACCES;
            return kept;
        }
        std::string target;
        if (++links > mostLinksFollowed) {
            errno = ELOOP;
            return -1;
        }
        if (!readLink(path, target)) {
            return -1;
        }
        if (last && !shared && namesNoFileByItsText(path, target, folderPath)) {
            return open(path.c_str(), O_WRONLY | O_CREAT, 0666);
        }
        walkAhead(target, ahead, folderPath);
    }
    errno = ENOENT;
    return -1;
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
    bool refused = false;
    const int descriptor = openJudgingSharedFolders(name, refused);
    if (descriptor >= 0 || refused) {
        return descriptor;
    }
    // Whatever else kept the game from writing the file, as a mode that
    // lets the player only read it, the file that is one of its streams is
    // told as that stream.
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
