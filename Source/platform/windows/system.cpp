// The small system services of Windows: memory and standard streams.
#include <cstdio>
#include <io.h>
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

// A pipe in the no-wait mode that is full takes nothing and says so with
// success: the rest is written once the reader has read. A failure is the
// end (a broken or closing pipe, or no output at all).
static bool write_all(HANDLE out, const char* data, DWORD size)
{
    while (size) {
        DWORD written = 0;
        if (!WriteFile(out, data, size, &written, nullptr))
            return false;
        if (!written)
            Sleep(1);
        data += written;
        size -= written;
    }
    return true;
}

// In the stream's text mode: each line end as CR LF, a line in one write
// where it fits.
bool std_output_write(const char* data, size_t size)
{
    HANDLE out = HANDLE(_get_osfhandle(1));
    char chunk[8192];
    while (size) {
        DWORD n = 0;
        for (; size && n < sizeof chunk - 1; size--) {
            if (*data == '\n')
                chunk[n++] = '\r';
            chunk[n++] = *data++;
        }
        if (!write_all(out, chunk, n))
            return false;
    }
    return true;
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
