// Preloaded into a test game, makes its transcript fail the way a real file
// system can, which no file in a test folder does by itself. Read from the
// game's environment:
//   FAIL_FILE_WRITE=n     the n-th write to a descriptor above 2 fails with
//                         ENOSPC, once; later writes work again, as on a disk
//                         that fills and is freed
//   FAIL_FILE_CLOSE=1     closing a descriptor above 2 that was written to
//                         closes it, then reports EIO, as a network file system
//                         can when it finally writes the data
//   FAIL_FILE_TRUNCATE=1  the first ftruncate that would empty a file fails
//                         with EIO and changes nothing; later ones work
//                         (libfaketime sizes its shared memory with one)
//   FAIL_FILE_LOCK=1      every F_SETLK fails with ENOLCK, as on a network
//                         file system without a lock service
// Descriptors 0 to 2 are the game's console; the only other file the game
// writes is its transcript.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

namespace {

template <typename Function>
Function* next(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

long setting(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? 0 : std::atol(value);
}

// Which descriptors were written to; a plain array, as the game may write
// before any constructor of this library has run.
bool written[1024];

bool isTranscript(int descriptor) { return descriptor > 2 && descriptor < 1024; }

}  // namespace

extern "C" ssize_t write(int descriptor, const void* data, size_t size) {
    static const auto realWrite = next<ssize_t(int, const void*, size_t)>("write");
    static const long failing = setting("FAIL_FILE_WRITE");
    static long count = 0;
    if (isTranscript(descriptor)) {
        written[descriptor] = true;
        if (++count == failing) {
            errno = ENOSPC;
            return -1;
        }
    }
    return realWrite(descriptor, data, size);
}

extern "C" int close(int descriptor) {
    static const auto realClose = next<int(int)>("close");
    static const bool failing = setting("FAIL_FILE_CLOSE") != 0;
    const int result = realClose(descriptor);
    if (result == 0 && failing && isTranscript(descriptor) && written[descriptor]) {
        written[descriptor] = false;
        errno = EIO;
        return -1;
    }
    return result;
}

extern "C" int ftruncate(int descriptor, off_t length) {
    static const auto realFtruncate = next<int(int, off_t)>("ftruncate");
    static bool failing = setting("FAIL_FILE_TRUNCATE") != 0;
    if (failing && length == 0) {
        failing = false;
        errno = EIO;
        return -1;
    }
    return realFtruncate(descriptor, length);
}

extern "C" int fcntl(int descriptor, int command, ...) {
    static const auto realFcntl = next<int(int, int, ...)>("fcntl");
    static const bool failing = setting("FAIL_FILE_LOCK") != 0;
    // A command takes one argument or none, an int or a pointer; on the
    // x86-64 and arm64 systems the tests run on, either passes on as a
    // pointer, and one read where none was given yields an unused value.
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (failing && command == F_SETLK) {
        errno = ENOLCK;
        return -1;
    }
    return realFcntl(descriptor, command, argument);
}
