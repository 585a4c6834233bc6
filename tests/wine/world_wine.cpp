// A Windows game, started through Wine from the runner's child. A game whose
// standard streams are redirected gets them from the launcher, as from a
// Windows shell: Wine cannot tell which file a handle from a Unix shell is.
// A game that the launcher starts is a process of its own, which Wine hands
// to init: it is found, and stopped, by its working folder, the game's.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "exit_statuses.h"
#include "game_model.h"
#include "hang_guard.h"
#include "processes.h"
#include "temp_dir.h"
#include "world.h"

namespace rpstest {

extern const char lineEnd[] = "\r\n";
extern const int errorOfFolderInTheWay = EACCES;
extern const bool gameTakesPosixSignals = false;
extern const bool gameCanPlayAsAnotherUser = false;
extern const bool systemBeneathFailsGames = true;

std::string reasonBeneathTheGame(int) { return anyReason; }

const std::vector<GameSetup::Shell>& shells() {
    static const std::vector<GameSetup::Shell> shells = {GameSetup::Shell::testsOwn,
                                                         GameSetup::Shell::wineCmd};
    return shells;
}

// The Microsoft C runtime's rand(), whose numbers Wine's draws too.
GameGenerator::GameGenerator(std::time_t second) : seed_(static_cast<unsigned>(second)) {}

int GameGenerator::draw() {
    seed_ = seed_ * 214013u + 2531011u;
    return static_cast<int>((seed_ >> 16) & 0x7fff);
}

namespace {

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

// Wine, the launcher and the game with the launcher's arguments: each
// redirection, or "-" for the launcher's own stream.
std::vector<std::string> throughTheLauncher(const GameSetup& setup) {
    const auto orOwn = [](const std::string& redirection) {
        return redirection.empty() ? "-" : redirection;
    };
    return {RPS_WINE_PATH,
            RPS_LAUNCHER_PATH,
            orOwn(setup.redirectInput),
            orOwn(setup.redirectOutput),
            orOwn(setup.redirectError),
            std::string("Z:") + RPS_PATH};
}

// Wine, its cmd and the game with the redirections as a shell's command
// line writes them, standard error's numbered; cmd finds the game by a
// Windows path.
std::vector<std::string> throughCmd(const GameSetup& setup) {
    std::string game = std::string("Z:") + RPS_PATH;
    std::replace(game.begin(), game.end(), '/', '\\');
    std::vector<std::string> command = {RPS_WINE_PATH, "cmd", "/c", game};
    if (!setup.redirectInput.empty()) command.push_back(setup.redirectInput);
    if (!setup.redirectOutput.empty()) command.push_back(setup.redirectOutput);
    if (!setup.redirectError.empty()) command.push_back("2" + setup.redirectError);
    return command;
}

// The command that runs the game: Wine and the game, with the Windows
// shell of the setup between them when a stream is redirected.
std::vector<std::string> gameCommand(const GameSetup& setup) {
    if (!setup.redirects()) {
        return {RPS_WINE_PATH, RPS_PATH};
    }
    return setup.shell == GameSetup::Shell::wineCmd ? throughCmd(setup) : throughTheLauncher(setup);
}

// Wine's server keeps its socket in a folder of its own, which it leaves
// behind: wine-XXXXXX/server-DEVICE-INODE in the temporary directory,
// named by the prefix's device and inode numbers. Removed with the
// prefix, once the server has gone.
void removeServerFolder(const std::string& prefix) {
    struct stat folder;
    if (stat(prefix.c_str(), &folder) != 0) {
        return;
    }
    std::ostringstream name;
    name << "server-" << std::hex << folder.st_dev << "-" << folder.st_ino;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), error)) {
        std::error_code gone;
        if (entry.path().filename().string().rfind("wine-", 0) == 0 &&
            std::filesystem::remove_all(entry.path() / name.str(), gone) > 0) {
            std::filesystem::remove(entry.path(), gone);
        }
    }
}

}  // namespace

// Under Wine, Wine's server does part of the file work of every game: it
// empties a file, cuts it back and locks it. So a game whose transcript is
// to fail runs in a Wine prefix of its own, whose server has the failure
// library and its settings too, and is stopped with the game. So does a
// game that asks for a fresh system. The prefix shares its C: drive with
// the tests' own prefix.
struct GameWorld::OwnSystem {
    explicit OwnSystem(const FileFailure& fileFailure)
        : serverEnvironment(settingsOf(fileFailure)) {
        namespace fs = std::filesystem;
        const fs::path base = testsWinePrefix();
        const fs::path own = prefix.path();
        for (const char* file : {".update-timestamp", "system.reg", "user.reg", "userdef.reg"}) {
            fs::copy_file(base / file, own / file);
        }
        fs::copy(base / "dosdevices", own / "dosdevices", fs::copy_options::copy_symlinks);
        fs::create_directory_symlink(base / "drive_c", own / "drive_c");
        serverEnvironment["WINEPREFIX"] = prefix.path();
        if (fileFailure.any()) {
            serverEnvironment["LD_PRELOAD"] = failureLibrary();
        }
    }
    ~OwnSystem() {
        // Waits for the server to go, as it saves the prefix's registry on
        // its way out.
        runQuietly({RPS_WINESERVER_PATH, "-k"}, {{"WINEPREFIX", prefix.path()}});
        runQuietly({RPS_WINESERVER_PATH, "-w"}, {{"WINEPREFIX", prefix.path()}});
        removeServerFolder(prefix.path());
    }
    OwnSystem(const OwnSystem&) = delete;
    OwnSystem& operator=(const OwnSystem&) = delete;

