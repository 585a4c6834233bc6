/*
 * Polls a condition until a steady-clock deadline, testing it before the clock, so one that
 * already holds succeeds even with a zero guard.
 */
#include "hang_guard.h"

#include <thread>

namespace rpstest {

bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds guard) {
    const auto deadline = std::chrono::steady_clock::now() + guard;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace rpstest
