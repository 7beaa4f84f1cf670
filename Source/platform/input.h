// Non-blocking standard input: whole lines, never blocking the caller.
#pragma once

// Reads what is waiting on standard input without blocking and returns the
// next complete line (without its line end) in buffer, cut to size - 1.
// Returns 1 when a line was returned, 0 when none is complete yet,
// -1 when the input has ended and nothing is left.
int input_poll_line(char* buffer, int size);
