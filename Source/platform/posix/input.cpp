#include "platform/input_source.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

int input_read_waiting(char* buffer, int max)
{
    pollfd pfd{0, POLLIN, 0};
    if (poll(&pfd, 1, 0) <= 0)
        return 0;
    // A closed descriptor is never readable again; a hang-up or an error
    // still lets the read take what is left, and then ends the input.
    if (pfd.revents & POLLNVAL)
        return -1;
    bool broken = pfd.revents & (POLLHUP | POLLERR);
    if (!broken && !(pfd.revents & POLLIN))
        return 0;
    ssize_t n = read(0, buffer, size_t(max));
    if (n < 0 && !broken && (errno == EINTR || errno == EAGAIN))
        return 0;
    return n > 0 ? int(n) : -1;
}
