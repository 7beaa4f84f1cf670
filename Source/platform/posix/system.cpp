// The small system services of Linux: memory and standard streams.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>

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

void std_streams_setup()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGPIPE, SIG_IGN);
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
