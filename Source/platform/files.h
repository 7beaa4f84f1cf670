// Files by the names users give them: opening, sizes and offsets of any
// size, and file identity.
#pragma once
#include <cstdint>
#include <cstdio>

// The longest file name or list of folders that the engine takes from a
// user, in the system's own characters (file_name_chars).
constexpr int FILE_NAME_CHARS = 1023;
// Room for such a name in UTF-8, which takes up to 4 bytes a character.
constexpr int FILE_NAME_BYTES = 4 * FILE_NAME_CHARS;

// The separator the system puts between a folder and a name in it.
extern const char FOLDER_SEPARATOR;

// The length of a UTF-8 name as the system counts the characters of its
// names: UTF-16 units on Windows, code points elsewhere. Text that is not
// UTF-8 still counts one character for every 4 bytes or fewer, so a name of
// FILE_NAME_CHARS never takes more than FILE_NAME_BYTES.
int file_name_chars(const char* name);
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
