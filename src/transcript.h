// The record of a game, "RPS_transcript.txt" in the current folder: six
// comment lines that explain the columns, then one line per match,
// "user action code, computer action code, outcome".
//
// When the file cannot be created or written, the game goes on without its
// record: the failure is told once, the file is cut back to its last whole
// line and closed, and every later write does nothing. The file is never
// the game's own standard input, output or error, nor the record of another
// game still running in the same folder: the game leaves such a file as it
// is, and tells so. A regular file that is one of the game's standard
// streams stays held until the game ends, so that a second game leaves it
// alone too; a FIFO, a pipe or a device is let go at once.
#ifndef RPS_TRANSCRIPT_H
#define RPS_TRANSCRIPT_H

#include <ostream>

// The line being written. The file receives each line whole, in one write,
// once it is finished.
extern std::ostream transcript;

// Creates the file, or empties it once it is sure the file is its own, and
// writes the header, a line at a time. From here until closeTranscript() the
// game holds the file against a second game; a regular file that is one of
// its standard streams, until the game ends.
void openTranscript();

// The first half of a match record. It stays in the stream until the outcome
// completes the line, so a reader of the file never sees half a record.
void writeTranscriptActions(char uAction, char cAction);

// Completes the match record and writes it.
void writeTranscriptOutcome(int outcome);

void closeTranscript();

#endif
