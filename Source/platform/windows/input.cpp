#include "platform/input_source.h"

#include <conio.h>
#include <cstdio>
#include <cstring>
#include <windows.h>

#include "platform/sleep.h"
#include "platform/threads.h"

namespace {

// How standard input is read, decided on the first call:
// - a console: a key waiting starts the read of one whole typed line;
// - a pipe that reports the bytes waiting in it: those bytes, read at once;
// - anything else (a disk file, or a pipe that cannot report, as a pipe from
//   outside the system's own processes): a reader thread that blocks on the
//   input for the control loop and hands over what it read.
enum InputKind { UNDECIDED, CONSOLE, PIPE, READER };
InputKind kind = UNDECIDED;
HANDLE input;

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
        EnterCriticalSection(&reader_lock);
        std::memcpy(reader_buffer + reader_len, chunk, got);
        reader_len += int(got);
        reader_ended = !ok || got == 0;
        LeaveCriticalSection(&reader_lock);
        if (!ok || got == 0)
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
        kind = CONSOLE;
        return;
    }
    if (GetFileType(input) == FILE_TYPE_PIPE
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

int read_console(char* buffer, int max)
{
    // The zero wait also makes a console that a terminal feeds (as under
    // Wine) take in what was typed.
    if (WaitForSingleObject(input, 0) != WAIT_OBJECT_0 || !_kbhit())
        return 0;
    if (!std::fgets(buffer, max, stdin))
        return -1;
    return int(std::strlen(buffer));
}

int read_pipe(char* buffer, int max)
{
    DWORD waiting = 0;
    if (!PeekNamedPipe(input, nullptr, 0, nullptr, &waiting, nullptr)) {
        if (GetLastError() != ERROR_BROKEN_PIPE)
            return 0;
        waiting = DWORD(max); // the writer is gone: take what is left, then end
    }
    if (waiting == 0)
        return 0;
    DWORD got = 0;
    if (!ReadFile(input, buffer, waiting < DWORD(max) ? waiting : DWORD(max), &got, nullptr))
        return GetLastError() == ERROR_BROKEN_PIPE ? -1 : 0;
    return got > 0 ? int(got) : -1;
}

} // namespace

int input_read_waiting(char* buffer, int max)
{
    if (kind == UNDECIDED)
        decide_kind();
    switch (kind) {
    case CONSOLE:
        return read_console(buffer, max);
    case PIPE:
        return read_pipe(buffer, max);
    default:
        return take_from_reader(buffer, max);
    }
}
