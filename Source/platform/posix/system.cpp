// The small system services of Linux: memory, file identity and standard
// streams.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "platform/files.h"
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

bool same_file(const char* a, const char* b)
{
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void std_streams_setup()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGPIPE, SIG_IGN);
}
