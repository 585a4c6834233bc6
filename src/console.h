// The game's console: standard input, read a character at a time, and
// standard output, a line at a time. A failure of either is told once and
// the game goes on; after a read error, as it does at the end of input.
#ifndef RPS_CONSOLE_H
#define RPS_CONSOLE_H

#include <ostream>

// Ends a console line and flushes it. When standard output fails, tells why;
// from then on the game writes nothing more to it.
std::ostream& endLine(std::ostream& out);

// Reads the next non-blank character. False at the end of input and after a
// read error, which is told; every later read then returns false at once.
bool readCharacter(char& character);

#endif
