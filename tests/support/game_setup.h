// How a test game is started, beyond its folder and its input: the same
// settings in every world the game is tested in (see world.h).
#ifndef RPS_TESTS_GAME_SETUP_H
#define RPS_TESTS_GAME_SETUP_H

#include <ctime>
#include <functional>
#include <string>

namespace rpstest {

// The second every test game sees as the current time (2026-01-01 00:00:00 UTC).
const std::time_t frozenSecond = 1767225600;

// A call on the game's transcript that the tests' failure library makes
// fail, as a real file system can (see support/fail_once.cpp).
struct FileFailure {
    enum class Call {
        none,
        write,     // the write numbered `nthWrite` fails with ENOSPC, once
        close,     // closing the transcript reports EIO
        truncate,  // the first emptying of the transcript fails with EIO
        lock,      // every lock of a file fails with ENOLCK
    };
    Call call = Call::none;
    int nthWrite = 0;  // counted from 1, for Call::write

    bool any() const { return call != Call::none; }
};

struct GameSetup {
    // The second the game's frozen clock shows.
    std::time_t frozenAt = frozenSecond;
    // The transcript's call that fails, if any; the failure library is
    // preloaded only then.
    FileFailure fileFailure;
    // Standard streams on files, named from the game's folder, as a shell's
    // redirections put them: "<name" for input, ">name" or ">>name" for
    // output and error; empty leaves the test's own.
    std::string redirectInput;
    std::string redirectOutput;
    std::string redirectError;
    // Which shell puts those streams on files. The tests' own start does in
    // every world: the runner's child for a Linux game, and under Wine the
    // tests' launcher, which shares each file for reading and writing.
    // Under Wine there is also Wine's own cmd, `cmd /c "game <in >out
    // 2>err"`, which lets no other program write a file that it has opened
    // for a redirection.
    enum class Shell { testsOwn, wineCmd };
    Shell shell = Shell::testsOwn;
    // Runs in the child just before the game starts, once its standard
    // streams and its environment are in place (see linux/posix_hooks.h);
    // under Wine, just before Wine starts.
    std::function<void()> inChild;
    // Plays as a user that is not the tests' (see linux/posix_hooks.h),
    // from a copy of the game in a folder of its own that this user can
    // reach, wherever the build is. Taken only where gameCanPlayAsAnotherUser.
    bool asAnotherUser = false;
    // Plays where nothing of the system beneath the game runs yet: under
    // Wine, in a Wine prefix of its own, whose server the game's start
    // starts.
    bool freshSystem = false;

    bool redirects() const {
        return !redirectInput.empty() || !redirectOutput.empty() || !redirectError.empty();
    }
};

// How a test's trace names the shell: "through Wine's cmd", or nothing.
inline std::string throughShell(GameSetup::Shell shell) {
    return shell == GameSetup::Shell::wineCmd ? "through Wine's cmd" : "";
}

}  // namespace rpstest

#endif
