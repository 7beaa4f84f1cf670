#include "platform/input_source.h"

#include <cstring>
#include <windows.h>

#include "platform/control_wait.h"
#include "platform/sleep.h"
#include "platform/threads.h"

namespace {

// Standard input is read by a thread of its own that blocks on it and hands
// over what it read, waking the control loop at once: no handle the control
// loop could wait on tells when a pipe has bytes, and a console read waits
// for the whole typed line. Set up on the first call.
bool started = false;
HANDLE input;
// A pipe of the system's own (one that reports the bytes waiting in it, as a
// GUI's pipe does): there an empty message or an empty write reads as no
// bytes and is no end. Elsewhere (a file, a console, a pipe from outside the
// system's own processes) no bytes is the end.
bool own_pipe = false;

// What a read gave: the bytes read, 0 for none, -1 at the end of the input.
// A message longer than the read leaves the rest for the next read. On the
// system's own pipes only a broken pipe or a closed handle are the end (a
// pipe that does not wait reads as failed while it is empty); elsewhere a
// failed read would only fail again, and ends the input too.
int read_result(bool ok, DWORD got)
{
    if (ok || GetLastError() == ERROR_MORE_DATA)
        return got > 0 ? int(got) : own_pipe ? 0 : -1;
    DWORD error = GetLastError();
    return own_pipe && error != ERROR_BROKEN_PIPE && error != ERROR_INVALID_HANDLE ? 0 : -1;
}

// The reader thread's hand-over: it reads only while there is room, so
// nothing it takes is ever dropped.
CRITICAL_SECTION reader_lock;
char reader_buffer[16384];
int reader_len = 0;
bool reader_ended = false;

void* reader_main(void*)
{
    char chunk[sizeof reader_buffer];
    for (;;) {
        EnterCriticalSection(&reader_lock);
        int room = int(sizeof reader_buffer) - reader_len;
        LeaveCriticalSection(&reader_lock);
        if (room == 0) {
            sleep_ms(1);
            continue;
        }
        DWORD got = 0;
        bool ok = ReadFile(input, chunk, DWORD(room), &got, nullptr);
        int n = read_result(ok, got);
        if (n == 0) {
            if (!ok)
                sleep_ms(1); // no spinning on a pipe that fails while empty
            continue;
        }
        EnterCriticalSection(&reader_lock);
        if (n > 0) {
            std::memcpy(reader_buffer + reader_len, chunk, size_t(n));
            reader_len += n;
        }
        reader_ended = n < 0;
        LeaveCriticalSection(&reader_lock);
        control_wake(); // the control loop need not wait out its pause
        if (n < 0)
            break;
    }
    // The thread stays until the program ends: under Wine a thread of the
    // program that returns while the program runs can make its end fault.
    for (;;)
        Sleep(INFINITE);
}

int take_from_reader(char* buffer, int max)
{
    EnterCriticalSection(&reader_lock);
    int n = reader_len < max ? reader_len : max;
    std::memcpy(buffer, reader_buffer, size_t(n));
    std::memmove(reader_buffer, reader_buffer + n, size_t(reader_len - n));
    reader_len -= n;
    bool ended = reader_ended && reader_len == 0;
    LeaveCriticalSection(&reader_lock);
    return n > 0 ? n : ended ? -1 : 0;
}

void start_reader()
{
    started = true;
    input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode, waiting;
    if (GetConsoleMode(input, &mode)) {
        // No window-size or mouse events between the keys; forget what was
        // typed before the engine started.
        SetConsoleMode(input, mode & ~DWORD(0x0008 | 0x0010));
        FlushConsoleInputBuffer(input);
    } else {
        own_pipe = GetFileType(input) == FILE_TYPE_PIPE
            && (PeekNamedPipe(input, nullptr, 0, nullptr, &waiting, nullptr)
                || GetLastError() == ERROR_BROKEN_PIPE);
    }
    InitializeCriticalSection(&reader_lock);
    ThreadHandle thread;
    if (thread_start(&thread, reader_main, nullptr, true) != 0)
        reader_ended = true;
}

} // namespace

int input_read_waiting(char* buffer, int max)
{
    if (!started)
        start_reader();
    return take_from_reader(buffer, max);
}
