// The small system services of Windows: memory, file identity and standard
// streams.
#include <cstdio>
#include <malloc.h>
#include <windows.h>

#include "platform/files.h"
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

// The volume and the file index name a file; the C library's stat has no
// file number here.
static bool file_identity(const char* name, BY_HANDLE_FILE_INFORMATION* info)
{
    HANDLE h = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = GetFileInformationByHandle(h, info);
    CloseHandle(h);
    return ok;
}

bool same_file(const char* a, const char* b)
{
    BY_HANDLE_FILE_INFORMATION ia, ib;
    return file_identity(a, &ia) && file_identity(b, &ib)
        && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber
        && ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

// The C library here has no line buffering (it buffers fully instead), so
// standard output is unbuffered: each printed piece is written at once.
// Writing to a closed pipe fails with an error; there is no signal to ignore.
void std_streams_setup()
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}
