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

// A write of no bytes to a pipe fails once its reader has closed it, and
// otherwise leaves no trace in a byte pipe. On a message pipe it would hand
// the reader an empty message: that one is left to a failed real write, as
// are the system's pipes that Wine gives a program started by a Linux one
// (where a write of no bytes always succeeds).
bool std_output_reader_gone()
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE || GetFileType(out) != FILE_TYPE_PIPE)
        return false;
    DWORD flags = 0;
    if (GetNamedPipeInfo(out, &flags, nullptr, nullptr, nullptr) && (flags & PIPE_TYPE_MESSAGE))
        return false;
    DWORD written = 0;
    if (WriteFile(out, "", 0, &written, nullptr))
        return false;
    DWORD error = GetLastError();
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}
