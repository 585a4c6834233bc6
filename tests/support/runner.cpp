// The runner's shared part, alike in every world: the start of a game's
// process on pipes, files or a terminal, the reading of its output, the
// hang guard, the loop that starts a game again where the system beneath it
// failed it, and GameSession. How a game is launched, found and stopped is
// its world's (world.h); when it stalls, the stall detector's.
#include "runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "exit_statuses.h"
#include "game_model.h"
#include "launch.h"
#include "stall_detector.h"

namespace rpstest {

namespace {

// How often a game is started at most, when the system beneath it fails it
// (see GameWorld::failedBeneathTheGame).
const int startsOfAGame = 3;

// The exit status and the signal of a wait status.
struct Ending {
    int exitStatus = -1;
    int signal = 0;
};

Ending endingOf(int status) {
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

// Kills the game with whatever it started, and waits for it.
void stopGame(pid_t pid, const std::string& folder, const GameWorld& world) {
    world.stop(pid, folder);
    waitpid(pid, nullptr, 0);
}

// A game that still runs once its hang guard has passed is stopped, and its
// test ends there: every later game of the test would wait as long.
[[noreturn]] void stopHungGame(pid_t pid, const std::string& folder, const GameWorld& world,
                               std::chrono::seconds guard = hangGuard) {
    stopGame(pid, folder, world);
    throw std::runtime_error("the game still ran after " + std::to_string(guard.count()) +
                             " s, and was stopped");
}

// Starts the game in `folder` with `streams` as its standard input, output
// and error, or on a new terminal, whose controlling end goes to `terminal`.
pid_t startGame(const std::string& folder, const std::array<int, 3>& streams,
                const GameWorld& world, int* terminal = nullptr) {
    const Launch launch = world.launch();
    const pid_t pid = terminal != nullptr ? forkpty(terminal, nullptr, nullptr, nullptr) : fork();
    if (pid < 0) {
        throw std::runtime_error("cannot start the game");
    }
    if (pid == 0) {
        for (int slot = 0; slot < 3 && terminal == nullptr; ++slot) {
            if (dup2(streams[slot], slot) < 0) _exit(cannotStartGame);
        }
        startInChild(launch, folder);
    }
    return pid;
}

void makePipe(int ends[2]) {
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot create a pipe");
    }
}

int openOrThrow(const std::string& path, int flags) {
    const int descriptor = open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        throw std::runtime_error("cannot open " + path);
    }
    return descriptor;
}

void closeIfOpen(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Starts a game whose standard input is the file "input" in `files`, its
// standard output `output`, which it closes here, and its standard error
// the file "err" in `files`.
pid_t startOnFiles(const std::string& folder, const TempDir& files, int output,
                   const GameWorld& world) {
    const int in = openOrThrow(files.file("input"), O_RDONLY);
    const int err = openOrThrow(files.file("err"), O_WRONLY | O_CREAT | O_TRUNC);
    const pid_t pid = startGame(folder, {in, output, err}, world);
    close(in);
    close(err);
    close(output);
    return pid;
}

// Appends to `out` what the game prints on `fromGame` within timeoutMs;
// false once the game has closed its output. One read takes all that a
// pipe of the default size holds: a game prints tens of KiB, and each read
// is followed by a wait of its caller's, which under load lasts far longer
// than its millisecond.
bool readOutput(int fromGame, std::string& out, int timeoutMs) {
    pollfd ready = {fromGame, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0) {
        return true;
    }
    char buffer[64 << 10];
    const ssize_t n = read(fromGame, buffer, sizeof buffer);
    if (n <= 0) {
        return false;
    }
    out.append(buffer, static_cast<std::size_t>(n));
    return true;
}

// Appends to `out` what the game's output holds now and nothing more, as
// a stalled game goes on writing once there is room.
void readOutputHeldNow(int fromGame, std::string& out) {
    int held = 0;
    ioctl(fromGame, FIONREAD, &held);
    for (std::string taken; taken.size() < static_cast<std::size_t>(held);) {
        char buffer[4096];
        const ssize_t n = read(fromGame, buffer, std::min(sizeof buffer, held - taken.size()));
        if (n <= 0) {
            break;
        }
        taken.append(buffer, static_cast<std::size_t>(n));
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// Appends to `out` what the game's output holds, up to its end, without
// waiting for more: what a game printed just before it exited.
void readOutputLeft(int fromGame, std::string& out) {
    for (pollfd ready = {fromGame, POLLIN, 0}; poll(&ready, 1, 0) > 0;) {
        if (!readOutput(fromGame, out, 0)) {
            break;
        }
    }
}

// Reads what the game prints until it closes its output, then waits for it
// to end. Closes `fromGame`.
void finishGame(pid_t pid, const std::string& folder, int fromGame, const GameWorld& world,
                GameResult& result) {
    const bool closed = waitUntil([&] { return !readOutput(fromGame, result.out, 10); });
    close(fromGame);
    int status = 0;
    if (!closed || !waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        stopHungGame(pid, folder, world);
    }
    const Ending ending = endingOf(status);
    result.exitStatus = ending.exitStatus;
    result.signal = ending.signal;
}

// Whether a game that ended with `result` is started again after its
// `starts` so far, in `folder`, which was empty as it started when
// `emptyFolder` says so: then it is emptied again, ready for that start.
bool readyForAnotherStart(const GameResult& result, int starts, const GameWorld& world,
                          const std::string& folder, bool emptyFolder) {
    if (starts >= startsOfAGame ||
        !world.failedBeneathTheGame(result.exitStatus, result.out, result.err, emptyFolder)) {
        return false;
    }
    if (emptyFolder) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::filesystem::remove_all(entry.path());
        }
    }
    return true;
}

bool isEmpty(const std::string& folder) { return std::filesystem::is_empty(folder); }

// Plays the game of `setup` in `folder`, its input the file "input" of a
// folder beside it and its standard error the file "err" there, with
// `playOnce`, which starts it and plays it to its end; starts it again
// where the system beneath it failed it (see GameWorld::failedBeneathTheGame),
// unless `playOnce` says that the test has seen the game play.
using PlayOnce =
    std::function<GameResult(const TempDir& files, const GameWorld& world, bool& testSawIt)>;
GameResult playStartingAgain(const std::string& folder, const std::string& input,
                             const GameSetup& setup, const PlayOnce& playOnce) {
    // The input and standard error live beside the game's folder, so that
    // the folder holds nothing but what the game writes.
    TempDir files;
    writeWholeFile(files.file("input"), input);
    const GameWorld world(setup);
    const bool emptyFolder = isEmpty(folder);
    for (int starts = 1;; ++starts) {
        bool testSawIt = false;
        GameResult result = playOnce(files, world, testSawIt);
        result.err = readFile(files.file("err"));
        if (testSawIt || !readyForAnotherStart(result, starts, world, folder, emptyFolder)) {
            return result;
        }
    }
}

}  // namespace

GameResult runGame(const std::string& folder, const std::string& input, const GameSetup& setup) {
    const auto playOnce = [&](const TempDir& files, const GameWorld& world, bool&) {
        int output[2];
        makePipe(output);
        const pid_t pid = startOnFiles(folder, files, output[1], world);
        GameResult result;
        finishGame(pid, folder, output[0], world, result);
        return result;
    };
    return playStartingAgain(folder, input, setup, playOnce);
}

PlayedGame playInFreshFolder(const std::string& input) {
    TempDir folder;
    PlayedGame played{runGame(folder.path(), input), ""};
    played.transcript = readFile(folder.file(transcriptName));
    return played;
}

GameResult runStalledGame(const std::string& folder, const std::string& input, std::size_t room,
                          const std::function<void(pid_t game)>& whileStalled,
                          const GameSetup& setup) {
    // A game that stalled has played before the test's eyes, and cannot be
    // started again.
    const auto playOnce = [&](const TempDir& files, const GameWorld& world, bool& testSawIt) {
        int output[2];
        makePipe(output);
        const std::size_t padding = leaveRoomInPipe(output[1], room);
        if (padding == std::string::npos) {
            throw std::runtime_error("cannot size the pipe");
        }

        const pid_t pid = startOnFiles(folder, files, output[1], world);
        GameResult result;
        testSawIt = waitForStall(pid, output[0], [&] { return world.gameProcesses(pid, folder); });
        if (testSawIt) {
            whileStalled(pid);
            readOutputHeldNow(output[0], result.out);
            result.outWhenStalled = result.out.substr(padding);
        }
        finishGame(pid, folder, output[0], world, result);
        result.out.erase(0, padding);
        return result;
    };
    return playStartingAgain(folder, input, setup, playOnce);
}

GameSession::GameSession(const std::string& folder, Console console, const GameSetup& setup)
    : folder_(folder), world_(setup) {
    if (console == Console::terminal) {
        int master = -1;
        pid_ = startGame(folder, {}, world_, &master);
        starts_ = 1;
        toGame_ = master;
        fromGame_ = master;
        return;
    }
    int inputPipe[2];
    makePipe(inputPipe);
    toGame_ = inputPipe[1];
    gameInputPeek_ = inputPipe[0];
    // So that a game that takes no input cannot hold a test's send forever.
    fcntl(toGame_, F_SETFL, fcntl(toGame_, F_GETFL) | O_NONBLOCK);
    startOnPipes();
}

// Starts the game on the input pipe, whose unread bytes it takes, a fresh
// output pipe and a fresh file of standard error.
void GameSession::startOnPipes() {
    int outputPipe[2];
    makePipe(outputPipe);
    const int err = openOrThrow(files_.file("err"), O_WRONLY | O_CREAT | O_TRUNC);
    pid_ = startGame(folder_, {gameInputPeek_, outputPipe[1], err}, world_);
    ++starts_;
    close(err);
    close(outputPipe[1]);
    closeIfOpen(fromGame_);
    fromGame_ = outputPipe[0];
}

GameSession::~GameSession() {
    if (!exitedYet()) {
        stopGame(pid_, folder_, world_);
    }
    if (fromGame_ == toGame_) {
        toGame_ = -1;
    }
    closeIfOpen(toGame_);
    closeIfOpen(gameInputPeek_);
    closeIfOpen(fromGame_);
}

void GameSession::send(const std::string& bytes) {
    if (gameInputPeek_ < 0) {
        if (!writeAll(toGame_, bytes)) {
            throw std::runtime_error("cannot write to the game");
        }
        return;
    }
    std::size_t sent = 0;
    const bool allSent = waitUntil(
        [&] {
            const ssize_t n = write(toGame_, bytes.data() + sent, bytes.size() - sent);
            if (n < 0 && errno != EAGAIN) {
                throw std::runtime_error("cannot write to the game");
            }
            sent += n > 0 ? static_cast<std::size_t>(n) : 0;
            if (sent < bytes.size()) readOutput(fromGame_, output_, 0);
            return sent == bytes.size();
        },
        guard_);
    if (!allSent) {
        exited_ = true;
        stopHungGame(pid_, folder_, world_, guard_);
    }
}

bool GameSession::readUntil(const std::string& text) {
    bool found = false;
    waitUntil(
        [&] {
            const std::size_t at = output_.find(text, searchFrom_);
            if (at != std::string::npos) {
                searchFrom_ = at + text.size();
                found = true;
            }
            // Its output closed, the game has ended, unless it never ran
            // and is started again.
            return found || (!readOutput(fromGame_, output_, 10) && exitedYet());
        },
        guard_);
    return found;
}

std::size_t GameSession::unreadInput() const {
    int unread = 0;
    ioctl(gameInputPeek_, FIONREAD, &unread);
    return static_cast<std::size_t>(unread);
}

bool GameSession::waitUntilInputTaken() {
    bool taken = false;
    waitUntil(
        [&] {
            taken = unreadInput() == 0;
            if (!taken) readOutput(fromGame_, output_, 5);
            return taken || exitedYet();
        },
        guard_);
    return taken;
}

// A game on pipes that never ran is started again, on the input it has not
// read.
bool GameSession::exitedYet() {
    int status = 0;
    if (!exited_ && waitpid(pid_, &status, WNOHANG) == pid_) {
        const Ending ending = endingOf(status);
        GameResult ended;
        ended.exitStatus = ending.exitStatus;
        readOutputLeft(fromGame_, ended.out);
        ended.err = errorOutput();
        // Its output taken, such a game cannot start again afresh.
        if (gameInputPeek_ >= 0 && output_.empty() &&
            readyForAnotherStart(ended, starts_, world_, folder_, false)) {
            startOnPipes();
            return false;
        }
        output_ += ended.out;
        exited_ = true;
        exitStatus_ = ending.exitStatus;
        signal_ = ending.signal;
    }
    return exited_;
}

int GameSession::wait() {
    // Keeps reading, so that a game with much left to print is not stuck on
    // a full pipe.
    const bool ended = waitUntil(
        [&] {
            readOutput(fromGame_, output_, 5);
            return exitedYet();
        },
        guard_);
    if (!ended) {
        exited_ = true;
        stopHungGame(pid_, folder_, world_, guard_);
    }
    // What the game printed just before it exited may still be in the pipe.
    readOutputLeft(fromGame_, output_);
    return exitStatus_;
}

std::string GameSession::errorOutput() const { return readFile(files_.file("err")); }

}  // namespace rpstest
