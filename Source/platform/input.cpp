#include "platform/input.h"

#include <cstring>

#include "platform/input_source.h"

namespace {

// Bytes taken from the input but not yet returned as lines, from start to
// len, each line ended by an LF. Input is read only while no complete line
// is waiting, and never more than there is room for, so what the engine has
// not taken yet stays with the system. A line longer than INPUT_LINE_LIMIT
// is passed over up to its end and kept as the single byte TOO_LONG, so that
// no part of it is ever taken for a command. (A NUL read ends a line, so it
// can never be a line's own byte.)
constexpr char TOO_LONG = 0;
char pending[2 * INPUT_LINE_LIMIT + 2];
int start = 0, len = 0;
int open_len = 0; // bytes of the last, unfinished line
bool dropping = false;
bool input_ended = false;

bool line_waiting()
{
    return std::memchr(pending + start, '\n', size_t(len - start)) != nullptr;
}

void end_line()
{
    if (dropping)
        pending[len++] = TOO_LONG;
    pending[len++] = '\n';
    open_len = 0;
    dropping = false;
}

// Filters n bytes read to pending + len in place. The kept bytes never
// overtake the read ones: a dropped line gives up more than its one byte.
void keep_read_bytes(int n)
{
    const char* in = pending + len;
    for (int i = 0; i < n; i++) {
        char c = in[i];
        if (c == '\n' || c == 0) {
            end_line();
        } else if (dropping) {
            continue;
        } else if (open_len >= INPUT_LINE_LIMIT + (c == '\r')) { // a CR may end a full line
            len -= open_len;
            open_len = 0;
            dropping = true;
        } else {
            pending[len++] = c;
            open_len++;
        }
    }
}

void read_waiting()
{
    while (!input_ended && !line_waiting()) {
        // Only the unfinished line (and its CR) is left: move it to the
        // front, then the room is at least INPUT_LINE_LIMIT bytes.
        std::memmove(pending, pending + start, size_t(len - start));
        len -= start;
        start = 0;
        int n = input_read_waiting(pending + len, int(sizeof pending) - len);
        if (n < 0) {
            input_ended = true;
            if (open_len > 0 || dropping)
                end_line(); // the last line needs no line end
        }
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
    if (!end)
        return input_ended ? -1 : 0;
    int line_len = int(end - line);
    start += line_len + 1;
    buffer[0] = 0;
    if (line_len > 0 && line[line_len - 1] == '\r')
        line_len--;
    if ((line_len == 1 && line[0] == TOO_LONG) || line_len > size - 1)
        return 2;
    std::memcpy(buffer, line, size_t(line_len));
    buffer[line_len] = 0;
    return 1;
}
