#include "frontend/held_commands.h"

#include <cstring>

#include "frontend/input_queue.h"

// Room for a few of the longest "position" lines, and for hundreds of the
// usual ones; each kept line ends with its NUL.
static char held[4 * COMMAND_SIZE];
static int held_len = 0;
static int taken = 0;

bool hold_command(const char* command)
{
    int n = int(std::strlen(command)) + 1;
    if (held_len + n > int(sizeof held))
        return false;
    std::memcpy(held + held_len, command, size_t(n));
    held_len += n;
    return true;
}

char* take_held_command()
{
    if (taken >= held_len) {
        taken = held_len = 0;
        return nullptr;
    }
    char* command = held + taken;
    taken += int(std::strlen(command)) + 1;
    return command;
}
