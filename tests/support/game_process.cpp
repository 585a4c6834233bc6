#include "game_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "game_rules.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point hangDeadline() { return Clock::now() + std::chrono::seconds(hangGuardSeconds); }

// In the child: enter the game's folder and run the game, its clock frozen.
// A game that loops printing is stopped at 64 MiB of file output rather
// than filling the disk until the hang guard kills it.
[[noreturn]] void execGame(const std::string& folder, const GameSetup& setup) {
    const rlimit fileSize = {64 << 20, 64 << 20};
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0 || chdir(folder.c_str()) != 0) {
        _exit(126);
    }
    setenv("TZ", "UTC", 1);
    setenv("FROZEN_CLOCK_SECOND", std::to_string(setup.frozenAt).c_str(), 1);
    for (const auto& setting : setup.fileFailure) {
        setenv(setting.first.c_str(), setting.second.c_str(), 1);
    }
#ifdef FROZEN_CLOCK_LIBRARY
    // A static game's test twin has the shims linked in instead.
    std::string preload = FROZEN_CLOCK_LIBRARY;
    if (!setup.fileFailure.empty()) {
        preload += std::string(":") + FAIL_ONCE_LIBRARY;
    }
    setenv("LD_PRELOAD", preload.c_str(), 1);
#endif
    if (setup.inChild) {
        setup.inChild();
    }
    execl(RPS_PATH, RPS_PATH, static_cast<char*>(nullptr));
    _exit(127);
}

void makePipe(int ends[2]) {
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot create a pipe");
    }
}

void closeIfOpen(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

void writeAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n <= 0) {
            throw std::runtime_error("cannot write to the game");
        }
        sent += static_cast<std::size_t>(n);
    }
}

int decodeStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Appends what the pipe holds now to `out`: only that, as the game goes on
// writing once there is room.
void takeWhatThePipeHolds(int fd, std::string& out) {
    int held = 0;
    ioctl(fd, FIONREAD, &held);
    std::string bytes(static_cast<std::size_t>(held), '\0');
    std::size_t taken = 0;
    while (taken < bytes.size()) {
        const ssize_t n = read(fd, &bytes[taken], bytes.size() - taken);
        if (n <= 0) {
            break;
        }
        taken += static_cast<std::size_t>(n);
    }
    out.append(bytes, 0, taken);
}

// Waits for the process to end, killing it once the deadline has passed.
// The wait status, or -1 when it had to be killed.
int waitOrKill(pid_t pid) {
    const auto deadline = hangDeadline();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

// Starts a game that reads the file `input`, writes its standard output to
// `output` and its standard error to the file `error`.
pid_t startGame(const std::string& folder, const std::string& input, int output,
                const std::string& error, const GameSetup& setup) {
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("cannot start the game");
    }
    if (pid == 0) {
        const int in = open(input.c_str(), O_RDONLY | O_CLOEXEC);
        const int err = open(error.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(output, 1) < 0 || dup2(err, 2) < 0) {
            _exit(126);
        }
        execGame(folder, setup);
    }
    return pid;
}

