#include "platform/input.h"

#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

// Bytes read but not yet returned as lines. A line that does not fit is cut:
// its head is kept and the rest up to its line end is dropped.
char pending[65536];
int pending_len = 0;
bool dropping = false;
bool input_ended = false;

void append(const char* data, int n)
{
    for (int i = 0; i < n; i++) {
        if (dropping) {
            if (data[i] != '\n')
                continue;
            dropping = false;
        }
        // The last byte is kept for a line end, so a full buffer still ends its line.
        bool is_end = data[i] == '\n';
        if (pending_len >= int(sizeof(pending)) - (is_end ? 0 : 1)) {
            dropping = !is_end;
            continue;
        }
        pending[pending_len++] = data[i];
    }
}

void read_waiting()
{
    char chunk[4096];
    while (!input_ended) {
        pollfd pfd{0, POLLIN, 0};
        if (poll(&pfd, 1, 0) <= 0 || !(pfd.revents & (POLLIN | POLLHUP)))
            return;
        ssize_t n = read(0, chunk, sizeof(chunk));
        if (n <= 0) {
            input_ended = true;
            return;
        }
        append(chunk, int(n));
        if (std::memchr(pending, '\n', size_t(pending_len)))
            return;
    }
}

} // namespace

int input_poll_line(char* buffer, int size)
{
    read_waiting();
    char* end = static_cast<char*>(std::memchr(pending, '\n', size_t(pending_len)));
    int line_len;
    int consumed;
    if (end) {
        line_len = int(end - pending);
        consumed = line_len + 1;
    } else if (input_ended && pending_len > 0) {
        line_len = pending_len;
        consumed = pending_len;
    } else {
        return input_ended ? -1 : 0;
    }
    if (line_len > 0 && pending[line_len - 1] == '\r')
        line_len--;
    int n = line_len < size - 1 ? line_len : size - 1;
    std::memcpy(buffer, pending, size_t(n));
    buffer[n] = 0;
    std::memmove(pending, pending + consumed, size_t(pending_len - consumed));
    pending_len -= consumed;
    return 1;
}
