// The small system services of Linux: memory and standard streams.
#include <csignal>
#include <cstdio>
#include <cstdlib>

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
