// The small system services of Linux: memory and standard streams.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

#include "platform/memory.h"
#include "platform/std_streams.h"

void* aligned_block_alloc(size_t align, size_t bytes)
{
    return std::aligned_alloc(align, bytes);
}

void aligned_block_free(void* block)
{
    std::free(block);
}

// A pipe that cannot take more (a non-blocking one that is full) takes more
// once its reader has read; false when the reader is gone instead.
static bool wait_until_writable()
{
    pollfd pfd{1, POLLOUT, 0};
    int ready;
    while ((ready = poll(&pfd, 1, -1)) < 0 && errno == EINTR) {
    }
    return ready > 0 && (pfd.revents & POLLOUT) && !(pfd.revents & (POLLERR | POLLHUP | POLLNVAL));
}

bool std_output_write(const char* data, size_t size)
{
    while (size) {
        ssize_t n = write(1, data, size);
        if (n > 0) {
            data += n;
            size -= size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_until_writable())
                return false;
        } else {
            return false;
        }
    }
    return true;
}

static ssize_t write_stdout_stream(void*, const char* data, size_t size)
{
    return std_output_write(data, size) ? ssize_t(size) : -1;
}

// The stream itself writes through std_output_write: what is printed to it
// directly waits for a full pipe as the printed lines do, where the C
// library would drop what a non-blocking pipe did not take.
void std_streams_setup()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::fflush(stdout);
    cookie_io_functions_t io{nullptr, write_stdout_stream, nullptr, nullptr};
    if (FILE* waiting = fopencookie(nullptr, "w", io))
        stdout = waiting;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

// A pipe's write end reports an error once its last reader has closed; a
// socket reports a hang-up.
bool std_output_reader_gone()
{
    pollfd pfd{1, 0, 0};
    if (poll(&pfd, 1, 0) <= 0)
        return false;
    return (pfd.revents & (POLLERR | POLLHUP)) != 0;
}
