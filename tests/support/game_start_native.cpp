// A Linux game, run by the runner's child itself; under an emulator the
// whole test runs where the kernel hands the game to QEMU (see
// cmake/linux/with-qemu).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "files.h"
#include "game_start.h"
#include "processes.h"

namespace rpstest {

struct GameStart::Own {};

namespace {

// In the child: puts a stream on the file that a shell's redirection names.
void redirect(int slot, const std::string& redirection) {
    if (redirection.empty()) {
        return;
    }
    if (redirection.compare(0, 2, ">>") == 0) {
        openAs(slot, redirection.c_str() + 2, O_WRONLY | O_CREAT | O_APPEND);
    } else if (redirection[0] == '>') {
        openAs(slot, redirection.c_str() + 1, O_WRONLY | O_CREAT | O_TRUNC);
    } else {
        openAs(slot, redirection.c_str() + 1, O_RDONLY);
    }
}

}  // namespace

GameStart::GameStart(const GameSetup& setup) : setup_(setup) {}

GameStart::~GameStart() = default;

void GameStart::beforeFork() const {}

void GameStart::exec() const {
    redirect(STDIN_FILENO, setup_.redirectInput);
    redirect(STDOUT_FILENO, setup_.redirectOutput);
    redirect(STDERR_FILENO, setup_.redirectError);
    if (setup_.inChild) {
        setup_.inChild();
    }
    execCommand({RPS_PATH});
}

void GameStart::kill(pid_t pid, const std::string&) const { ::kill(pid, SIGKILL); }

std::vector<pid_t> GameStart::gameProcesses(pid_t pid, const std::string&) const { return {pid}; }

bool GameStart::startAgain(int, const std::string&, const std::string&, bool) const {
    return false;
}

const std::vector<GameSetup::WindowsShell>& windowsShells() {
    static const std::vector<GameSetup::WindowsShell> shells = {GameSetup::WindowsShell::launcher};
    return shells;
}

}  // namespace rpstest
