/*
 * Maps a whole file read-only: open, size, mapping, view, where a failing step closes what the
 * earlier ones opened. On success the caller's MappedFile owns the view and the mapping until
 * unmap_file gives both back.
 */
#include "platform/file_map.h"

#include <cstdio>
#include <windows.h>

#include "platform/windows/wide_name.h"

MapResult map_file(const char* path, const char* name, const char* suffix, MappedFile* out)
{
    *out = MappedFile{nullptr, 0, nullptr};
    HANDLE file = open_existing(path, GENERIC_READ, FILE_SHARE_READ, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE)
        return MAPPED_NO_FILE;
    LARGE_INTEGER size;
    // An empty file counts as an error, not as a missing one: Windows makes no mapping of zero
    // length.
    if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0) {
        CloseHandle(file);
        return MAPPED_ERROR;
    }
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    CloseHandle(file); // the mapping keeps the file open
    if (!mapping) {
        std::fprintf(stderr, "CreateFileMapping() failed.\n");
        return MAPPED_ERROR;
    }
    // Offset and length 0 take in the mapping from its start to its end.
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (!view) {
        std::fprintf(stderr, "MapViewOfFile() failed, name = %s%s, error = %lu.\n", name, suffix,
                     GetLastError());
        CloseHandle(mapping);
        return MAPPED_ERROR;
    }
    out->data = static_cast<const uint8_t*>(view);
    out->size = size_t(size.QuadPart);
    out->mapping = mapping;
    return MAPPED_OK;
}

void unmap_file(MappedFile* file)
{
    // Null fields are skipped, so a second call does nothing.
    if (file->data && !UnmapViewOfFile(file->data))
        std::fprintf(stderr, "unmap failed, error code %d\n", int(GetLastError()));
    if (file->mapping && !CloseHandle(file->mapping))
        std::fprintf(stderr, "CloseHandle failed, error code %d\n", int(GetLastError()));
    *file = MappedFile{nullptr, 0, nullptr};
}
