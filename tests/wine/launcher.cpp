// Starts a Windows program with its standard handles on files, as a
// Windows shell does for `<`, `>`, `>>` and `2>`: each file opened with
// CreateFile, shared for reading and writing, and handed to the program
// with STARTF_USESTDHANDLES. Under Wine this gives the program standard
// handles that Windows can identify, which a game started straight from a
// Unix shell lacks.
//
//   windows_launcher IN OUT ERR PROGRAM
//
// IN is "<file" or "-"; OUT and ERR are ">file", ">>file" or "-". "-" passes
// on the launcher's own handle. Exits with the program's exit code, or
// with cannotStartGame when it cannot start it, as the tests' own child does
// when it cannot set up a game's start.
#include <windows.h>

#include <cstdio>
#include <string>

#include "exit_statuses.h"

using rpstest::cannotStartGame;

namespace {

// The handle a redirection stands for, inheritable by the program;
// INVALID_HANDLE_VALUE when the file cannot be opened.
HANDLE openRedirection(const std::string& redirection, DWORD ownStandardHandle) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
    if (redirection == "-") {
        HANDLE copy = INVALID_HANDLE_VALUE;
        DuplicateHandle(GetCurrentProcess(), GetStdHandle(ownStandardHandle), GetCurrentProcess(),
                        &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);
        return copy;
    }
    if (redirection.compare(0, 2, ">>") == 0) {
        return CreateFileA(redirection.c_str() + 2, FILE_APPEND_DATA, sharing, &inheritable,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (redirection.compare(0, 1, ">") == 0) {
        return CreateFileA(redirection.c_str() + 1, GENERIC_WRITE, sharing, &inheritable,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (redirection.compare(0, 1, "<") == 0) {
        return CreateFileA(redirection.c_str() + 1, GENERIC_READ, sharing, &inheritable,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: windows_launcher IN OUT ERR PROGRAM\n");
        return cannotStartGame;
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = openRedirection(argv[1], STD_INPUT_HANDLE);
    startup.hStdOutput = openRedirection(argv[2], STD_OUTPUT_HANDLE);
    startup.hStdError = openRedirection(argv[3], STD_ERROR_HANDLE);
    const HANDLE handles[] = {startup.hStdInput, startup.hStdOutput, startup.hStdError};
    for (int stream = 0; stream < 3; ++stream) {
        if (handles[stream] == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "windows_launcher: cannot open %s\n", argv[stream + 1]);
            return cannotStartGame;
        }
    }
    std::string commandLine = std::string("\"") + argv[4] + "\"";
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "windows_launcher: cannot start %s\n", argv[4]);
        return cannotStartGame;
    }
    // The files stay open in the program alone, as after a shell's
    // redirection.
    for (const HANDLE handle : handles) {
        CloseHandle(handle);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = cannotStartGame;
    GetExitCodeProcess(process.hProcess, &exitCode);
    return static_cast<int>(exitCode);
}
