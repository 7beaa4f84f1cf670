/*
 * Reads lines character by character, so that an overlong one is used up whole, and stops the
 * program when an output names an input.
 */
#include "tools/tool_files.h"

#include <cstdlib>

#include "frontend/output.h"
#include "platform/files.h"

int read_whole_line(FILE* file, char* buffer, int size, bool* cut)
{
    int len = 0, dropped = 0, last_dropped = 0, c;
    while ((c = std::getc(file)) != EOF && c != '\n') {
        if (len < size - 1) {
            buffer[len++] = char(c);
        } else {
            // A lone CR past the limit is no loss: with size 4, "abc" and CR LF keep abc and leave
            // *cut false.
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
    char text[400];
    format_text(text, sizeof text, "info string %s and %s are the same file", a, b);
    print_line(text);
    std::exit(1);
}
