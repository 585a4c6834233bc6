#include "posix_hooks.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "game_process.h"

namespace rpstest {

void openAs(int target, const char* path, int flags) {
    const int opened = open(path, flags, 0644);
    if (opened < 0 || dup2(opened, target) < 0) {
        _exit(126);
    }
    close(opened);
}

void outputToAbandonedPipe() {
    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) {
        _exit(126);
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

bool writeAll(int descriptor, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = write(descriptor, bytes.data() + sent, bytes.size() - sent);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::size_t leaveRoomInPipe(int descriptor, std::size_t room) {
    fcntl(descriptor, F_SETPIPE_SZ, 4096);
    const int capacity = fcntl(descriptor, F_GETPIPE_SZ);
    if (capacity != 4096 || room > 4096) {
        return std::string::npos;
    }
    const std::string padding(static_cast<std::size_t>(capacity) - room, '#');
    return writeAll(descriptor, padding) ? padding.size() : std::string::npos;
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
