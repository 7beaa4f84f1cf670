// Read-only mapping of a whole file.
#pragma once
#include <cstddef>
#include <cstdint>

struct MappedFile {
    const uint8_t* data;
    size_t size;
    void* mapping; // the system's handle of the mapping, where it has one
};

enum MapResult { MAPPED_OK, MAPPED_NO_FILE, MAPPED_ERROR };

// Maps the file at path read-only. A file that opens but cannot be mapped
// prints the system's message with name and suffix (the table's name) to
// the error stream. On failure the record is left empty.
MapResult map_file(const char* path, const char* name, const char* suffix, MappedFile* out);
// Releases the mapping; a failure is printed and the record emptied anyway.
void unmap_file(MappedFile* file);
