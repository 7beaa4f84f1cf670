#include "platform/input.h"

#include <cstring>

#include "platform/input_source.h"

namespace {

// Bytes taken from the input but not yet returned as lines, from start to
// len. Input is read only while no complete line is waiting, and never more
// than there is room for, so what the engine has not taken yet stays with
// the system. A line longer than LINE_LIMIT keeps its head; the rest up to
// its line end is passed over.
constexpr int LINE_LIMIT = 8192;
char pending[2 * LINE_LIMIT];
int start = 0, len = 0;
int open_len = 0; // bytes of the last, unfinished line
bool dropping = false;
bool input_ended = false;

bool line_waiting()
{
    return std::memchr(pending + start, '\n', size_t(len - start)) != nullptr;
}

// Filters n bytes read to pending + len in place: the tail of an overlong
// line is dropped, so the kept bytes never overtake the read ones.
void keep_read_bytes(int n)
{
    char* in = pending + len;
    for (int i = 0; i < n; i++) {
        char c = in[i];
        if (dropping) {
            if (c != '\n')
                continue;
            dropping = false;
        } else if (c != '\n' && open_len >= LINE_LIMIT) {
            dropping = true;
            continue;
        }
        pending[len++] = c;
        open_len = c == '\n' ? 0 : open_len + 1;
    }
}

void read_waiting()
{
    while (!input_ended && !line_waiting()) {
        // Only the unfinished line is left: move it to the front, then the
        // room is at least LINE_LIMIT bytes.
        std::memmove(pending, pending + start, size_t(len - start));
        len -= start;
        start = 0;
        int n = input_read_waiting(pending + len, int(sizeof pending) - len);
        if (n < 0)
            input_ended = true;
        if (n <= 0)
            return;
        keep_read_bytes(n);
    }
}

} // namespace

int input_poll_line(char* buffer, int size)
{
    read_waiting();
    const char* line = pending + start;
    const char* end = static_cast<const char*>(std::memchr(line, '\n', size_t(len - start)));
    int line_len;
    int consumed;
    if (end) {
        line_len = int(end - line);
        consumed = line_len + 1;
    } else if (input_ended && len > start) {
        line_len = consumed = len - start;
    } else {
        return input_ended ? -1 : 0;
    }
    if (line_len > 0 && line[line_len - 1] == '\r')
        line_len--;
    int n = line_len < size - 1 ? line_len : size - 1;
    std::memcpy(buffer, line, size_t(n));
    buffer[n] = 0;
    start += consumed;
    return 1;
}
