// How the tested game is started and stopped: the part of running it that
// differs between a Linux game, run natively or through the build's
// emulator (game_start_native.cpp), and a Windows game, run through Wine
// (game_start_wine.cpp). CMake builds the side of the tested game; the
// runner (game_process.h) does the rest.
#ifndef RPS_TESTS_GAME_START_H
#define RPS_TESTS_GAME_START_H

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tested_game.h"

namespace rpstest {

// How a test game is started, beyond its folder and its input.
struct GameSetup {
    // The second the game's frozen clock shows.
    std::time_t frozenAt = frozenSecond;
    // Settings of the tests' failure library, preloaded when there are any:
    // FAIL_FILE_WRITE, FAIL_FILE_CLOSE, FAIL_FILE_TRUNCATE or FAIL_FILE_LOCK (see
    // support/fail_once.cpp).
    std::map<std::string, std::string> fileFailure;
    // Standard streams on files, named from the game's folder, as a shell's
    // redirections put them: "<name" for input, ">name" or ">>name" for
    // output and error; empty leaves the test's own.
    std::string redirectInput;
    std::string redirectOutput;
    std::string redirectError;
    // Under Wine, which Windows shell puts those streams on files: the
    // tests' launcher, which shares each file for reading and writing, or
    // Wine's own cmd, `cmd /c "game <in >out 2>err"`, which lets no other
    // program write a file that it has opened for a redirection.
    enum class WindowsShell { launcher, cmd };
    WindowsShell windowsShell = WindowsShell::launcher;
    // Runs in the child just before the game starts, once its standard
    // streams are in place (see posix_hooks.h); under Wine, just before Wine
    // starts.
    std::function<void()> inChild;
    // Plays where nothing of the system beneath the game runs yet: under
    // Wine, in a Wine prefix of its own, whose server the game's start
    // starts.
    bool freshSystem = false;

    bool redirects() const {
        return !redirectInput.empty() || !redirectOutput.empty() || !redirectError.empty();
    }
};

// The ways of putting a game's streams on files that a test of
// redirections plays each of: under Wine, the launcher and cmd; a Linux
// game has one, its own child, listed as the launcher.
const std::vector<GameSetup::WindowsShell>& windowsShells();

// How a test's trace names the shell: "through Wine's cmd", or nothing.
inline std::string throughShell(GameSetup::WindowsShell shell) {
    return shell == GameSetup::WindowsShell::cmd ? "through Wine's cmd" : "";
}

// The starts and stops of one game of `setup`, which may be started again.
class GameStart {
public:
    explicit GameStart(const GameSetup& setup);
    ~GameStart();
    GameStart(const GameStart&) = delete;
    GameStart& operator=(const GameStart&) = delete;

    const GameSetup& setup() const { return setup_; }

    // In the runner, just before the game's process is forked.
    void beforeFork() const;
    // In the game's process, its standard streams, folder, clock and
    // failure settings in place: puts the setup's redirections in place,
    // runs its inChild and runs the game. Exits with 127 when it cannot.
    [[noreturn]] void exec() const;
    // Kills the game whose process is `pid`, and whatever it started in
    // `folder`; the caller waits for `pid`.
    void kill(pid_t pid, const std::string& folder) const;
    // The processes that may be the game writing its console.
    std::vector<pid_t> gameProcesses(pid_t pid, const std::string& folder) const;
    // Whether a game that ended with `exitStatus`, having printed `out` and
    // `err` on the test's standard output and error, met a fault of the
    // system beneath it that a second start may not meet; then says so on
    // the test's output. A game whose folder was empty as it started may
    // be started again once the runner has emptied it.
    bool startAgain(int exitStatus, const std::string& out, const std::string& err,
                    bool emptyFolder) const;

private:
    GameSetup setup_;
    struct Own;  // what a side keeps for the game
    std::unique_ptr<Own> own_;
};

}  // namespace rpstest

#endif
