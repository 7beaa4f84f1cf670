#include "book/pgn_token.h"


static const char* cursor;
static char token[PGN_TOKEN_SIZE];

static bool is_mark(char c)
{
    return c == '{' || c == '}' || c == '(' || c == ')';
}

const char* pgn_next_token(const char* text)
{
    if (text)
        cursor = text;
    if (!cursor)
        return nullptr;
    while (*cursor == ' ')
        cursor++;
    if (!*cursor)
        return nullptr;
    int len = 0;
    if (is_mark(*cursor)) {
        token[len++] = *cursor++;
    } else {
        // Control characters and bytes of 128 and above (the parts of UTF-8
        // letters) are left out; they do not split a word.
        for (; *cursor && *cursor != ' ' && !is_mark(*cursor); cursor++) {
            unsigned char c = (unsigned char)*cursor;
            if (c >= 32 && c < 128 && len < PGN_TOKEN_SIZE - 1)
                token[len++] = (char)c;
        }
    }
    token[len] = 0;
    return token;
}
