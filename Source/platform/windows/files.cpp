// Files on Windows. Every name is converted from UTF-8 once and goes
// through the wide-character calls, so that any letter and any length the
// system allows opens. The C library's plain fseek and ftell stop
// at 2 GiB here, so offsets go through the 64-bit calls.
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <windows.h>

#include "platform/files.h"
#include "platform/windows/wide_name.h"

static bool is_separator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

bool long_name_form(wchar_t* wide, int capacity)
{
    size_t len = std::wcslen(wide);
    bool drive = ((wide[0] >= L'A' && wide[0] <= L'Z') || (wide[0] >= L'a' && wide[0] <= L'z'))
        && wide[1] == L':' && is_separator(wide[2]);
    // "\\?\" and "\\.\" names are the system's own forms already.
    bool unc = is_separator(wide[0]) && is_separator(wide[1]) && wide[2] && wide[2] != L'?'
        && wide[2] != L'.' && !is_separator(wide[2]);
    if (len < MAX_PATH || !(drive || unc))
        return true;
    const wchar_t* prefix = drive ? L"\\\\?\\" : L"\\\\?\\UNC";
    int skip = drive ? 0 : 1; // UNC keeps one of the two leading separators
    size_t prefix_len = std::wcslen(prefix);
    wchar_t full[WIDE_NAME_CHARS];
    DWORD n = GetFullPathNameW(wide, WIDE_NAME_CHARS, full, nullptr);
    if (n == 0 || n >= DWORD(WIDE_NAME_CHARS) || prefix_len + n - skip + 1 > size_t(capacity))
        return false;
    std::wmemcpy(wide, prefix, prefix_len);
    std::wmemcpy(wide + prefix_len, full + skip, n - skip + 1);
    return true;
}

const char FOLDER_SEPARATOR = '\\';

// The conversion turns bytes that are no whole letter into replacement
// characters, one for 3 bytes at most, so the count keeps its bound.
int file_name_chars(const char* name)
{
    return MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0) - 1;
}

bool wide_name(const char* name, wchar_t* wide, int capacity)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide, capacity) > 0
        && long_name_form(wide, capacity);
}

HANDLE open_existing(const char* name, DWORD access, DWORD share, DWORD flags)
{
    wchar_t wide[WIDE_NAME_CHARS];
    if (!wide_name(name, wide, WIDE_NAME_CHARS))
        return INVALID_HANDLE_VALUE;
    return CreateFileW(wide, access, share, nullptr, OPEN_EXISTING, flags, nullptr);
}

FILE* open_file(const char* name, const char* mode)
{
    wchar_t wide[WIDE_NAME_CHARS], wide_mode[8];
    int n = 0;
    for (; mode[n] && n < 7; n++)
        wide_mode[n] = wchar_t(mode[n]);
    wide_mode[n] = 0;
    if (!wide_name(name, wide, WIDE_NAME_CHARS)) {
        bool utf8 = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0) > 0;
        errno = utf8 ? ENAMETOOLONG : EILSEQ;
        return nullptr;
    }
    return _wfopen(wide, wide_mode);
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
    if (!wide_name(name, wide, WIDE_NAME_CHARS) || !GetFileAttributesExW(wide, GetFileExInfoStandard, &data)
        || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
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
