// The Windows side of system.h, on the C runtime's descriptors.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <initializer_list>

#include "system.h"

namespace {

// The volume and the index of the file behind a descriptor: Windows' own
// identity of a file, since the C runtime's st_ino is always 0.
bool identify(int descriptor, BY_HANDLE_FILE_INFORMATION& file) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &file);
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
        errno = error;
        return -1;
    }
    return descriptor;
}

int standardStreamSharing(int descriptor) {
    BY_HANDLE_FILE_INFORMATION file;
    if (!identify(descriptor, file)) {
        return -1;
    }
    for (const int stream : {0, 1}) {
        BY_HANDLE_FILE_INFORMATION other;
        if (identify(stream, other) && other.dwVolumeSerialNumber == file.dwVolumeSerialNumber &&
            other.nFileIndexHigh == file.nFileIndexHigh &&
            other.nFileIndexLow == file.nFileIndexLow) {
            return stream;
        }
    }
    return -1;
}

bool cutFile(int descriptor, std::uintmax_t length) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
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

bool closeFile(int descriptor) { return _close(descriptor) == 0; }
