#include "posix_hooks.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files.h"

namespace rpstest {

namespace {

// In the child: tells on standard error what of its mounts failed, and why,
// and exits with cannotMount.
[[noreturn]] void cannotMountBecause(const std::string& whatFailed) {
    writeAll(STDERR_FILENO, whatFailed + ": " + std::strerror(errno));
    _exit(cannotMount);
}

// Writes `line` to the file `name` of the process's own folder in /proc in
// one write, as the kernel takes an id map whole; false when it cannot.
bool writeOwnProcFile(const std::string& name, const std::string& line) {
    const int file = open(("/proc/self/" + name).c_str(), O_WRONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    const bool written = write(file, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    const int error = errno;
    close(file);
    errno = error;
    return written;
}

// In the child: enters a mount namespace of its own. Root enters it at
// once, and so does the root of a user namespace, as the tests are where
// ARM programs run through QEMU, whose registration a new user namespace
// would not see. Any other user enters it inside a new user namespace that
// maps that user's own user and group alone, and no root: the game that the
// child then starts runs as that user again, and keeps none of the
// namespace's capabilities, which a program loses at its start unless it
// is the namespace's root.
void enterMountNamespace() {
    if (unshare(CLONE_NEWNS) == 0) {
        return;
    }
    const std::string user = std::to_string(geteuid());
    const std::string group = std::to_string(getegid());
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        cannotMountBecause("this system refuses a user namespace with a mount namespace inside");
    }
    if (!writeOwnProcFile("uid_map", user + " " + user + " 1\n")) {
        cannotMountBecause("cannot map user " + user + " into a user namespace");
    }
    // The kernel lets a user map its own group only once the namespace can
    // no longer drop groups, which may be what keeps that user out of a
    // file.
    if (!writeOwnProcFile("setgroups", "deny") ||
        !writeOwnProcFile("gid_map", group + " " + group + " 1\n")) {
        cannotMountBecause("cannot map group " + group + " into a user namespace");
    }
}

}  // namespace

void outputToAbandonedPipe() {
    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) {
        _exit(cannotStartGame);
    }
    close(ends[0]);
    close(ends[1]);
}

void mountPrivateTmpfs(std::initializer_list<const char*> paths) {
    enterMountNamespace();
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        cannotMountBecause("cannot make the mounts of a mount namespace private");
    }
    for (const char* path : paths) {
        if (mount("none", path, "tmpfs", 0, nullptr) != 0) {
            cannotMountBecause(std::string("cannot mount a tmpfs on ") + path);
        }
    }
}

testing::AssertionResult mountsRefusedHere(const std::string& told) {
    // Whether a process of the tests' user may make a mount namespace as a
    // game's child makes it, and mount there. A process under QEMU, which
    // runs threads of its own, may make a mount namespace but no user
    // namespace, so the probe takes the child's own way.
    const pid_t probe = fork();
    if (probe == 0) {
        // Its reason is the game's child's, which the caller tells.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
        }
        enterMountNamespace();
        _exit(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 0 : 1);
    }
    int status = 0;
    if (probe < 0 || waitpid(probe, &status, 0) != probe) {
        return testing::AssertionFailure() << "cannot start a process to ask the system";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return testing::AssertionFailure()
               << "this system lets the tests' user make mounts of its own, "
                  "yet the game's child told: "
               << told;
    }
    return testing::AssertionSuccess();
}

void playAsAnotherUser(const std::string& game) {
    if (setgroups(0, nullptr) != 0 || setgid(anotherUser) != 0 || setuid(anotherUser) != 0) {
        _exit(cannotSetUp);
    }
    // A temporary folder that this user cannot enter, as one in a home of
    // mode 0700, keeps the game's copy from them.
    if (access(game.c_str(), X_OK) != 0) {
        _exit(cannotSetUp);
    }
}

}  // namespace rpstest
