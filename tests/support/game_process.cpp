#include "game_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace rpstest {

namespace {

// How often a game is started at most, when the system beneath it fails it
// (see GameStart::startAgain).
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
void stopGame(pid_t pid, const std::string& folder, const GameStart& start) {
    start.kill(pid, folder);
    waitpid(pid, nullptr, 0);
}

// A game that still runs once its hang guard has passed is stopped, and its
// test ends there: every later game of the test would wait as long.
[[noreturn]] void stopHungGame(pid_t pid, const std::string& folder, const GameStart& start,
                               std::chrono::seconds guard = hangGuard) {
    stopGame(pid, folder, start);
    throw std::runtime_error("the game still ran after " + std::to_string(guard.count()) +
                             " s, and was stopped");
}

// In the child: enter the game's folder and run the game, its clock frozen.
// A game that loops printing is stopped at 64 MiB of file output rather
// than filling the disk until the hang guard kills it.
[[noreturn]] void execGame(const std::string& folder, const GameStart& start) {
    const GameSetup& setup = start.setup();
    const rlimit fileSize = {64 << 20, 64 << 20};
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0 || chdir(folder.c_str()) != 0) {
        _exit(cannotStartGame);
    }
    setenv("TZ", "UTC", 1);
    setenv("FROZEN_CLOCK_SECOND", std::to_string(setup.frozenAt).c_str(), 1);
    for (const auto& setting : setup.fileFailure) {
        setenv(setting.first.c_str(), setting.second.c_str(), 1);
    }
    // A static game's test twin has the shims linked in instead, and a
    // Windows game's twin its clock; under Wine the failure library goes
    // into Wine itself, which writes the game's files.
    std::string preload;
#ifdef FROZEN_CLOCK_LIBRARY
    preload = FROZEN_CLOCK_LIBRARY;
#endif
#ifdef FAIL_ONCE_LIBRARY
    if (!setup.fileFailure.empty()) {
        preload += (preload.empty() ? "" : ":") + std::string(FAIL_ONCE_LIBRARY);
    }
#endif
    if (!preload.empty()) {
        setenv("LD_PRELOAD", preload.c_str(), 1);
    }
    start.exec();
}

