// A Linux game, run by the runner's child itself; under an emulator the
// whole test runs where the kernel hands the game to QEMU (see
// cmake/linux/with-qemu). A dynamic game takes the tests' shims preloaded;
// a static game's test twin has them linked in, and CMake gives their paths
// empty.
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "posix_hooks.h"
#include "temp_dir.h"
#include "world.h"

namespace rpstest {

extern const char lineEnd[] = "\n";
extern const int errorOfFolderInTheWay = EISDIR;
extern const bool gameTakesPosixSignals = true;
extern const bool gameCanPlayAsAnotherUser = true;
extern const bool systemBeneathFailsGames = false;

std::string reasonBeneathTheGame(int error) { return std::strerror(error); }

const std::vector<GameSetup::Shell>& shells() {
    static const std::vector<GameSetup::Shell> shells = {GameSetup::Shell::testsOwn};
    return shells;
}

GameGenerator::GameGenerator(std::time_t second) : seed_(static_cast<unsigned>(second)) {
    std::srand(seed_);
}

int GameGenerator::draw() { return std::rand(); }

// For a game played as another user, or from a build whose path LD_PRELOAD
// cannot hold: a folder that any user may enter, with copies of the game
// and its shims, as the build's own folder may be in a home of mode 0700.
struct GameWorld::OwnSystem {
    TempDir reachable;

    // The copy of the file `path`, made on the first call.
    std::string copyOf(const std::string& path) const {
        const std::filesystem::path copy =
            std::filesystem::path(reachable.path()) / std::filesystem::path(path).filename();
        std::error_code ignored;
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::skip_existing,
                                   ignored);
        return copy.string();
    }
};

GameWorld::GameWorld(const GameSetup& setup) : setup_(setup) {
    if (setup.asAnotherUser || !preloadableWhereItIs(FROZEN_CLOCK_LIBRARY) ||
        !preloadableWhereItIs(FAIL_ONCE_LIBRARY)) {
        ownSystem_ = std::make_unique<OwnSystem>();
        chmod(ownSystem_->reachable.path().c_str(), 0755);
    }
}

GameWorld::~GameWorld() = default;

Launch GameWorld::launch() const {
    const auto reached = [this](const std::string& path) {
        return ownSystem_ ? ownSystem_->copyOf(path) : path;
    };
    const std::string game = reached(RPS_PATH);
    Launch launch = gameLaunch(setup_, {game});
    if (*FROZEN_CLOCK_LIBRARY != '\0') {
        launch.preloads.push_back(reached(FROZEN_CLOCK_LIBRARY));
    }
    if (*FAIL_ONCE_LIBRARY != '\0' && setup_.fileFailure.any()) {
        launch.preloads.push_back(reached(FAIL_ONCE_LIBRARY));
    }
    launch.redirections = {setup_.redirectInput, setup_.redirectOutput, setup_.redirectError};
    if (setup_.asAnotherUser) {
        launch.inChild = [inChild = setup_.inChild, game] {
            if (inChild) inChild();
            playAsAnotherUser(game);
        };
    }
    return launch;
}

void GameWorld::stop(pid_t pid, const std::string&) const { kill(pid, SIGKILL); }

std::vector<pid_t> GameWorld::gameProcesses(pid_t pid, const std::string&) const { return {pid}; }

bool GameWorld::failedBeneathTheGame(int, const std::string&, const std::string&, bool) const {
    return false;
}

}  // namespace rpstest
