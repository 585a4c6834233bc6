// What tests of POSIX mechanisms, which Windows lacks, do to a game: in its
// child, through GameSetup::inChild, or beside it.
#ifndef RPS_TESTS_POSIX_HOOKS_H
#define RPS_TESTS_POSIX_HOOKS_H

#include <cstddef>
#include <initializer_list>
#include <string>

namespace rpstest {

// For GameSetup::inChild: puts `path`, opened with `flags` (and created
// with mode 0644 when they say so), on descriptor `target`.
void openAs(int target, const char* path, int flags);

// For GameSetup::inChild: makes standard output a pipe that nobody reads
// any more.
void outputToAbandonedPipe();

// For GameSetup::inChild: a fresh, empty tmpfs on each of `paths`, in a
// mount namespace of the game's own that nothing outside sees. Exits with
// cannotSetUp when it cannot, as without root.
void mountPrivateTmpfs(std::initializer_list<const char*> paths);

// Writes all of `bytes` to `descriptor`; false when a write fails.
bool writeAll(int descriptor, const std::string& bytes);

// Shrinks the pipe written through `descriptor` to one page and fills all
// but `room` bytes of it, at most 4096. A pipe takes a write into its last
// page while the page has room for all of it, and blocks the writer once
// every page is taken, so a game writing there gets exactly `room` bytes
// through. The padding's length, or std::string::npos when the pipe cannot
// be sized.
std::size_t leaveRoomInPipe(int descriptor, std::size_t room);

// Opens `path` for reading and takes a POSIX read lock on the whole file,
// as another program may: the descriptor, which holds the lock until it is
// closed, or -1 when either fails.
int lockForReading(const std::string& path);

}  // namespace rpstest

#endif
