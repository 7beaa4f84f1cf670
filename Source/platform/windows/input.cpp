#include "platform/input_source.h"

#include <cstring>
#include <windows.h>

#include "platform/control_wait.h"
#include "platform/sleep.h"
#include "platform/threads.h"

namespace {

// How standard input is read, decided on the first call:
// - a pipe that reports the bytes waiting in it: those bytes, read at once;
// - anything else (a console, a disk file, or a pipe that cannot report, as
//   a pipe from outside the system's own processes): a reader thread that
//   blocks on the input for the control loop and hands over what it read.
//   A console read waits for the whole typed line, so it never runs on the
//   control thread.
enum InputKind { UNDECIDED, PIPE, READER };
InputKind kind = UNDECIDED;
HANDLE input;

// What a read gave: the bytes read, 0 for none, -1 at the end of the input.
// A message longer than the read leaves the rest for the next read. On the
// system's own pipes an empty message (or an empty write) reads as no bytes
// and is no end, only a broken pipe or a closed handle are; elsewhere no
// bytes is the end (of a file, a console, or a pipe from outside).
int read_result(bool ok, DWORD got)
{
    if (ok || GetLastError() == ERROR_MORE_DATA)
        return got > 0 ? int(got) : kind == PIPE ? 0 : -1;
    DWORD error = GetLastError();
    return error == ERROR_BROKEN_PIPE || error == ERROR_INVALID_HANDLE ? -1 : 0;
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
        EnterCriticalSection(&reader_lock);
        if (n > 0) {
            std::memcpy(reader_buffer + reader_len, chunk, size_t(n));
            reader_len += n;
        }
        // A failed read here would only fail again: that ends the input too.
        reader_ended = n <= 0;
        LeaveCriticalSection(&reader_lock);
        control_wake(); // the control loop need not wait out its pause
        if (reader_ended)
            return nullptr;
    }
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

void decide_kind()
{
    input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode, waiting;
    if (GetConsoleMode(input, &mode)) {
        // No window-size or mouse events between the keys; forget what was
        // typed before the engine started.
        SetConsoleMode(input, mode & ~DWORD(0x0008 | 0x0010));
        FlushConsoleInputBuffer(input);
    } else if (GetFileType(input) == FILE_TYPE_PIPE
               && (PeekNamedPipe(input, nullptr, 0, nullptr, &waiting, nullptr)
                   || GetLastError() == ERROR_BROKEN_PIPE)) {
        kind = PIPE;
        return;
    }
    kind = READER;
    InitializeCriticalSection(&reader_lock);
    ThreadHandle thread;
    if (thread_start(&thread, reader_main, nullptr, true) != 0)
        reader_ended = true;
}

int read_pipe(char* buffer, int max)
{
    DWORD waiting = 0;
    if (!PeekNamedPipe(input, nullptr, 0, nullptr, &waiting, nullptr)) {
        DWORD error = GetLastError();
        if (error == ERROR_INVALID_HANDLE)
            return -1;
        if (error != ERROR_BROKEN_PIPE)
            return 0;
        waiting = DWORD(max); // the writer is gone: take what is left, then end
    }
    if (waiting == 0)
        return 0;
    DWORD got = 0;
    bool ok = ReadFile(input, buffer, waiting < DWORD(max) ? waiting : DWORD(max), &got, nullptr);
    return read_result(ok, got);
}

} // namespace

int input_read_waiting(char* buffer, int max)
{
    if (kind == UNDECIDED)
        decide_kind();
    return kind == PIPE ? read_pipe(buffer, max) : take_from_reader(buffer, max);
}
