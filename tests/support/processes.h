// The processes that the tests start beside the game, and those they find.
#ifndef RPS_TESTS_PROCESSES_H
#define RPS_TESTS_PROCESSES_H

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace rpstest {

// In a child: runs the program that the command's first word names; exits
// with cannotRunProgram when it cannot.
[[noreturn]] void execCommand(const std::vector<std::string>& command);

// Runs a helper program with `environment` added, its standard streams on
// /dev/null so that it holds none of the tests' pipes, and waits for it; it
// is killed when it outlasts the hang guard.
void runQuietly(const std::vector<std::string>& command,
                const std::map<std::string, std::string>& environment = {});

// The processes whose working folder is `folder` or lies within it, as
// /proc shows them.
std::vector<pid_t> processesIn(const std::string& folder);

}  // namespace rpstest

#endif
