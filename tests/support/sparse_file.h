// Large files for tests that need sizes beyond 2 or 4 GiB, without writing
// gigabytes: the bytes before the given tail read as zeros and take no disk.
#pragma once
#include <cstdint>
#include <string>

// Creates (or replaces) the file at path as size bytes of zeros followed by
// tail; false when the system refuses.
bool make_sparse_file(const std::string& path, uint64_t size, const std::string& tail);
