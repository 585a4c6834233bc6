#include "stall_detector.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "files.h"
#include "hang_guard.h"

namespace rpstest {

namespace {

// Which file an open descriptor is, as /proc names it: "pipe:[inode]" for
// a pipe, the same at both of its ends.
std::string fileOf(const std::string& process, const std::string& descriptor) {
    std::error_code gone;
    return std::filesystem::read_symlink("/proc/" + process + "/fd/" + descriptor, gone).string();
}

// True while a thread of the process waits in a system call on a
// descriptor of the pipe `console`, as /proc shows it. The descriptor is
// the console's own slot for a Linux game, and one of Wine's under Wine,
// whose writing thread need not be the process's first. Under an emulator
// such as QEMU, the process also sleeps for reasons of the emulator's own,
// so its state alone does not tell.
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

}  // namespace

bool waitForStall(pid_t pid, int fromGame,
                  const std::function<std::vector<pid_t>()>& gameProcesses) {
    const std::string console = fileOf("self", std::to_string(fromGame));
    bool ended = false;
    const bool stalled = waitUntil([&] {
        ended = processState(pid) == 'Z';
        if (ended) return true;
        for (const pid_t process : gameProcesses()) {
            if (waitsOnItsConsole(process, console)) return true;
        }
        return false;
    });
    return stalled && !ended;
}

}  // namespace rpstest
