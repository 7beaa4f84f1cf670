// The small system services of Windows: memory and standard streams.
#include <cstdio>
#include <malloc.h>
#include <windows.h>

#include "platform/memory.h"
#include "platform/std_streams.h"

void* aligned_block_alloc(size_t align, size_t bytes)
{
    return _aligned_malloc(bytes, align);
}

void aligned_block_free(void* block)
{
    _aligned_free(block);
}

// The C library here has no line buffering (it buffers fully instead), so
// standard output is unbuffered: each printed piece is written at once.
// Writing to a closed pipe fails with an error; there is no signal to ignore.
void std_streams_setup()
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}
