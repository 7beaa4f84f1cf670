// Names for the system calls: UTF-8 names through the wide-character calls,
// the rest through the code-page calls.
#pragma once
#include <windows.h>

// Room for the longest name a user may give, as UTF-16, with a table's
// name and suffix after it.
constexpr int WIDE_NAME_CHARS = 2 * 1024 + 64;

// The name as UTF-16 when it is valid UTF-8 holding some non-ASCII
// character; false for any other name, which the code-page calls take as
// it is.
bool utf8_wide_name(const char* name, wchar_t* wide, int capacity);
// CreateFile with OPEN_EXISTING for a user's name: as UTF-8 first, then in
// the code page (a name can be valid UTF-8 by chance).
HANDLE open_existing(const char* name, DWORD access, DWORD share, DWORD flags);
