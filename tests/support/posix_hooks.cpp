#include "posix_hooks.h"

#include <fcntl.h>
#include <sched.h>
#include <grp.h>
#include <sys/mount.h>
#include <unistd.h>

#include "files.h"

namespace rpstest {

void outputToAbandonedPipe() {
    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) {
        _exit(cannotStartGame);
    }
    close(ends[0]);
    close(ends[1]);
}

void mountPrivateTmpfs(std::initializer_list<const char*> paths) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        _exit(cannotSetUp);
    }
    for (const char* path : paths) {
        if (mount("none", path, "tmpfs", 0, nullptr) != 0) {
            _exit(cannotSetUp);
        }
    }
}

void playAsAnotherUser() {
    if (setgroups(0, nullptr) != 0 || setgid(anotherUser) != 0 || setuid(anotherUser) != 0) {
        _exit(cannotSetUp);
    }
}

int lockForReading(const std::string& path) {
    const int reader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock readLock = {};
    readLock.l_type = F_RDLCK;
    readLock.l_whence = SEEK_SET;
    if (reader >= 0 && fcntl(reader, F_SETLK, &readLock) != 0) {
        close(reader);
        return -1;
    }
    return reader;
}

}  // namespace rpstest
