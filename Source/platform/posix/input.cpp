/*
 * Polls descriptor 0 with a zero timeout and reads only when something is reported, so the caller
 * does not wait.
 */
#include "platform/input_source.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

int input_read_waiting(char* buffer, int max)
{
    pollfd pfd{0, POLLIN, 0};
    // A hangup also leads to the read, whose result of 0 then reports the end.
    if (poll(&pfd, 1, 0) <= 0 || !(pfd.revents & (POLLIN | POLLHUP | POLLERR)))
        return 0;
    ssize_t n = read(0, buffer, size_t(max));
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return 0;
    return n > 0 ? int(n) : -1;
}
