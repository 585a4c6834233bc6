// Preloaded into a test game, makes its transcript fail the way a real file
// system can, which no file in a test folder does by itself. Read from the
// game's environment:
//   FAIL_FILE_WRITE=n     the n-th write to the transcript fails with ENOSPC,
//                         once; later writes work again, as on a disk that
//                         fills and is freed
//   FAIL_FILE_CLOSE=1     closing the transcript once written to closes it,
//                         then reports EIO, as a network file system can when
//                         it finally writes the data
//   FAIL_FILE_TRUNCATE=1  the first ftruncate that would empty a file named
//                         RPS_transcript.txt fails with EIO and changes
//                         nothing; later ones work
//   FAIL_FILE_LOCK=1      every F_SETLK (F_SETLK64 on 32-bit CPUs) fails with
//                         ENOLCK, as on a network file system without a lock
//                         service
// A descriptor is the transcript's when it is a file named
// RPS_transcript.txt as the game first writes to it, and stays so, renamed
// or not, until it is closed. Under Wine the same calls also write Wine's
// own pipes, from the game's process, and its server empties and cuts back
// the game's files: the library is preloaded into both.
//
// A static game cannot be preloaded: its tests link this file into a test
// twin of the game instead, with RPS_LINKED_SHIMS defined. Its definitions
// then come before the C library's, which the static link leaves out, and
// each reaches the system through the system call beneath it.
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <string>

#ifdef RPS_LINKED_SHIMS
#include <sys/syscall.h>
#else
#include <dlfcn.h>
#endif

namespace {

long setting(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? 0 : std::atol(value);
}

// Whether the descriptor is open on a file named RPS_transcript.txt. Under
// Wine the server empties the files of every program that it serves, Wine's
// own among them, so the name tells which is the game's.
bool isTranscriptFile(int descriptor) {
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    char target[4096];
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    if (length < 0) {
        return false;
    }
    const std::string path(target, static_cast<std::size_t>(length));
    const std::string name = "/RPS_transcript.txt";
    return path.size() >= name.size() &&
           path.compare(path.size() - name.size(), name.size(), name) == 0;
}

// Which of the transcript's descriptors were written to; plain arrays, as
// the game may write before any constructor of this library has run.
bool written[1024];

// Whether each descriptor is the transcript's: 0 not known yet, 1 it is,
// 2 it is another file.
signed char transcriptKind[1024];

bool isTranscript(int descriptor) {
    if (descriptor <= 2 || descriptor >= 1024) {
        return false;
    }
    if (transcriptKind[descriptor] == 0) {
        transcriptKind[descriptor] = isTranscriptFile(descriptor) ? 1 : 2;
    }
    return transcriptKind[descriptor] == 1;
}

// True, with errno set, for the first call that would empty the transcript
// when FAIL_FILE_TRUNCATE is set.
bool failsTruncate(int descriptor, bool emptying) {
    static bool failing = setting("FAIL_FILE_TRUNCATE") != 0;
    if (failing && emptying && isTranscriptFile(descriptor)) {
        failing = false;
        errno = EIO;
        return true;
    }
    return false;
}

#ifdef RPS_LINKED_SHIMS
ssize_t realWrite(int descriptor, const void* data, size_t size) {
    return syscall(SYS_write, descriptor, data, size);
}

int realClose(int descriptor) { return static_cast<int>(syscall(SYS_close, descriptor)); }

// Through the file's name in /proc, which spares the split of a 64-bit
// length over the registers of a 32-bit CPU.
int realFtruncate(int descriptor, off_t length) {
    return truncate(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), length);
}

int realFcntl(int descriptor, int command, void* argument) {
#ifdef SYS_fcntl64
    return static_cast<int>(syscall(SYS_fcntl64, descriptor, command, argument));
#else
    return static_cast<int>(syscall(SYS_fcntl, descriptor, command, argument));
#endif
}
#else
template <typename Function>
Function* next(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

ssize_t realWrite(int descriptor, const void* data, size_t size) {
    static const auto real = next<ssize_t(int, const void*, size_t)>("write");
    return real(descriptor, data, size);
}

int realClose(int descriptor) {
    static const auto real = next<int(int)>("close");
    return real(descriptor);
}

int realFtruncate(int descriptor, off_t length) {
    static const auto real = next<int(int, off_t)>("ftruncate");
    return real(descriptor, length);
}
#endif

// A command takes one argument or none, an int or a pointer. Each is passed
// in a register or a stack slot of a pointer's width on the CPUs the tests
// run on, so it passes on as a pointer, and one read where none was given
// yields an unused value.
template <typename Real>
int failingFcntl(Real real, int descriptor, int command, void* argument) {
    static const bool failing = setting("FAIL_FILE_LOCK") != 0;
    // A glibc game with 64-bit file offsets on a 32-bit CPU asks for
    // F_SETLK64; musl has one command for every width.
#ifdef F_SETLK64
    const bool setsLock = command == F_SETLK || command == F_SETLK64;
#else
    const bool setsLock = command == F_SETLK;
#endif
    if (failing && setsLock) {
        errno = ENOLCK;
        return -1;
    }
    return real(descriptor, command, argument);
}

}  // namespace

extern "C" ssize_t write(int descriptor, const void* data, size_t size) {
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
    static const bool failing = setting("FAIL_FILE_CLOSE") != 0;
    const bool tracked = descriptor > 2 && descriptor < 1024;
    // Only the transcript's descriptors are marked as written to.
    const bool wasTranscript = tracked && written[descriptor];
    if (tracked) {
        written[descriptor] = false;
        transcriptKind[descriptor] = 0;
    }
    const int result = realClose(descriptor);
    if (result == 0 && failing && wasTranscript) {
        errno = EIO;
        return -1;
    }
    return result;
}

extern "C" int ftruncate(int descriptor, off_t length) {
    return failsTruncate(descriptor, length == 0) ? -1 : realFtruncate(descriptor, length);
}

// The names of fcntl take the same arguments and fail alike.
#define RPS_FAILING_FCNTL(name, real)                             \
    extern "C" int name(int descriptor, int command, ...) {       \
        va_list arguments;                                        \
        va_start(arguments, command);                             \
        void* argument = va_arg(arguments, void*);                \
        va_end(arguments);                                        \
        return failingFcntl(real, descriptor, command, argument); \
    }

#ifdef RPS_LINKED_SHIMS
RPS_FAILING_FCNTL(fcntl, realFcntl)
#else
// A glibc game built with 64-bit file offsets calls ftruncate64 instead of
// ftruncate, and fcntl64, or __fcntl_time64 on 32-bit CPUs with a 64-bit
// time_t, instead of fcntl. This library is built without those
// definitions, so that each is caught under its own name.
extern "C" int ftruncate64(int descriptor, off64_t length) {
    static const auto real = next<int(int, off64_t)>("ftruncate64");
    return failsTruncate(descriptor, length == 0) ? -1 : real(descriptor, length);
}

RPS_FAILING_FCNTL(fcntl, next<int(int, int, ...)>("fcntl"))
RPS_FAILING_FCNTL(fcntl64, next<int(int, int, ...)>("fcntl64"))
RPS_FAILING_FCNTL(__fcntl_time64, next<int(int, int, ...)>("__fcntl_time64"))
#endif
