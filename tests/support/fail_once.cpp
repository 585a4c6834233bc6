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
//   FAIL_FILE_LOCK=1      every F_SETLK (F_SETLK64 on 32-bit CPUs) fails with
//                         ENOLCK, as on a network file system without a lock
//                         service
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

// True, with errno set, for the first call that would empty a file when
// FAIL_FILE_TRUNCATE is set.
bool failsTruncate(bool emptying) {
    static bool failing = setting("FAIL_FILE_TRUNCATE") != 0;
    if (failing && emptying) {
        failing = false;
        errno = EIO;
        return true;
    }
    return false;
}

// A command takes one argument or none, an int or a pointer. Each is passed
// in a register or a stack slot of a pointer's width on the CPUs the tests
// run on, so it passes on as a pointer, and one read where none was given
// yields an unused value.
int failingFcntl(const char* name, int descriptor, int command, void* argument) {
    static const bool failing = setting("FAIL_FILE_LOCK") != 0;
    // A game with 64-bit file offsets on a 32-bit CPU asks for F_SETLK64.
    if (failing && (command == F_SETLK || command == F_SETLK64)) {
        errno = ENOLCK;
        return -1;
    }
    return next<int(int, int, ...)>(name)(descriptor, command, argument);
}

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

// A game built with 64-bit file offsets calls ftruncate64 instead of
// ftruncate, and fcntl64, or __fcntl_time64 on 32-bit CPUs with a 64-bit
// time_t, instead of fcntl. This library is built without those
// definitions, so that each is caught under its own name.
extern "C" int ftruncate(int descriptor, off_t length) {
    static const auto realFtruncate = next<int(int, off_t)>("ftruncate");
    return failsTruncate(length == 0) ? -1 : realFtruncate(descriptor, length);
}

extern "C" int ftruncate64(int descriptor, off64_t length) {
    static const auto realFtruncate = next<int(int, off64_t)>("ftruncate64");
    return failsTruncate(length == 0) ? -1 : realFtruncate(descriptor, length);
}

// The three names take the same arguments and fail alike.
#define RPS_FAILING_FCNTL(name)                                    \
    extern "C" int name(int descriptor, int command, ...) {        \
        va_list arguments;                                         \
        va_start(arguments, command);                              \
        void* argument = va_arg(arguments, void*);                 \
        va_end(arguments);                                         \
        return failingFcntl(#name, descriptor, command, argument); \
    }

RPS_FAILING_FCNTL(fcntl)
RPS_FAILING_FCNTL(fcntl64)
RPS_FAILING_FCNTL(__fcntl_time64)
