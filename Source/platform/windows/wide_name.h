// Names for the system calls, which take them in UTF-16.
#pragma once
#include <windows.h>

// Room for the longest name a user may give, as UTF-16, with a table's
// name and suffix after it and the long-name prefix before it.
constexpr int WIDE_NAME_CHARS = 2 * 1024 + 64;

// The UTF-8 name as UTF-16, in the long form where it needs it; false when
// the name is not UTF-8 or too long.
bool wide_name(const char* name, wchar_t* wide, int capacity);
// A full path of MAX_PATH characters or more in the form the system calls
// take beyond that length ("\\?\C:\...", "\\?\UNC\server\..."), with "." and
// ".." resolved and each '/' a '\'; any other name is left as it is (a
// relative name must be resolved against the working folder, and the long
// form takes none). False when the long form does not fit.
bool long_name_form(wchar_t* wide, int capacity);
// CreateFile with OPEN_EXISTING for a user's name.
HANDLE open_existing(const char* name, DWORD access, DWORD share, DWORD flags);
