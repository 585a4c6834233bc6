// Preloaded into every test game, stops its clock at the second that the
// game's environment gives in FROZEN_CLOCK_SECOND, so that the computer's
// draws are known. It answers both calls that the C library's time() may
// be: time, and __time64, which a 32-bit glibc build with a 64-bit time_t
// calls instead. Built without the 64-bit definitions that the game has, so
// that each is defined under its own name and width.
//
// As the C library does, a 32-bit time() tells a second that does not fit
// its time_t, past 2038-01-19 03:14:07 UTC, as -1 with EOVERFLOW.
//
// A static game cannot be preloaded: its tests link this file into a test
// twin of the game instead, with RPS_LINKED_SHIMS defined. Its time() then
// comes before the C library's, which the static link leaves out; musl's
// header gives it the name that a game of its CPU calls. The Windows game's
// test twin links it too: there time() calls the C runtime's _time64,
// directly with MinGW-w64 12 (Debian 13), and through the pointer that the
// runtime's import library holds with MinGW-w64 10 (Debian 12). This file
// defines both in the runtime's place, so that the import library's are
// never linked.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace {

std::int64_t frozenSecond() {
    const char* second = std::getenv("FROZEN_CLOCK_SECOND");
    return second == nullptr ? 0 : std::strtoll(second, nullptr, 10);
}

template <typename Seconds>
Seconds frozenTime(Seconds* result) {
    const std::int64_t second = frozenSecond();
    Seconds seconds = static_cast<Seconds>(-1);
    if (second >= std::numeric_limits<Seconds>::min() &&
        second <= std::numeric_limits<Seconds>::max()) {
        seconds = static_cast<Seconds>(second);
    } else {
        errno = EOVERFLOW;
    }
    if (result != nullptr) {
        *result = seconds;
    }
    return seconds;
}

}  // namespace

#if defined(_WIN32)
// Declared under a name of its own, as the header may declare _time64 as
// imported from the runtime's DLL.
extern "C" __time64_t frozenTime64(__time64_t* result) __asm__("_time64");
extern "C" __time64_t frozenTime64(__time64_t* result) { return frozenTime(result); }

extern "C" {
__time64_t (*__imp__time64)(__time64_t*) = frozenTime64;
}
#elif defined(RPS_LINKED_SHIMS)
// As musl declares it, without glibc's noexcept.
extern "C" std::time_t time(std::time_t* result) { return frozenTime(result); }
#else
extern "C" std::time_t time(std::time_t* result) noexcept { return frozenTime(result); }

extern "C" std::int64_t __time64(std::int64_t* result) noexcept { return frozenTime(result); }
#endif
