// The Windows side of system.h, on the C runtime's descriptors.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>

#include "system.h"

namespace {

HANDLE handleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

// The volume and the index of the file behind a descriptor: Windows' own
// identity of a file, since the C runtime's st_ino is always 0.
bool identify(int descriptor, BY_HANDLE_FILE_INFORMATION& file) {
    const HANDLE handle = handleOf(descriptor);
    return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &file);
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION& file, const BY_HANDLE_FILE_INFORMATION& other) {
    return file.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           file.nFileIndexHigh == other.nFileIndexHigh && file.nFileIndexLow == other.nFileIndexLow;
}

// Which of descriptors 0, 1 and 2 is the file, the first that is; -1 when
// none is.
int standardSlotOf(const BY_HANDLE_FILE_INFORMATION& file) {
    for (int slot = 0; slot < 3; ++slot) {
        BY_HANDLE_FILE_INFORMATION other;
        if (identify(slot, other) && sameFile(file, other)) {
            return slot;
        }
    }
    return -1;
}

// Which standard descriptor is the file `name`, or -1, found on a handle
// that asks for the file's attributes alone, which no sharing mode of
// another handle refuses.
int standardSlotNamed(const char* name) {
    const HANDLE handle = CreateFileA(name, FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION file;
    const bool known = GetFileInformationByHandle(handle, &file) != 0;
    CloseHandle(handle);
    return known ? standardSlotOf(file) : -1;
}

// The hold is one byte at 2^62, far beyond any transcript's length: a
// Windows lock stops others from reading and writing the bytes it covers.
// Wine does not stop other readers of a locked byte, so its tests cannot
// tell this place from a lock at the start of the file.
OVERLAPPED holdByte() {
    OVERLAPPED at = {};
    at.OffsetHigh = 0x40000000;
    return at;
}

}  // namespace

// The C runtime keeps descriptors 0, 1 and 2 taken even when the game starts
// without those handles, so no file can land there; and Windows has no
// signal for a file size limit.
void prepareProcess() {}

const char fileLineEnd[] = "\r\n";

int openFileForWriting(const char* name) {
    // Binary, as the line ends are written out: the count of bytes written
    // is then the file's length, to which a failed write cuts it back.
    int descriptor = -1;
    const errno_t error = _sopen_s(&descriptor, name, _O_WRONLY | _O_CREAT | _O_BINARY, _SH_DENYNO,
                                   _S_IREAD | _S_IWRITE);
    if (error != 0) {
        // A file that the game may not write, as a read-only one, or that a
        // shell opened for a redirection letting no one else write it, as
        // Wine's cmd does, may be the game's own standard stream. That
        // stream is then what the game takes here, for claimFile() to name.
        const int slot = standardSlotNamed(name);
        if (slot >= 0) {
            return _dup(slot);
        }
        errno = error;
        return -1;
    }
    return descriptor;
}

FileClaim claimFile(int descriptor, bool& held) {
    held = false;
    const FileClaim streams[3] = {FileClaim::standardInput, FileClaim::standardOutput,
                                  FileClaim::standardError};
    BY_HANDLE_FILE_INFORMATION file;
    const int slot = identify(descriptor, file) ? standardSlotOf(file) : -1;
    FileClaim claim = slot >= 0 ? streams[slot] : FileClaim::thisGame;
    const HANDLE handle = handleOf(descriptor);
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return claim;
    }
    // A Windows lock belongs to the handle it was taken on, so closing the
    // game's standard handles, or any other handle of the file, leaves it.
    OVERLAPPED at = holdByte();
    // Anything but a lock that is taken means the system cannot lock here.
    // Wine fails to lock a local file only where another lock is, so no test
    // there could tell this check from taking every failure as another game.
    held =
        LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
    const bool heldElsewhere = !held && GetLastError() == ERROR_LOCK_VIOLATION;
    return claim == FileClaim::thisGame && heldElsewhere ? FileClaim::anotherGame : claim;
}

bool cutFile(int descriptor, std::uintmax_t length) {
    const HANDLE handle = handleOf(descriptor);
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return true;
    }
    const errno_t error = _chsize_s(descriptor, static_cast<__int64>(length));
    if (error != 0) {
        errno = error;
        return false;
    }
    return true;
}

bool writeFile(int descriptor, const char* data, std::size_t size) {
    while (size > 0) {
        const std::size_t largest = INT_MAX;
        const unsigned int chunk = static_cast<unsigned int>(size > largest ? largest : size);
        const int written = _write(descriptor, data, chunk);
        if (written <= 0) {
            // Nothing written without an error is a full disk, not a reason
            // to try forever.
            if (written == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool closeFile(int descriptor) {
    // Windows may free a lock only some time after its file is closed, so the
    // hold is let go first: the next game then finds the file free at once.
    // Where the game holds nothing this fails, and does no harm. Wine frees
    // a lock at the close itself, so its tests cannot tell this step missing.
    OVERLAPPED at = holdByte();
    UnlockFileEx(handleOf(descriptor), 0, 1, 0, &at);
    return _close(descriptor) == 0;
}
