/*
 * Maps a whole file read-only through mmap and releases it again. The record is emptied before
 * anything can fail, so unmap_file may follow a failed map_file.
 */
#include "platform/file_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

bool map_file(const char* path, MappedFile* out)
{
    out->data = nullptr;
    out->size = 0;
    int fd = open(path, O_RDONLY);
    if (fd < 0)
        return false;
    struct stat st;
    // mmap rejects a length of zero, so an empty file counts as a failure.
    if (fstat(fd, &st) != 0 || st.st_size <= 0) {
        close(fd);
        return false;
    }
    void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    // The mapping stays valid without the descriptor.
    close(fd);
    if (p == MAP_FAILED)
        return false;
    out->data = static_cast<const uint8_t*>(p);
    out->size = size_t(st.st_size);
    return true;
}

void unmap_file(MappedFile* file)
{
    if (file->data)
        munmap(const_cast<uint8_t*>(file->data), file->size);
    file->data = nullptr;
    file->size = 0;
}
