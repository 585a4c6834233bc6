// A Linux game, run by the runner's child itself; under an emulator the
// whole test runs where the kernel hands the game to QEMU (see
// cmake/linux/with-qemu). A dynamic game takes the tests' shims preloaded;
// a static game's test twin has them linked in, and CMake gives their paths
// empty.
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

struct GameWorld::OwnSystem {};

GameWorld::GameWorld(const GameSetup& setup) : setup_(setup) {}

GameWorld::~GameWorld() = default;

Launch GameWorld::launch() const {
    Launch launch = gameLaunch(setup_, {RPS_PATH});
    if (*FROZEN_CLOCK_LIBRARY != '\0') {
        launch.preloads.push_back(FROZEN_CLOCK_LIBRARY);
    }
    if (*FAIL_ONCE_LIBRARY != '\0' && setup_.fileFailure.any()) {
        launch.preloads.push_back(FAIL_ONCE_LIBRARY);
    }
    launch.redirections = {setup_.redirectInput, setup_.redirectOutput, setup_.redirectError};
    return launch;
}

void GameWorld::stop(pid_t pid, const std::string&) const { kill(pid, SIGKILL); }

std::vector<pid_t> GameWorld::gameProcesses(pid_t pid, const std::string&) const { return {pid}; }

bool GameWorld::failedBeneathTheGame(int, const std::string&, const std::string&, bool) const {
    return false;
}

}  // namespace rpstest
