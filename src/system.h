// What the game needs of the operating system beyond standard C++: the
// start of the process and the transcript's file, by descriptor. POSIX
// systems build system_posix.cpp, Windows builds system_win32.cpp; the rest
// of the game never sees the difference.
#ifndef RPS_SYSTEM_H
#define RPS_SYSTEM_H

#include <cstddef>
#include <cstdint>

// Called first. Notes which files descriptors 0, 1 and 2 are, for
// claimFile(), and keeps a closed one taken, so that no file the game opens
// lands there while reading or writing it still fails; a name of a closed
// one, as /dev/stdout, is still that stream. Where the limit on open files
// leaves no room for that, openFileForWriting() fails with its reason. Makes a
// file size limit fail the write instead of killing the game.
void prepareProcess();

// The end of a line in a text file: "\r\n" on Windows, "\n" elsewhere.
extern const char fileLineEnd[];

// Opens `name` for writing, creating it but not yet emptying it, shared with
// other programs. -1 with errno set when it cannot; but a file that it
// cannot open and that is one of the game's standard streams gives a new
// descriptor of that stream, for claimFile() to name. On POSIX, in a folder
// that others may write and only owners may clean, as /tmp, it takes no
// name of a second link, and no link or file that is neither the player's
// nor that folder owner's, along the whole way: EACCES.
int openFileForWriting(const char* name);

// Whose file the open `descriptor` is, as far as the game can tell.
enum class FileClaim { thisGame, standardInput, standardOutput, standardError, anotherGame };

// Checks, in this order, whether the file is the game's standard input,
// output or error, and says so when it is; then, whichever it is, takes the
// hold that keeps a second game off it, and tells anotherGame when a second
// game has it already and the file is none of the three. `held` tells
// whether the game now holds the file. The hold is an advisory lock that
// only these games honour, so other programs still read and write the file.
// It lasts until closeFile(descriptor) or the end of the game: on Windows it
// belongs to this descriptor, and on POSIX to the process, which closing any
// descriptor of the file would end, so the game closes no other one. A file
// that cannot be locked (a FIFO, a device, a file system without locks) is
// the game's without a hold.
FileClaim claimFile(int descriptor, bool& held);

// Cuts the file to its first `length` bytes; does nothing to a file that has
// no length of its own, such as a pipe or a device. False with errno set.
bool cutFile(int descriptor, std::uintmax_t length);

// Writes all `size` bytes, in one call unless the system takes fewer. False
// with errno set when a call fails; some of the bytes may be written by then.
bool writeFile(int descriptor, const char* data, std::size_t size);

// False with errno set when closing reports an error.
bool closeFile(int descriptor);

#endif
