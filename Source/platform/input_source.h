// The system's side of standard input, under the line reader of input.cpp.
#pragma once

// Moves bytes that are waiting on standard input into buffer, at most max,
// without blocking the caller. Returns the count (0 when nothing is
// waiting), or -1 once the input has ended.
int input_read_waiting(char* buffer, int max);
