// Read-only mapping of a whole file.
#pragma once
#include <cstddef>
#include <cstdint>

struct MappedFile {
    const uint8_t* data;
    size_t size;
};

// Maps the named file read-only; returns false (and an empty record) on failure.
bool map_file(const char* path, MappedFile* out);
void unmap_file(MappedFile* file);