    // The failure library, or its copy in the prefix where LD_PRELOAD
    // cannot name it where it is.
    std::string failureLibrary() const {
        if (preloadableWhereItIs(FAIL_ONCE_LIBRARY)) {
            return FAIL_ONCE_LIBRARY;
        }
        const std::filesystem::path copy = std::filesystem::path(prefix.path()) / "libfail_once.so";
        std::error_code ignored;
        std::filesystem::copy_file(FAIL_ONCE_LIBRARY, copy,
                                   std::filesystem::copy_options::skip_existing, ignored);
        return copy.string();
    }

    TempDir prefix;
    std::map<std::string, std::string> serverEnvironment;
};

GameWorld::GameWorld(const GameSetup& setup)
    : setup_(setup),
      ownSystem_(setup.fileFailure.any() || setup.freshSystem
                     ? std::make_unique<OwnSystem>(setup.fileFailure)
                     : nullptr) {}

GameWorld::~GameWorld() = default;

// The game's Wine server is started before each game rather than by the
// game, so that it never runs under a game's file size limit nor holds a
// game's pipe open. The tests' prefix keeps its server for 5 s after its
// last game, a prefix of a game's own until the game is stopped, or for
// the hang guard after it where the test dies before it stops the server,
// which then goes with Wine's programs, such as rpcss.exe. Where one runs
// already, this does nothing. The runtime folder is made here, as the
// child cannot. The failure library goes into Wine itself, which writes the
// game's files; the game's twin has its clock linked in.
Launch GameWorld::launch() const {
    if (ownSystem_ == nullptr) {
        runQuietly({RPS_WINESERVER_PATH, "-p5"});
    } else {
        runQuietly({RPS_WINESERVER_PATH, "-p" + std::to_string(hangGuard.count())},
                   ownSystem_->serverEnvironment);
    }
    Launch launch = gameLaunch(setup_, gameCommand(setup_));
    launch.environment["XDG_RUNTIME_DIR"] = wineRuntimeFolder();
    if (ownSystem_ != nullptr) {
        launch.environment["WINEPREFIX"] = ownSystem_->prefix.path();
    }
    if (setup_.fileFailure.any()) {
        launch.preloads.push_back(ownSystem_->failureLibrary());
    }
    return launch;
}

// A killed process is gone only once it has died, and Wine may start
// another, the launcher's game, just as it is killed: the folder is emptied
// of processes until none is left there.
void GameWorld::stop(pid_t pid, const std::string& folder) const {
    ::kill(pid, SIGKILL);
    waitUntil([&] {
        const std::vector<pid_t> left = processesIn(folder);
        for (const pid_t process : left) {
            ::kill(process, SIGKILL);
        }
        return left.empty();
    });
}

std::vector<pid_t> GameWorld::gameProcesses(pid_t pid, const std::string& folder) const {
    std::vector<pid_t> processes = processesIn(folder);
    processes.push_back(pid);
    return processes;
}

// Now and then Wine fails to start a program: exit status 1, with nothing
// on either stream, which the game never does, as it tells every failure.
// Only where the game's standard output and error are the test's own can
// the runner see that nothing came. And now and then Wine's process fails
// on its way out, once the game has ended, in an assertion of glibc's
// dynamic loader, which a Windows game cannot print: such a game is
// started again where it found an empty folder, which the runner empties.
bool GameWorld::failedBeneathTheGame(int exitStatus, const std::string& out, const std::string& err,
                                     bool emptyFolder) const {
    const std::string loaderAtExit = "Inconsistency detected by ld.so: dl-fini.c: ";
    const bool neverRan = exitStatus == 1 && out.empty() && err.empty() &&
                          setup_.redirectOutput.empty() && setup_.redirectError.empty();
    const bool failedOnItsWayOut = exitStatus == cannotRunProgram && emptyFolder &&
                                   err.compare(0, loaderAtExit.size(), loaderAtExit) == 0 &&
                                   err.find('\n') + 1 >= err.size();
    if (neverRan) {
        std::cout << "Wine failed to start the game (exit status 1, no output): starting it again"
                  << std::endl;
    }
    if (failedOnItsWayOut) {
        std::cout << "Wine failed in the dynamic loader as the game exited ("
                  << err.substr(0, err.find('\n')) << "): starting the game again" << std::endl;
    }
    return neverRan || failedOnItsWayOut;
}

}  // namespace rpstest
