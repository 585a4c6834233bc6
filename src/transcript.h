// The record of a game, "RPS_transcript.txt" in the current folder: six
// comment lines that explain the columns, then one line per match,
// "user action code, computer action code, outcome".
#ifndef RPS_TRANSCRIPT_H
#define RPS_TRANSCRIPT_H

#include <fstream>

extern std::ofstream transcript;

// Creates or empties the file and writes its header, a line at a time.
void openTranscript();

// The first half of a match record. It stays in the buffer until the outcome
// completes the line, so a reader of the file never sees half a record.
void writeTranscriptActions(char uAction, char cAction);

// Completes the match record and flushes it.
void writeTranscriptOutcome(int outcome);

void closeTranscript();

// True once the file could not be opened or written. The game goes on
// without its record; the user has been told once, on standard error.
bool transcriptFailed();

#endif
