// Non-blocking standard input: whole lines, never blocking the caller.
#pragma once

// Longest line taken, without its line end: room for a "position" command
// holding the longest legal game (under 12,000 plies) and a FEN, with margin.
constexpr int INPUT_LINE_LIMIT = 65536;

// Reads what is waiting on standard input without blocking and returns the
// next complete line (without its line end) in buffer. An LF or a NUL ends
// a line. Returns 1 when a line was returned, 2 when the next line was longer
// than INPUT_LINE_LIMIT or than size - 1 and was dropped whole (buffer empty),
// 0 when none is complete yet, -1 when the input has ended and nothing is left.
int input_poll_line(char* buffer, int size);
