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
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "posix_hooks.h"

namespace rpstest {

// Under Wine, Wine's server does part of the file work of every game: it
// empties a file, cuts it back and locks it. So a game whose transcript is
// to fail runs in a Wine prefix of its own, whose server has the failure
// library and its settings too, and is stopped with the game. The prefix
// shares its C: drive with the tests' own prefix.
class WinePrefixOfItsOwn {
public:
    explicit WinePrefixOfItsOwn(const std::map<std::string, std::string>& fileFailure);
    ~WinePrefixOfItsOwn();
    WinePrefixOfItsOwn(const WinePrefixOfItsOwn&) = delete;
    WinePrefixOfItsOwn& operator=(const WinePrefixOfItsOwn&) = delete;

    const std::string& path() const { return folder_.path(); }

private:
    TempDir folder_;
};

namespace {

using Clock = std::chrono::steady_clock;

// Under Wine, a game started by the launcher is a process of its own, which
// Wine hands to init: it is found by its working folder, the game's.
std::vector<pid_t> processesIn(const std::string& folder) {
    std::vector<pid_t> found;
    std::error_code error;
    const std::string canonical = std::filesystem::canonical(folder, error).string();
    if (error) {
        return found;
    }
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code gone;
        const std::string cwd = std::filesystem::read_symlink(entry.path() / "cwd", gone).string();
        if (!gone && (cwd == canonical || cwd.rfind(canonical + "/", 0) == 0)) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

// The exit status and the signal of a wait status.
struct Ending {
    int exitStatus = -1;
    int signal = 0;
};

Ending endingOf(int status) {
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

// Kills the game, and under Wine every process in its folder, and waits
// for it.
void stopGame(pid_t pid, const std::string& folder) {
    kill(pid, SIGKILL);
    for (const pid_t process : gameOnWindows ? processesIn(folder) : std::vector<pid_t>()) {
        kill(process, SIGKILL);
    }
    waitpid(pid, nullptr, 0);
}

// A game that still runs once the hang guard has passed is stopped, and its
// test ends there: every later game of the test would wait as long.
[[noreturn]] void stopHungGame(pid_t pid, const std::string& folder) {
    stopGame(pid, folder);
    throw std::runtime_error("the game still ran after " + std::to_string(hangGuardSeconds) +
                             " s, and was stopped");
}

// In the child: runs the program that the command's first word names.
[[noreturn]] void execCommand(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

#ifdef RPS_WINE
// Runs a helper program with its standard streams on /dev/null, so that it
// holds none of the tests' pipes, and waits for it.
void runQuietly(const std::vector<std::string>& command,
                const std::map<std::string, std::string>& environment = {}) {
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
        waitpid(pid, nullptr, 0);
    }
}

// The Wine server of the tests' prefix, started before each game rather
// than by the game, so that it never runs under a game's file size limit
// nor holds a game's pipe open; it stays for 5 s after its last game. Where
// one runs already, this does nothing.
void startWineServer() { runQuietly({RPS_WINESERVER, "-p5"}); }

// Wine 10 tells on every program's standard error that it lacks a runtime
// folder of the user's where none is set, as under CI: each test process
// has one of its own.
const std::string& wineRuntimeFolder() {
    static const TempDir folder;
    return folder.path();
}

std::string testsWinePrefix() {
    const char* prefix = std::getenv("WINEPREFIX");
    const char* home = std::getenv("HOME");
    return prefix != nullptr ? prefix : std::string(home == nullptr ? "" : home) + "/.wine";
}
#endif

// The program to run and its arguments: the game, or under Wine, Wine and
// the game, with the launcher between them when a stream is redirected.
std::vector<std::string> gameCommand([[maybe_unused]] const GameSetup& setup) {
#ifdef RPS_WINE
    const bool redirected = !setup.redirectInput.empty() || !setup.redirectOutput.empty() ||
                            !setup.redirectError.empty();
    if (!redirected) {
        return {RPS_WINE, RPS_PATH};
    }
    const auto orOwn = [](const std::string& redirection) {
        return redirection.empty() ? "-" : redirection;
    };
    return {RPS_WINE,
            RPS_LAUNCHER,
            orOwn(setup.redirectInput),
            orOwn(setup.redirectOutput),
            orOwn(setup.redirectError),
            std::string("Z:") + RPS_PATH};
#else
    return {RPS_PATH};
#endif
}

// In the child: puts a stream on the file that a shell's redirection names.
void redirect(int slot, const std::string& redirection) {
    if (redirection.empty() || gameOnWindows) {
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

// In the child: enter the game's folder and run the game, its clock frozen.
// A game that loops printing is stopped at 64 MiB of file output rather
// than filling the disk until the hang guard kills it.
[[noreturn]] void execGame(const std::string& folder, const GameSetup& setup,
                           const WinePrefixOfItsOwn* winePrefix) {
    const rlimit fileSize = {64 << 20, 64 << 20};
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0 || chdir(folder.c_str()) != 0) {
        _exit(126);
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
    if (winePrefix != nullptr) {
        setenv("WINEPREFIX", winePrefix->path().c_str(), 1);
    }
    redirect(STDIN_FILENO, setup.redirectInput);
    redirect(STDOUT_FILENO, setup.redirectOutput);
    redirect(STDERR_FILENO, setup.redirectError);
    if (setup.inChild) {
        setup.inChild();
    }
    execCommand(gameCommand(setup));
}

// Starts the game in `folder` with `streams` as its standard input, output
// and error, or on a new terminal, whose controlling end goes to `terminal`.
pid_t startGame(const std::string& folder, const std::array<int, 3>& streams,
                const GameSetup& setup, const WinePrefixOfItsOwn* winePrefix,
                int* terminal = nullptr) {
#ifdef RPS_WINE
    if (winePrefix == nullptr) {
        startWineServer();
    }
    const std::string runtimeFolder = wineRuntimeFolder();
#endif
    const pid_t pid = terminal != nullptr ? forkpty(terminal, nullptr, nullptr, nullptr) : fork();
    if (pid < 0) {
        throw std::runtime_error("cannot start the game");
    }
    if (pid == 0) {
        for (int slot = 0; slot < 3 && terminal == nullptr; ++slot) {
            if (dup2(streams[slot], slot) < 0) _exit(126);
        }
#ifdef RPS_WINE
        setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
#endif
        execGame(folder, setup, winePrefix);
    }
    return pid;
}

std::unique_ptr<WinePrefixOfItsOwn> winePrefixFor(const GameSetup& setup) {
    if (!gameOnWindows || setup.fileFailure.empty()) {
        return nullptr;
    }
    return std::make_unique<WinePrefixOfItsOwn>(setup.fileFailure);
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

// Starts a game whose standard input is a file of `input` in `files`, its
// standard output `output`, which it closes here, and its standard error a
// file in `files`, named "err".
pid_t startReadingFile(const std::string& folder, const TempDir& files, const std::string& input,
                       int output, const GameSetup& setup, const WinePrefixOfItsOwn* winePrefix) {
    writeFile(files.file("input"), input);
    const int in = openOrThrow(files.file("input"), O_RDONLY);
    const int err = openOrThrow(files.file("err"), O_WRONLY | O_CREAT | O_TRUNC);
    const pid_t pid = startGame(folder, {in, output, err}, setup, winePrefix);
    close(in);
    close(err);
    close(output);
    return pid;
}

// Takes what the game printed within timeoutMs into `out`; false once the
// game has closed its output.
bool collect(int fromGame, std::string& out, int timeoutMs) {
    pollfd ready = {fromGame, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0) {
        return true;
    }
    char buffer[4096];
    const ssize_t n = read(fromGame, buffer, sizeof buffer);
    if (n <= 0) {
        return false;
    }
    out.append(buffer, static_cast<std::size_t>(n));
    return true;
}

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

// Reads what the game prints until it closes its output, then waits for it
// to end. Closes `fromGame`.
void collectUntilExit(pid_t pid, const std::string& folder, int fromGame, GameResult& result) {
    const bool closed = waitUntil([&] { return !collect(fromGame, result.out, 10); });
    close(fromGame);
    int status = 0;
    if (!closed || !waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        stopHungGame(pid, folder);
    }
    const Ending ending = endingOf(status);
    result.exitStatus = ending.exitStatus;
    result.signal = ending.signal;
}

// Which file an open descriptor is, as /proc names it: "pipe:[inode]" for
// a pipe, the same at both of its ends.
std::string fileOf(const std::string& process, const std::string& descriptor) {
    std::error_code gone;
    return std::filesystem::read_symlink("/proc/" + process + "/fd/" + descriptor, gone).string();
}

// True while the process waits in a system call on a descriptor of the
// pipe `console`, as /proc shows it: its input is a file and its transcript
// a regular file, so the only thing it can wait for there is room on the
// pipe of its standard output, which its standard error may share. The
// descriptor is the console's own slot for a Linux game, and one of Wine's
// under Wine. Under an emulator such as QEMU, the process also sleeps for
// reasons of the emulator's own, so its state alone does not tell.
bool waitsOnItsConsole(pid_t pid, const std::string& console) {
    const std::string process = std::to_string(pid);
    std::istringstream syscall(readFile("/proc/" + process + "/syscall"));
    std::string number;
    std::string descriptor;
    syscall >> number >> descriptor;
    if (number == "running" || descriptor.rfind("0x", 0) != 0) {
        return false;
    }
    const long slot = std::strtol(descriptor.c_str() + 2, nullptr, 16);
    return fileOf(process, std::to_string(slot)) == console;
}

// The state letter of a process, as /proc shows it: 'Z' once it has ended.
char processState(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd == std::string::npos || nameEnd + 2 >= stat.size() ? 0 : stat[nameEnd + 2];
}

// True once the game waits for room on its console, the pipe read through
// `fromGame`; false when it ends or hangs first. Under Wine the game may be
// a child of the launcher `pid`, in the game's folder.
bool waitForStall(pid_t pid, const std::string& folder, int fromGame) {
    const std::string console = fileOf("self", std::to_string(fromGame));
    bool ended = false;
    const bool stalled = waitUntil([&] {
        ended = processState(pid) == 'Z';
        if (ended || waitsOnItsConsole(pid, console)) return true;
        for (const pid_t process : gameOnWindows ? processesIn(folder) : std::vector<pid_t>()) {
            if (waitsOnItsConsole(process, console)) return true;
        }
        return false;
    });
    return stalled && !ended;
}

}  // namespace

WinePrefixOfItsOwn::WinePrefixOfItsOwn(
    [[maybe_unused]] const std::map<std::string, std::string>& fileFailure) {
#ifdef RPS_WINE
    namespace fs = std::filesystem;
    const fs::path base = testsWinePrefix();
    const fs::path own = path();
    for (const char* file : {".update-timestamp", "system.reg", "user.reg", "userdef.reg"}) {
        fs::copy_file(base / file, own / file);
    }
    fs::copy(base / "dosdevices", own / "dosdevices", fs::copy_options::copy_symlinks);
    fs::create_directory_symlink(base / "drive_c", own / "drive_c");
    std::map<std::string, std::string> environment = fileFailure;
    environment["WINEPREFIX"] = path();
    environment["LD_PRELOAD"] = FAIL_ONCE_LIBRARY;
    runQuietly({RPS_WINESERVER, "-p"}, environment);
#endif
}

WinePrefixOfItsOwn::~WinePrefixOfItsOwn() {
#ifdef RPS_WINE
    // Waits for the server to go, as it saves the prefix's registry on its
    // way out.
    runQuietly({RPS_WINESERVER, "-k"}, {{"WINEPREFIX", path()}});
    runQuietly({RPS_WINESERVER, "-w"}, {{"WINEPREFIX", path()}});
#endif
}

bool waitUntil(const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + std::chrono::seconds(hangGuardSeconds);
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

GameResult runGame(const std::string& folder, const std::string& input, const GameSetup& setup) {
    // The input and standard error live beside the game's folder, so that
    // the folder holds nothing but what the game writes.
    TempDir files;
    const std::unique_ptr<WinePrefixOfItsOwn> winePrefix = winePrefixFor(setup);
    int output[2];
    makePipe(output);
    const pid_t pid = startReadingFile(folder, files, input, output[1], setup, winePrefix.get());
    GameResult result;
    collectUntilExit(pid, folder, output[0], result);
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
    const std::unique_ptr<WinePrefixOfItsOwn> winePrefix = winePrefixFor(setup);
    int output[2];
    makePipe(output);
    const std::size_t padding = leaveRoomInPipe(output[1], room);
    if (padding == std::string::npos) {
        throw std::runtime_error("cannot size the pipe");
    }

    const pid_t pid = startReadingFile(folder, files, input, output[1], setup, winePrefix.get());
    GameResult result;
    if (waitForStall(pid, folder, output[0])) {
        whileStalled(pid);
        takeWhatThePipeHolds(output[0], result.out);
        result.outWhenStalled = result.out.substr(padding);
    }
    collectUntilExit(pid, folder, output[0], result);
    result.out.erase(0, padding);
    result.err = readFile(files.file("err"));
    return result;
}

GameSession::GameSession(const std::string& folder, Console console, const GameSetup& setup)
    : folder_(folder), winePrefix_(winePrefixFor(setup)) {
    if (console == Console::terminal) {
        int master = -1;
        pid_ = startGame(folder, {}, setup, winePrefix_.get(), &master);
        toGame_ = master;
        fromGame_ = master;
        return;
    }

    int inputPipe[2];
    int outputPipe[2];
    makePipe(inputPipe);
    makePipe(outputPipe);
    const int err = openOrThrow(files_.file("err"), O_WRONLY | O_CREAT | O_TRUNC);
    pid_ = startGame(folder, {inputPipe[0], outputPipe[1], err}, setup, winePrefix_.get());
    close(err);
    close(outputPipe[1]);
    toGame_ = inputPipe[1];
    gameInputPeek_ = inputPipe[0];
    fromGame_ = outputPipe[0];
}

GameSession::~GameSession() {
    if (!exitedYet()) {
        stopGame(pid_, folder_);
    }
    if (fromGame_ == toGame_) {
        toGame_ = -1;
    }
    closeIfOpen(toGame_);
    closeIfOpen(gameInputPeek_);
    closeIfOpen(fromGame_);
}

void GameSession::send(const std::string& bytes) {
    if (!writeAll(toGame_, bytes)) {
        throw std::runtime_error("cannot write to the game");
    }
}

bool GameSession::readUntil(const std::string& text) {
    bool found = false;
    waitUntil([&] {
        const std::size_t at = output_.find(text, searchFrom_);
        if (at != std::string::npos) {
            searchFrom_ = at + text.size();
            found = true;
        }
        return found || !collectOutput(10);
    });
    return found;
}

bool GameSession::collectOutput(int timeoutMs) { return collect(fromGame_, output_, timeoutMs); }

std::size_t GameSession::unreadInput() const {
    int unread = 0;
    ioctl(gameInputPeek_, FIONREAD, &unread);
    return static_cast<std::size_t>(unread);
}

bool GameSession::waitUntilInputTaken() {
    bool taken = false;
    waitUntil([&] {
        taken = unreadInput() == 0;
        if (!taken) collectOutput(5);
        return taken || exitedYet();
    });
    return taken;
}

bool GameSession::exitedYet() {
    int status = 0;
    if (!exited_ && waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        const Ending ending = endingOf(status);
        exitStatus_ = ending.exitStatus;
        signal_ = ending.signal;
    }
    return exited_;
}

int GameSession::wait() {
    // Keeps reading, so that a game with much left to print is not stuck on
    // a full pipe.
    if (!waitUntil([&] {
            collectOutput(5);
            return exitedYet();
        })) {
        exited_ = true;
        stopHungGame(pid_, folder_);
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

}  // namespace rpstest
