#include "sparse_file.h"

#include <windows.h>
#include <winioctl.h>

// NTFS fills an extended file with zeros on disk unless it is marked sparse
// first; a file system without sparse files refuses the mark, and the file
// is then written out whole.
bool make_sparse_file(const std::string& path, uint64_t size, const std::string& tail)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD unused;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(size);
    DWORD written = 0;
    bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN)
        && WriteFile(h, tail.data(), DWORD(tail.size()), &written, nullptr) && written == tail.size();
    return CloseHandle(h) && ok;
}
