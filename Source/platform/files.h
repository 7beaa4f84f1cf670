// Files by the names users give them: opening, sizes and offsets of any
// size, and file identity.
#pragma once
#include <cstdint>
#include <cstdio>

// The longest file name or list of folders that the engine takes from a user.
constexpr int FILE_NAME_CHARS = 1023;

// The separator the system puts between a folder and a name in it.
extern const char FOLDER_SEPARATOR;

// Opens a file by a user's name in UTF-8, with the modes of fopen. Null on
// failure, with errno telling why.
FILE* open_file(const char* name, const char* mode);
// Bytes in an open file, whatever its size; the file position is kept. -1
// when the system cannot tell.
int64_t file_length(FILE* file);
// Moves to a byte offset from the start; false on failure.
bool file_seek(FILE* file, int64_t offset);
// The size of the regular file of that name (false for none or a folder).
bool regular_file_size(const char* name, uint64_t* size);
// True when both names exist and name one file, however they are written.
bool same_file(const char* a, const char* b);
