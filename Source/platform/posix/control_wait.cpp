#include "platform/control_wait.h"

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// A pipe to itself: control_wake writes a byte, control_wait polls for it
// beside standard input, so a wake is never lost between two waits.
static int wake_pipe[2] = {-1, -1};
static std::atomic<int> wake_write_end{-1};

static bool make_wake_pipe()
{
    if (wake_pipe[0] >= 0)
        return true;
    if (pipe(wake_pipe) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
        return false;
    }
    for (int& fd : wake_pipe) {
        // With the standard streams closed the pipe would get their numbers,
        // and the input reader would take the wakes for commands.
        if (fd <= 2) {
            int moved = fcntl(fd, F_DUPFD, 3);
            close(fd);
            fd = moved;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    if (wake_pipe[0] < 0 || wake_pipe[1] < 0) {
        for (int& fd : wake_pipe)
            if (fd >= 0)
                close(fd);
        wake_pipe[0] = wake_pipe[1] = -1;
        return false;
    }
    wake_write_end.store(wake_pipe[1], std::memory_order_release);
    return true;
}

void control_wait(int ms, bool watch_input)
{
    if (!make_wake_pipe()) {
        poll(nullptr, 0, ms);
        return;
    }
    pollfd fds[2] = {{wake_pipe[0], POLLIN, 0}, {0, POLLIN, 0}};
    poll(fds, watch_input ? 2 : 1, ms);
    if (fds[0].revents & POLLIN) {
        char drain[64];
        while (read(wake_pipe[0], drain, sizeof drain) > 0) {
        }
    }
}

void control_wake()
{
    int fd = wake_write_end.load(std::memory_order_acquire);
    if (fd >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t n = write(fd, &byte, 1); // a full pipe already holds a wake
    }
}
