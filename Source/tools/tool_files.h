// Files of the offline tools: opening, whole-line reading and the guard that
// keeps an output from replacing an input.
#pragma once
#include <cstdio>

// Reads the next line whole into buffer, without its line end and a CR
// before it, cut to size - 1 characters: the rest of a long line is passed
// over, never read as a line of its own. Returns the length kept, or -1 at
// the end of the file; *cut is set when characters were dropped.
int read_whole_line(FILE* file, char* buffer, int size, bool* cut);

// When the two names are one file, says so and ends the program with exit
// code 1, before anything is opened for writing.
void exit_if_same_file(const char* a, const char* b);

// Prints "info string can't open <name>: <the system's reason>" for the
// open that just failed.
void print_open_failure(const char* name);
// Opens a file that a tool cannot do without (open_file's modes); when it
// cannot be opened, says why and ends the program with exit code 1.
FILE* open_or_exit(const char* name, const char* mode);
