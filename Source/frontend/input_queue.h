// The queue of whole command lines read from standard input without blocking.
#pragma once

// Longest command kept; the rest of a longer line is dropped.
constexpr int COMMAND_SIZE = 4993;

// Moves the complete lines waiting on standard input into the queue.
void input_queue_fill();
// Takes the oldest queued line into command (COMMAND_SIZE bytes). Returns 1
// for a line, 0 when none is queued, -1 when none is queued and the input has
// ended.
int input_queue_take(char* command);
