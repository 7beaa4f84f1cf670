#include "frontend/input_queue.h"

#include <cstring>

#include "frontend/output.h"

// Lines are kept whole, each ended by a NUL, so no character of a command
// (an '@' in a path, say) can split it; a refused line is kept as an empty
// entry (empty lines are dropped), so its report keeps its place. A line is
// read from the input only while there is room for the longest one, so
// nothing is ever cut off here: the rest waits in the system's pipe.
static char queue[2 * COMMAND_SIZE];
static int queue_len = 0;
static bool input_ended = false;

void input_queue_fill()
{
    while (!input_ended && queue_len + COMMAND_SIZE <= int(sizeof queue)) {
        int r = input_poll_line(queue + queue_len, COMMAND_SIZE);
        if (r < 0)
            input_ended = true;
        if (r <= 0)
            return;
        int n = int(std::strlen(queue + queue_len));
        if (n > 0 || r == 2)
            queue_len += n + 1;
    }
}

int input_queue_take(char* command)
{
    while (queue_len > 0) {
        int n = int(std::strlen(queue)) + 1;
        std::memcpy(command, queue, size_t(n));
        std::memmove(queue, queue + n, size_t(queue_len - n));
        queue_len -= n;
        if (n > 1)
            return 1;
        print_line("info string line too long, ignored");
    }
    return input_ended ? -1 : 0;
}
