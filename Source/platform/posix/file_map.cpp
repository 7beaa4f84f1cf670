/*
 * Maps a whole file read-only through mmap, telling a file that does not open from one that fails
 * later. The record is filled only on success, and unmap_file empties it, so a second release does
 * nothing.
 */
#include "platform/file_map.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MapResult map_file(const char* path, const char* name, const char* suffix, MappedFile* out)
{
    *out = MappedFile{nullptr, 0, nullptr};
    int fd = open(path, O_RDONLY);
    if (fd < 0)
        return MAPPED_NO_FILE;
    struct stat st;
    // An empty file is an error too, since mmap rejects a length of zero.
    if (fstat(fd, &st) != 0 || st.st_size <= 0) {
        close(fd);
        return MAPPED_ERROR;
    }
    void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    // Saved at once, because close may overwrite errno before the message is printed.
    int error = errno;
    close(fd);
    if (p == MAP_FAILED) {
        std::fprintf(stderr, "mmap() failed, name = %s%s, error = %d.\n", name, suffix, error);
        return MAPPED_ERROR;
    }
    out->data = static_cast<const uint8_t*>(p);
    out->size = size_t(st.st_size);
    return MAPPED_OK;
}

void unmap_file(MappedFile* file)
{
    if (file->data && munmap(const_cast<uint8_t*>(file->data), file->size) != 0)
        std::fprintf(stderr, "unmap failed, error code %d\n", errno);
    *file = MappedFile{nullptr, 0, nullptr};
}
