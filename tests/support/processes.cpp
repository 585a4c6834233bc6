/*
 * Runs helper programs and finds processes by their working folder. In runQuietly the forked child
 * ends in execCommand, which either replaces the process or exits, so the child never returns into
 * the tests' code; the parent meanwhile polls for its end through waitUntil. The helper's exit
 * status is dropped.
 */
#include "processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "exit_statuses.h"
#include "hang_guard.h"

namespace rpstest {

void execCommand(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(cannotRunProgram);
}

void runQuietly(const std::vector<std::string>& command,
                const std::map<std::string, std::string>& environment) {
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("cannot start " + command[0]);
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        for (int slot = 0; slot < 3; ++slot) dup2(null, slot);
        for (const auto& setting : environment) {
            setenv(setting.first.c_str(), setting.second.c_str(), 1);
        }
        execCommand(command);
    }
    if (!waitUntil([pid] { return waitpid(pid, nullptr, WNOHANG) == pid; })) {
        kill(pid, SIGKILL);
        // Reaps the killed helper, which would otherwise stay a zombie.
        waitpid(pid, nullptr, 0);
    }
}

std::vector<pid_t> processesIn(const std::string& folder) {
    std::vector<pid_t> found;
    std::error_code error;
    // The cwd links in /proc hold resolved paths, so the folder is resolved too; one that cannot
    // be resolved yields an empty list.
    const std::string canonical = std::filesystem::canonical(folder, error).string();
    if (error) {
        return found;
    }
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // A process may end during the scan, or its link be unreadable; it is then skipped.
        std::error_code gone;
        const std::string cwd = std::filesystem::read_symlink(entry.path() / "cwd", gone).string();
        // The added slash keeps siblings out: for /tmp/a, /tmp/a/b matches but /tmp/ab does not.
        if (!gone && (cwd == canonical || cwd.rfind(canonical + "/", 0) == 0)) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

}  // namespace rpstest
