// Files on Linux: names are bytes, passed on as they are; off_t is 64-bit.
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/files.h"

static_assert(sizeof(off_t) == 8, "offsets beyond 2 GiB need a 64-bit off_t");

const char FOLDER_SEPARATOR = '/';

// A lead byte and the continuation bytes it announces are one letter; any
// other byte counts on its own.
int file_name_chars(const char* name)
{
    int chars = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; chars++) {
        int continuations = *p >= 0xF0 ? 3 : *p >= 0xE0 ? 2 : *p >= 0xC0 ? 1 : 0;
        for (p++; continuations > 0 && (*p & 0xC0) == 0x80; continuations--)
            p++;
    }
    return chars;
}

FILE* open_file(const char* name, const char* mode)
{
    return std::fopen(name, mode);
}

int64_t file_length(FILE* file)
{
    off_t here = ftello(file);
    if (here < 0 || fseeko(file, 0, SEEK_END) != 0)
        return -1;
    off_t end = ftello(file);
    if (fseeko(file, here, SEEK_SET) != 0)
        return -1;
    return int64_t(end);
}

bool file_seek(FILE* file, int64_t offset)
{
    return fseeko(file, off_t(offset), SEEK_SET) == 0;
}

bool regular_file_size(const char* name, uint64_t* size)
{
    struct stat st;
    if (stat(name, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *size = uint64_t(st.st_size);
    return true;
}

bool same_file(const char* a, const char* b)
{
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
