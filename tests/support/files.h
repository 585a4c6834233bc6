// Whole files and descriptors, as the runner and the tests read and write
// them.
#ifndef RPS_TESTS_FILES_H
#define RPS_TESTS_FILES_H

#include <cstddef>
#include <map>
#include <string>

#include "exit_statuses.h"

namespace rpstest {

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::string& path);
// Makes the file at `path` hold `content` alone.
void writeWholeFile(const std::string& path, const std::string& content);

// Every file in a folder, by name, with its content.
using Files = std::map<std::string, std::string>;
Files filesIn(const std::string& folder);

// What `descriptor` yields until its end, or, for a non-blocking one, until
// it holds nothing more; closes it. Empty for -1.
std::string readAndClose(int descriptor);

// Writes all of `bytes` to `descriptor`; false when a write fails.
bool writeAll(int descriptor, const std::string& bytes);

// Opens `path` for reading and takes a POSIX read lock on the whole file,
// as another program may: the descriptor, which holds the lock until it is
// closed, or -1 when either fails. Any file that the test process closes
// and that is `path` ends the lock too, readFile's included.
int lockForReading(const std::string& path);

// Keeps the file at `path` from being written by anyone, root too, while it
// lives, by Linux's immutable attribute: Wine lets root write a file of
// mode 0444, as the C library's open does. held() is false where the file
// system or the user cannot set the attribute.
class UnwritableFile {
public:
    explicit UnwritableFile(const std::string& path);
    ~UnwritableFile();
    UnwritableFile(const UnwritableFile&) = delete;
    UnwritableFile& operator=(const UnwritableFile&) = delete;
    bool held() const { return held_; }

private:
    int descriptor_;
    bool held_ = false;
};

// In a child: puts `path`, opened with `flags` (and created with mode 0644
// when they say so), on descriptor `target`; exits with cannotStartGame
// when it cannot.
void openAs(int target, const char* path, int flags);

// Shrinks the pipe written through `descriptor` to one page and fills all
// but `room` bytes of it, at most 4096. A pipe takes a write into its last
// page while the page has room for all of it, and blocks the writer once
// every page is taken, so a game writing there gets exactly `room` bytes
// through. The padding's length, or std::string::npos when the pipe cannot
// be sized.
std::size_t leaveRoomInPipe(int descriptor, std::size_t room);

}  // namespace rpstest

#endif
