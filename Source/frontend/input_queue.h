// The queue of whole command lines read from standard input without blocking.
#pragma once

#include "platform/input.h"

// Longest command and its NUL; a longer line is refused whole.
constexpr int COMMAND_SIZE = INPUT_LINE_LIMIT + 1;

// Moves the complete lines waiting on standard input into the queue.
void input_queue_fill();
// Takes the oldest queued line into command (COMMAND_SIZE bytes). Returns 1
// for a line, 0 when none is queued, -1 when none is queued and the input has
// ended. A refused line is reported with an "info string" when its turn
// comes, and taken no further.
int input_queue_take(char* command);
