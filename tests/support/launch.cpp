/*
 * Turns a test's setup into a Launch, and in the forked child applies that Launch to the process
 * that becomes the game. gameLaunch fills the command, environment and child step, leaving
 * preloads and redirections empty. startInChild then works through the fields in a fixed order and
 * ends in execCommand, so it does not return.
 */
#include "launch.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include "exit_statuses.h"
#include "files.h"
#include "processes.h"

namespace rpstest {

namespace {

// Puts the standard stream `slot` on the file that a shell's redirection
// names.
void redirect(int slot, const std::string& redirection) {
    if (redirection.empty()) {
        return;
    }
    // Tested before the single '>', which ">>log" also starts with: that branch would truncate,
    // and open a file named ">log".
    if (redirection.compare(0, 2, ">>") == 0) {
        openAs(slot, redirection.c_str() + 2, O_WRONLY | O_CREAT | O_APPEND);
    } else if (redirection[0] == '>') {
        openAs(slot, redirection.c_str() + 1, O_WRONLY | O_CREAT | O_TRUNC);
    } else {
        openAs(slot, redirection.c_str() + 1, O_RDONLY);
    }
}

}  // namespace

Launch gameLaunch(const GameSetup& setup, const std::vector<std::string>& command) {
    Launch launch;
    launch.command = command;
    launch.environment = settingsOf(setup.fileFailure);
    launch.environment["TZ"] = "UTC";
    launch.environment["FROZEN_CLOCK_SECOND"] = std::to_string(setup.frozenAt);
    launch.inChild = setup.inChild;
    return launch;
}

bool preloadableWhereItIs(const std::string& path) {
    return path.find_first_of(" :") == std::string::npos;
}

std::map<std::string, std::string> settingsOf(const FileFailure& failure) {
    switch (failure.call) {
        case FileFailure::Call::none:
            return {};
        case FileFailure::Call::write:
            return {{"FAIL_FILE_WRITE", std::to_string(failure.nthWrite)}};
        case FileFailure::Call::close:
            return {{"FAIL_FILE_CLOSE", "1"}};
        case FileFailure::Call::truncate:
            return {{"FAIL_FILE_TRUNCATE", "1"}};
        case FileFailure::Call::lock:
            return {{"FAIL_FILE_LOCK", "1"}};
    }
    return {};
}

void startInChild(const Launch& launch, const std::string& folder) {
    const rlimit fileSize = {fileSizeLimit, fileSizeLimit};
    // The folder is entered before the redirections are opened, so that their relative names
    // resolve inside it.
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0 || chdir(folder.c_str()) != 0) {
        _exit(cannotStartGame);
    }
    for (const auto& setting : launch.environment) {
        setenv(setting.first.c_str(), setting.second.c_str(), 1);
    }
    std::string preload;
    for (const std::string& library : launch.preloads) {
        preload += (preload.empty() ? "" : ":") + library;
    }
    // Two libraries a.so and b.so give "a.so:b.so", replacing any inherited list; with none, the
    // inherited value stays.
    if (!preload.empty()) {
        setenv("LD_PRELOAD", preload.c_str(), 1);
    }
    for (int slot = 0; slot < 3; ++slot) {
        redirect(slot, launch.redirections[slot]);
    }
    // Runs after the redirections, so a hook that replaces standard output, as
    // outputToAbandonedPipe does, has the last word.
    if (launch.inChild) {
        launch.inChild();
    }
    execCommand(launch.command);
}

}  // namespace rpstest
