/*
 * Steps that alter the calling process itself, its standard output or its mounts, and exit on
 * failure.
 */
#include "posix_hooks.h"

#include <sched.h>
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
    // A new namespace can still share mount propagation with the old one; making "/" private
    // recursively keeps the tmpfs mounts inside.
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

}  // namespace rpstest
