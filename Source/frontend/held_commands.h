// Commands that arrive while a search runs and would change what it reads
// (the game position, the options): kept in their order and run once the
// search has ended.
#pragma once

// Keeps a copy of the command line; false when there is no room for it.
bool hold_command(const char* command);
// The oldest kept command, which the caller may change, or null when none is
// left; once null is returned the room is free again. Holding a command
// while the kept ones are being taken is not allowed.
char* take_held_command();