// Reads what the game prints until it closes its output, then waits for it
// to end. Closes `fromGame`.
void collectUntilExit(pid_t pid, int fromGame, GameResult& result) {
    const auto deadline = hangDeadline();
    char buffer[4096];
    for (;;) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd ready = {fromGame, POLLIN, 0};
        if (poll(&ready, 1, 10) <= 0) {
            continue;
        }
        const ssize_t n = read(fromGame, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        result.out.append(buffer, static_cast<std::size_t>(n));
    }
    close(fromGame);
    const int status = waitOrKill(pid);
    result.exitStatus = status == -1 ? -1 : decodeStatus(status);
    result.signal = status != -1 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// True while the process waits in a system call on descriptor 1 or 2, as
// /proc shows it: its input is a file and its transcript a regular file, so
// the only thing it can wait for there is room on the pipe of its standard
// output, which its standard error may share. Under an emulator such as
// QEMU, the process also sleeps for reasons of the emulator's own, so its
// state alone does not tell.
bool waitsOnItsConsole(pid_t pid) {
    std::istringstream syscall(readFile("/proc/" + std::to_string(pid) + "/syscall"));
    std::string number;
    std::string descriptor;
    syscall >> number >> descriptor;
    return number != "running" && (descriptor == "0x1" || descriptor == "0x2");
}

// The state letter of a process, as /proc shows it: 'Z' once it has ended.
char processState(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd == std::string::npos || nameEnd + 2 >= stat.size() ? 0 : stat[nameEnd + 2];
}

// True once the game waits for room on standard output; false when it ends
// or hangs first.
bool waitForStall(pid_t pid) {
    const auto deadline = hangDeadline();
    while (!waitsOnItsConsole(pid)) {
        if (processState(pid) == 'Z' || Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

bool waitUntil(const std::function<bool()>& condition) {
    const auto deadline = hangDeadline();
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string frozenComputerActions(std::time_t second) {
    std::srand(static_cast<unsigned>(second));
    std::string actions;
    for (int match = 0; match < 100; ++match) {
        actions += actionForDraw(std::rand() % 1000);
    }
    return actions;
}

void openAs(int target, const char* path, int flags) {
    const int opened = open(path, flags, 0644);
    if (opened < 0 || dup2(opened, target) < 0) {
        _exit(126);
    }
    close(opened);
}

std::string toldFailure(const std::string& whatFailed, int error) {
    return "rps: cannot " + whatFailed + ": " + std::strerror(error) + "\n";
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

std::size_t leaveRoomInPipe(int descriptor, std::size_t room) {
    fcntl(descriptor, F_SETPIPE_SZ, 4096);
    const int capacity = fcntl(descriptor, F_GETPIPE_SZ);
    if (capacity != 4096 || room > 4096) {
        return std::string::npos;
    }
    const std::string padding(static_cast<std::size_t>(capacity) - room, '#');
    writeAll(descriptor, padding);
    return padding.size();
}

GameResult runGame(const std::string& folder, const std::string& input, const GameSetup& setup) {
    // The input and standard error live beside the game's folder, so that
    // the folder holds nothing but what the game writes.
    TempDir files;
    writeFile(files.file("input"), input);
    int output[2];
    makePipe(output);
    const pid_t pid = startGame(folder, files.file("input"), output[1], files.file("err"), setup);
    close(output[1]);
    GameResult result;
    collectUntilExit(pid, output[0], result);
    result.err = readFile(files.file("err"));
    return result;
}

PlayedGame playInFreshFolder(const std::string& input) {
    TempDir folder;
    PlayedGame played{runGame(folder.path(), input), ""};
    played.transcript = readFile(folder.file("RPS_transcript.txt"));
    return played;
}

GameResult runStalledGame(const std::string& folder, const std::string& input, std::size_t room,
                          const std::function<void(pid_t game)>& whileStalled,
                          const GameSetup& setup) {
    TempDir files;
    writeFile(files.file("input"), input);
    int output[2];
    makePipe(output);
    const std::size_t padding = leaveRoomInPipe(output[1], room);
    if (padding == std::string::npos) {
        throw std::runtime_error("cannot size the pipe");
    }

    const pid_t pid = startGame(folder, files.file("input"), output[1], files.file("err"), setup);
    close(output[1]);
    GameResult result;
    if (waitForStall(pid)) {
        whileStalled(pid);
        takeWhatThePipeHolds(output[0], result.out);
        result.outWhenStalled = result.out.substr(padding);
    }
    collectUntilExit(pid, output[0], result);
    result.out.erase(0, padding);
    result.err = readFile(files.file("err"));
    return result;
}

GameSession::GameSession(const std::string& folder, Console console, const GameSetup& setup) {
    if (console == Console::terminal) {
        int master = -1;
        pid_ = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid_ < 0) {
            throw std::runtime_error("cannot open a pseudo-terminal");
        }
        if (pid_ == 0) {
            execGame(folder, setup);
        }
        toGame_ = master;
        fromGame_ = master;
        return;
    }

    int inputPipe[2];
    int outputPipe[2];
    makePipe(inputPipe);
    makePipe(outputPipe);
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("cannot start the game");
    }
    if (pid_ == 0) {
        const int err = open(files_.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || dup2(inputPipe[0], 0) < 0 || dup2(outputPipe[1], 1) < 0 ||
            dup2(err, 2) < 0) {
            _exit(126);
        }
        execGame(folder, setup);
    }
    toGame_ = inputPipe[1];
    gameInputPeek_ = inputPipe[0];
    fromGame_ = outputPipe[0];
    close(outputPipe[1]);
}

GameSession::~GameSession() {
    if (!exitedYet()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (fromGame_ == toGame_) {
        toGame_ = -1;
    }
    closeIfOpen(toGame_);
    closeIfOpen(gameInputPeek_);
    closeIfOpen(fromGame_);
}

void GameSession::send(const std::string& bytes) { writeAll(toGame_, bytes); }

bool GameSession::readUntil(const std::string& text) {
    const auto deadline = hangDeadline();
    for (;;) {
        const std::size_t found = output_.find(text, searchFrom_);
        if (found != std::string::npos) {
            searchFrom_ = found + text.size();
            return true;
        }
        if (Clock::now() > deadline || !collectOutput(10)) {
            return false;
        }
    }
}

bool GameSession::collectOutput(int timeoutMs) {
    pollfd ready = {fromGame_, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0) {
        return true;
    }
    char buffer[4096];
    const ssize_t n = read(fromGame_, buffer, sizeof buffer);
    if (n <= 0) {
        return false;
    }
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

std::size_t GameSession::unreadInput() const {
    int unread = 0;
    ioctl(gameInputPeek_, FIONREAD, &unread);
    return static_cast<std::size_t>(unread);
}

bool GameSession::waitUntilInputTaken() {
    const auto deadline = hangDeadline();
    while (unreadInput() > 0) {
        if (exitedYet() || Clock::now() > deadline) {
            return false;
        }
        collectOutput(5);
    }
    return true;
}

bool GameSession::exitedYet() {
    if (!exited_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            exitStatus_ = decodeStatus(status);
            signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
    }
    return exited_;
}

int GameSession::wait() {
    // Keeps reading, so that a game with much left to print is not stuck on
    // a full pipe.
    const auto deadline = hangDeadline();
    while (!exitedYet()) {
        if (Clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            exited_ = true;
            exitStatus_ = -1;
            break;
        }
        if (!collectOutput(5)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // What the game printed just before it exited may still be in the pipe.
    for (pollfd ready = {fromGame_, POLLIN, 0}; poll(&ready, 1, 0) > 0;) {
        if (!collectOutput(0)) {
            break;
        }
    }
    return exitStatus_;
}

std::string GameSession::errorOutput() const { return readFile(files_.file("err")); }
