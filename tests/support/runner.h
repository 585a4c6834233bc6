// Runs the built game as a separate process, the way a user or a script
// would, with its clock frozen so that the computer's draws are known: the
// folder, the pipes, the terminal, the hang guard and the stall detector.
// How the game is started and stopped, natively or through Wine, is its
// world's (world.h).
#ifndef RPS_TESTS_RUNNER_H
#define RPS_TESTS_RUNNER_H

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "files.h"
#include "hang_guard.h"
#include "temp_dir.h"
#include "world.h"

namespace rpstest {

struct GameResult {
    int exitStatus = -1;  // -1 when a signal ended the game
    int signal = 0;       // the signal that ended the game, if one did
    std::string out;
    std::string err;
    std::string outWhenStalled;  // what a stalled game had printed by then
};

// Plays a whole game in `folder` with `input` as all of its standard input.
// Standard output is a pipe, standard error a file.
GameResult runGame(const std::string& folder, const std::string& input,
                   const GameSetup& setup = {});

// A game played in a folder of its own, and the transcript it left there.
struct PlayedGame {
    GameResult result;
    std::string transcript;
};
PlayedGame playInFreshFolder(const std::string& input);

// Plays a game whose standard output is a pipe with room for only `room`
// bytes. Once the game has filled it and waits to write a line that does not
// fit, calls whileStalled with its process id; then reads the rest and lets
// the game finish. `room` is at most one page, 4096 bytes.
GameResult runStalledGame(const std::string& folder, const std::string& input, std::size_t room,
                          const std::function<void(pid_t game)>& whileStalled,
                          const GameSetup& setup = {});

// A game that a test talks to while it runs, over pipes or a terminal.
class GameSession {
public:
    enum class Console { pipes, terminal };

    explicit GameSession(const std::string& folder, Console console = Console::pipes,
                         const GameSetup& setup = {});
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Sends `bytes` to the game's input; throws once the game has taken
    // none of them for as long as the hang guard.
    void send(const std::string& bytes);

    // From now on the game is expected to hang: each wait for it lasts
    // expectedHangGuard, not the whole hang guard.
    void expectHang() { guard_ = expectedHangGuard; }

    // Reads the game's output until `text` appears after what earlier calls
    // found; false when the game ends or hangs first.
    bool readUntil(const std::string& text);
    // Everything the game has printed so far (with a terminal, standard error
    // and the echo of the typing are part of it).
    const std::string& output() const { return output_; }

    // True once the game has read every byte sent to it; false when it exits
    // with input still unread, or hangs (pipes only).
    bool waitUntilInputTaken();
    // Bytes sent that the game has not read (pipes only).
    std::size_t unreadInput() const;

    // The exit status, -1 when a signal ended the game.
    int wait();
    // The signal that ended the game, once it has ended; 0 when none did.
    int endingSignal() const { return signal_; }
    // Standard error, once the game has ended (pipes only).
    std::string errorOutput() const;

private:
    void startOnPipes();
    bool exitedYet();

    std::string folder_;
    GameWorld world_;
    std::chrono::seconds guard_ = hangGuard;
    int starts_ = 0;
    pid_t pid_ = -1;
    bool exited_ = false;
    int exitStatus_ = -1;
    int signal_ = 0;
    int toGame_ = -1;         // write end of the game's standard input
    int gameInputPeek_ = -1;  // a read end kept to count unread input
    int fromGame_ = -1;       // the game's standard output
    TempDir files_;           // where standard error goes
    std::string output_;
    std::size_t searchFrom_ = 0;
};

}  // namespace rpstest

#endif