// Starts the game in `folder` with `streams` as its standard input, output
// and error, or on a new terminal, whose controlling end goes to `terminal`.
pid_t startGame(const std::string& folder, const std::array<int, 3>& streams,
                const GameStart& start, int* terminal = nullptr) {
    start.beforeFork();
    const pid_t pid = terminal != nullptr ? forkpty(terminal, nullptr, nullptr, nullptr) : fork();
    if (pid < 0) {
        throw std::runtime_error("cannot start the game");
    }
    if (pid == 0) {
        for (int slot = 0; slot < 3 && terminal == nullptr; ++slot) {
            if (dup2(streams[slot], slot) < 0) _exit(cannotStartGame);
        }
        execGame(folder, start);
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
                   const GameStart& start) {
    const int in = openOrThrow(files.file("input"), O_RDONLY);
    const int err = openOrThrow(files.file("err"), O_WRONLY | O_CREAT | O_TRUNC);
    const pid_t pid = startGame(folder, {in, output, err}, start);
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
void finishGame(pid_t pid, const std::string& folder, int fromGame, const GameStart& start,
                GameResult& result) {
    const bool closed = waitUntil([&] { return !readOutput(fromGame, result.out, 10); });
    close(fromGame);
    int status = 0;
    if (!closed || !waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        stopHungGame(pid, folder, start);
    }
    const Ending ending = endingOf(status);
    result.exitStatus = ending.exitStatus;
    result.signal = ending.signal;
}

// Whether a game is started again after its `starts` so far, in `folder`,
// which was empty as it started when `emptyFolder` says so: then it is
// emptied again.
bool startAgain(const GameResult& result, int starts, const GameStart& start,
                const std::string& folder, bool emptyFolder) {
    if (starts >= startsOfAGame ||
        !start.startAgain(result.exitStatus, result.out, result.err, emptyFolder)) {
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

// Which file an open descriptor is, as /proc names it: "pipe:[inode]" for
// a pipe, the same at both of its ends.
std::string fileOf(const std::string& process, const std::string& descriptor) {
    std::error_code gone;
    return std::filesystem::read_symlink("/proc/" + process + "/fd/" + descriptor, gone).string();
}

// True while a thread of the process waits in a system call on a
// descriptor of the pipe `console`, as /proc shows it: its input is a file
// and its transcript a regular file, so the only thing it can wait for
// there is room on the pipe of its standard output, which its standard
// error may share. The descriptor is the console's own slot for a Linux
// game, and one of Wine's under Wine, whose writing thread need not be the
// process's first. Under an emulator such as QEMU, the process also sleeps
// for reasons of the emulator's own, so its state alone does not tell.
bool waitsOnItsConsole(pid_t pid, const std::string& console) {
    const std::string process = std::to_string(pid);
    std::error_code gone;
    for (const auto& thread :
         std::filesystem::directory_iterator("/proc/" + process + "/task", gone)) {
        std::istringstream syscall(readFile(thread.path().string() + "/syscall"));
        std::string number;
        std::string descriptor;
        syscall >> number >> descriptor;
        if (number == "running" || descriptor.rfind("0x", 0) != 0) {
            continue;
        }
        const long slot = std::strtol(descriptor.c_str() + 2, nullptr, 16);
        if (fileOf(process, std::to_string(slot)) == console) {
            return true;
        }
    }
    return false;
}

// The state letter of a process, as /proc shows it: 'Z' once it has ended.
char processState(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd == std::string::npos || nameEnd + 2 >= stat.size() ? 0 : stat[nameEnd + 2];
}

// True once the game waits for room on its console, the pipe read through
// `fromGame`; false when it ends or hangs first.
bool waitForStall(pid_t pid, const std::string& folder, int fromGame, const GameStart& start) {
    const std::string console = fileOf("self", std::to_string(fromGame));
    bool ended = false;
    const bool stalled = waitUntil([&] {
        ended = processState(pid) == 'Z';
        if (ended) return true;
        for (const pid_t process : start.gameProcesses(pid, folder)) {
            if (waitsOnItsConsole(process, console)) return true;
        }
        return false;
    });
    return stalled && !ended;
}

// Plays the game of `setup` in `folder`, its input the file "input" of a
// folder beside it and its standard error the file "err" there, with
// `playOnce`, which starts it and plays it to its end; starts it again
// where the system beneath it failed it (see GameStart::startAgain), unless
// `playOnce` says that the test has seen the game play.
using PlayOnce =
    std::function<GameResult(const TempDir& files, const GameStart& start, bool& testSawIt)>;
GameResult playStartingAgain(const std::string& folder, const std::string& input,
                             const GameSetup& setup, const PlayOnce& playOnce) {
    // The input and standard error live beside the game's folder, so that
    // the folder holds nothing but what the game writes.
    TempDir files;
    writeFile(files.file("input"), input);
    const GameStart start(setup);
    const bool emptyFolder = isEmpty(folder);
    for (int starts = 1;; ++starts) {
        bool testSawIt = false;
        GameResult result = playOnce(files, start, testSawIt);
        result.err = readFile(files.file("err"));
        if (testSawIt || !startAgain(result, starts, start, folder, emptyFolder)) {
            return result;
        }
    }
}

}  // namespace

GameResult runGame(const std::string& folder, const std::string& input, const GameSetup& setup) {
    const auto playOnce = [&](const TempDir& files, const GameStart& start, bool&) {
        int output[2];
        makePipe(output);
        const pid_t pid = startOnFiles(folder, files, output[1], start);
        GameResult result;
        finishGame(pid, folder, output[0], start, result);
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
    const auto playOnce = [&](const TempDir& files, const GameStart& start, bool& testSawIt) {
        int output[2];
        makePipe(output);
        const std::size_t padding = leaveRoomInPipe(output[1], room);
        if (padding == std::string::npos) {
            throw std::runtime_error("cannot size the pipe");
        }

        const pid_t pid = startOnFiles(folder, files, output[1], start);
        GameResult result;
        testSawIt = waitForStall(pid, folder, output[0], start);
        if (testSawIt) {
            whileStalled(pid);
            readOutputHeldNow(output[0], result.out);
            result.outWhenStalled = result.out.substr(padding);
        }
        finishGame(pid, folder, output[0], start, result);
        result.out.erase(0, padding);
        return result;
    };
    return playStartingAgain(folder, input, setup, playOnce);
}

GameSession::GameSession(const std::string& folder, Console console, const GameSetup& setup)
    : folder_(folder), start_(setup) {
    if (console == Console::terminal) {
        int master = -1;
        pid_ = startGame(folder, {}, start_, &master);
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
    pid_ = startGame(folder_, {gameInputPeek_, outputPipe[1], err}, start_);
    ++starts_;
    close(err);
    close(outputPipe[1]);
    closeIfOpen(fromGame_);
    fromGame_ = outputPipe[0];
}

GameSession::~GameSession() {
    if (!exitedYet()) {
        stopGame(pid_, folder_, start_);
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
        stopHungGame(pid_, folder_, start_, guard_);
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
            return found || !readOutput(fromGame_, output_, 10);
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
            startAgain(ended, starts_, start_, folder_, false)) {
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
        stopHungGame(pid_, folder_, start_, guard_);
    }
    // What the game printed just before it exited may still be in the pipe.
    readOutputLeft(fromGame_, output_);
    return exitStatus_;
}

std::string GameSession::errorOutput() const { return readFile(files_.file("err")); }

}  // namespace rpstest
