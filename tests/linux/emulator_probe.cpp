// Built for the CPU under test and run through its emulator as the tests
// are configured: only a program that really ran prints this line.
#include <cstdio>

int main() {
    std::puts("a program for this CPU ran");
    return 0;
}
