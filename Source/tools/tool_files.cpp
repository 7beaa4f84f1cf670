/*
 * Reads text lines into a fixed buffer and stops the offline tools on file errors, which are told
 * as an "info string" line. open_or_exit leaves the reason to print_open_failure, which takes it
 * from errno, so nothing that may change errno can come between the failed open and that call.
 */
#include "tools/tool_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "frontend/output.h"
#include "platform/files.h"

int read_whole_line(FILE* file, char* buffer, int size, bool* cut)
{
    int len = 0, dropped = 0, last_dropped = 0, c;
    while ((c = std::getc(file)) != EOF && c != '\n') {
        if (len < size - 1) {
            buffer[len++] = char(c);
        } else {
            // With size 4, "abcd" keeps "abc" and counts as cut, but "abc" with CR LF drops only
            // the CR and does not.
            dropped++;
            last_dropped = c;
        }
    }
    if (c == EOF && len == 0 && dropped == 0)
        return -1;
    // A CR ending the line is not part of it, kept or not.
    if (dropped == 0 && len > 0 && buffer[len - 1] == '\r')
        len--;
    else if (dropped == 1 && last_dropped == '\r')
        dropped = 0;
    buffer[len] = 0;
    *cut = dropped > 0;
    return len;
}

void exit_if_same_file(const char* a, const char* b)
{
    if (!same_file(a, b))
        return;
    char text[2 * FILE_NAME_BYTES + 64];
    format_text(text, sizeof text, "info string %s and %s are the same file", a, b);
    print_line(text);
    std::exit(1);
}

void print_open_failure(const char* name)
{
    const char* reason = std::strerror(errno);
    char text[FILE_NAME_BYTES + 128];
    format_text(text, sizeof text, "info string can't open %s: %s", name, reason);
    print_line(text);
}

FILE* open_or_exit(const char* name, const char* mode)
{
    FILE* f = open_file(name, mode);
    if (f)
        return f;
    print_open_failure(name);
    std::exit(1);
}
