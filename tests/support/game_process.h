// Runs the built game as a separate process, the way a user or a script
// would, with its clock frozen so that the computer's draws are known.
#ifndef RPS_TESTS_GAME_PROCESS_H
#define RPS_TESTS_GAME_PROCESS_H

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "temp_dir.h"

// The second every test game sees as the current time (2026-01-01 00:00:00 UTC).
const std::time_t frozenSecond = 1767225600;

// The computer's 100 actions in a game started at `second`, drawn with the
// same C library generator the game uses.
std::string frozenComputerActions(std::time_t second = frozenSecond);

// How long a game may take before a test decides it hangs and kills it.
const int hangGuardSeconds = 30;

// Checks `condition` every millisecond until it holds; false when it still
// does not once hangGuardSeconds have passed.
bool waitUntil(const std::function<bool()>& condition);

struct GameResult {
    int exitStatus = -1;  // -1 when the game did not exit by itself
    int signal = 0;       // the signal that ended the game, if one did
    std::string out;
    std::string err;
    std::string outWhenStalled;  // what a stalled game had printed by then
};

// How a test game is started, beyond its folder and its input.
struct GameSetup {
    // The second the game's frozen clock shows.
    std::time_t frozenAt = frozenSecond;
    // Settings of the tests' failure library, preloaded when there are any:
    // FAIL_FILE_WRITE, FAIL_FILE_CLOSE, FAIL_FILE_TRUNCATE or FAIL_FILE_LOCK (see
    // support/fail_once.cpp).
    std::map<std::string, std::string> fileFailure;
    // Runs in the child just before the game starts, once its standard
    // streams are in place: to close one, replace one or ignore a signal.
    std::function<void()> inChild;
};

// For GameSetup::inChild: puts `path`, opened with `flags` (and created
// with mode 0644 when they say so), on descriptor `target`.
void openAs(int target, const char* path, int flags);

// What the game tells on standard error when `whatFailed` ("write
// standard output", "read standard input", "write RPS_transcript.txt")
// fails with `error`, in the C library's own words.
std::string toldFailure(const std::string& whatFailed, int error);

// Opens `path` for reading and takes a POSIX read lock on the whole file,
// as another program may: the descriptor, which holds the lock until it is
// closed, or -1 when either fails.
int lockForReading(const std::string& path);

// The exit status of a child that could not set up what its test needs,
// such as the mounts below without root: the test is then skipped.
const int cannotSetUp = 125;

// For GameSetup::inChild: a fresh, empty tmpfs on each of `paths`, in a
// mount namespace of the game's own that nothing outside sees. Exits with
// cannotSetUp when it cannot, as without root.
void mountPrivateTmpfs(std::initializer_list<const char*> paths);

// Shrinks the pipe written through `descriptor` to one page and fills all
// but `room` bytes of it, at most 4096. A pipe takes a write into its last
// page while the page has room for all of it, and blocks the writer once
// every page is taken, so a game writing there gets exactly `room` bytes
// through. The padding's length, or std::string::npos when the pipe cannot
// be sized.
std::size_t leaveRoomInPipe(int descriptor, std::size_t room);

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

    void send(const std::string& bytes);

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

    // The exit status, -1 when the game did not exit by itself in time or
    // was ended by a signal.
    int wait();
    // The signal that ended the game, once it has ended; 0 when none did.
    int endingSignal() const { return signal_; }
    // Standard error, once the game has ended (pipes only).
    std::string errorOutput() const;

private:
    bool exitedYet();
    // Takes what the game has printed within timeoutMs; false once it has
    // closed its output.
    bool collectOutput(int timeoutMs);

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

#endif
