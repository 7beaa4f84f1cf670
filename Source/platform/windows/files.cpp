// Files on Windows. Names come as UTF-8 (what most interfaces write to their
// pipes) or in the system's code page (the command line, older interfaces):
// a name that is valid UTF-8 is tried as such first. The C library's plain
// fseek and ftell stop at 2 GiB here, so offsets go through the 64-bit calls.
#include <cstdio>
#include <windows.h>

#include "platform/files.h"
#include "platform/windows/wide_name.h"

bool utf8_wide_name(const char* name, wchar_t* wide, int capacity)
{
    bool ascii = true;
    for (const char* p = name; *p; p++)
        ascii = ascii && (unsigned char)*p < 0x80;
    if (ascii)
        return false;
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide, capacity) > 0;
}

HANDLE open_existing(const char* name, DWORD access, DWORD share, DWORD flags)
{
    wchar_t wide[WIDE_NAME_CHARS];
    if (utf8_wide_name(name, wide, WIDE_NAME_CHARS)) {
        HANDLE h = CreateFileW(wide, access, share, nullptr, OPEN_EXISTING, flags, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            return h;
    }
    return CreateFileA(name, access, share, nullptr, OPEN_EXISTING, flags, nullptr);
}

FILE* open_file(const char* name, const char* mode)
{
    wchar_t wide[WIDE_NAME_CHARS], wide_mode[8];
    if (utf8_wide_name(name, wide, WIDE_NAME_CHARS)) {
        int n = 0;
        for (; mode[n] && n < 7; n++)
            wide_mode[n] = wchar_t(mode[n]);
        wide_mode[n] = 0;
        if (FILE* f = _wfopen(wide, wide_mode))
            return f;
    }
    return std::fopen(name, mode);
}

int64_t file_length(FILE* file)
{
    int64_t here = _ftelli64(file);
    if (here < 0 || _fseeki64(file, 0, SEEK_END) != 0)
        return -1;
    int64_t end = _ftelli64(file);
    if (_fseeki64(file, here, SEEK_SET) != 0)
        return -1;
    return end;
}

bool file_seek(FILE* file, int64_t offset)
{
    return _fseeki64(file, offset, SEEK_SET) == 0;
}

bool regular_file_size(const char* name, uint64_t* size)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    wchar_t wide[WIDE_NAME_CHARS];
    bool found = utf8_wide_name(name, wide, WIDE_NAME_CHARS)
        && GetFileAttributesExW(wide, GetFileExInfoStandard, &data);
    if (!found)
        found = GetFileAttributesExA(name, GetFileExInfoStandard, &data);
    if (!found || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    *size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

// The volume and the file index name a file; the C library's stat has no
// file number here.
static bool file_identity(const char* name, BY_HANDLE_FILE_INFORMATION* info)
{
    HANDLE h = open_existing(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             FILE_FLAG_BACKUP_SEMANTICS);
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
