/*
 * Runs the engine as a child process on Windows, with pipes for its standard input and output. The
 * constructor makes the pipes, keeps the parent's ends in in_ and out_ and the process handle in
 * process_, where -1 stands for none. write() feeds the input, and read_chunk() polls the output
 * together with the process state, sharing exited_ with ends_within(). The destructor ends a
 * process that is still held.
 */
#include "engine_process.h"

#include <gtest/gtest.h>

#include <direct.h>
#include <windows.h>

// The tests write names in UTF-8; the system takes them in UTF-16, as an
// interface that starts the engine passes them.
static std::wstring wide(const std::string& text)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    // The count includes the terminating zero, which the resize below drops; a failed conversion
    // counts 0 and gives an empty string.
    std::wstring w(size_t(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, w.data(), n);
    w.resize(w.size() - 1);
    return w;
}

// One argument of a command line, quoted as the C runtime splits them.
static std::string quoted(const std::string& arg)
{
    // An empty argument must be quoted as well, or it would vanish from the line.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string q = "\"";
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            slashes++;
            continue;
        }
        // Backslashes are special only before a quote, where they are doubled and one more escapes
        // the quote: one backslash and a quote become three backslashes and a quote. Before any
        // other character they stay as they are.
        q.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
        slashes = 0;
        q += c;
    }
    // Doubled, since the closing quote follows: an argument ending in one backslash would
    // otherwise escape it.
    q.append(2 * slashes, '\\');
    return q + "\"";
}

bool terminal_input_available()
{
    return false;
}

// A named pipe in message mode: the engine's reading end (inherited) in
// child_in, the writing end in to_child.
static bool message_pipe(HANDLE* child_in, HANDLE* to_child, SECURITY_ATTRIBUTES* inherit)
{
    // Process id and counter together keep the names apart, between test programs running at once
    // and between calls.
    static int count = 0;
    std::string name = "\\\\.\\pipe\\ormick_test_" + std::to_string(GetCurrentProcessId()) + "_"
        + std::to_string(count++);
    *child_in = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND,
                                 PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 4096, 4096, 0,
                                 inherit);
    if (*child_in == INVALID_HANDLE_VALUE)
        return false;
    *to_child = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (*to_child != INVALID_HANDLE_VALUE)
        return true;
    CloseHandle(*child_in);
    return false;
}

EngineProcess::EngineProcess(const std::vector<std::string>& switches, const std::string& dir,
                             const std::string& program, const std::string& input_file, StdinForm form,
                             bool full_nonblocking_output)
{
    dir_ = std::string(::testing::TempDir()) + dir;
    _wmkdir(wide(dir_).c_str());
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_in, to_child, from_child, child_out;
    if (form == STDIN_TERMINAL) {
        ADD_FAILURE() << "no terminal input here";
        return;
    }
    if (form == STDIN_MESSAGES ? !message_pipe(&child_in, &to_child, &inherit)
                               : !CreatePipe(&child_in, &to_child, &inherit, 0))
        return;
    if (!CreatePipe(&from_child, &child_out, &inherit, 0)) {
        CloseHandle(child_in);
        CloseHandle(to_child);
        return;
    }
    DWORD no_wait = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    // Without waiting, a write to a full pipe returns with n at 0 instead of blocking, which ends
    // the loop. The engine then starts with no room for its output until the test reads the blank
    // lines.
    if (full_nonblocking_output && SetNamedPipeHandleState(child_out, &no_wait, nullptr, nullptr)) {
        const std::string blank_lines(4096, '\n');
        DWORD n = 0;
        while (WriteFile(child_out, blank_lines.data(), DWORD(blank_lines.size()), &n, nullptr) && n > 0) {
        }
    }
    // The engine inherits only its own ends.
    SetHandleInformation(to_child, HANDLE_FLAG_INHERIT, 0);
    // If the engine inherited the writing end of its own input, it would never see that input end.
    SetHandleInformation(from_child, HANDLE_FLAG_INHERIT, 0);
    // No pipe feeds the engine here: in_ becomes -1, so write() and close_input() do nothing.
    if (!input_file.empty() || form == STDIN_CLOSED) {
        CloseHandle(child_in);
        CloseHandle(to_child);
        to_child = INVALID_HANDLE_VALUE;
        child_in = form == STDIN_CLOSED
            ? nullptr
            : CreateFileW(wide(input_file).c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    std::string line = quoted(program);
    for (const std::string& s : switches) {
        line += ' ';
        line += quoted(s);
    }
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = child_in;
    start.hStdOutput = child_out;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    // CreateProcessW may change the command line in place, so it needs a writable buffer.
    std::wstring wide_line = wide(line);
    bool started = CreateProcessW(wide(program).c_str(), wide_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  wide(dir_).c_str(), &start, &info);
    if (child_in)
        CloseHandle(child_in);
    // While the parent held this end, the output pipe would never break, and read_chunk() could
    // not see the engine close it.
    CloseHandle(child_out);
    in_ = to_child == INVALID_HANDLE_VALUE ? -1 : intptr_t(to_child);
    out_ = intptr_t(from_child);
    if (!started) {
        ADD_FAILURE() << "cannot start " << program << ", error " << GetLastError();
        return;
    }
    CloseHandle(info.hThread);
    process_ = intptr_t(info.hProcess);
}

EngineProcess::~EngineProcess()
{
    close_input();
    if (out_ != -1)
        CloseHandle(HANDLE(out_));
    if (process_ != -1) {
        TerminateProcess(HANDLE(process_), 1);
        WaitForSingleObject(HANDLE(process_), INFINITE);
        CloseHandle(HANDLE(process_));
    }
}

void EngineProcess::write(const std::string& text)
{
    size_t done = 0;
    // The body runs once even for empty text, which on a message pipe sends a message of zero
    // length. For other text a write of 0 bytes gives up, so the loop cannot spin.
    do {
        DWORD n = 0;
        if (in_ == -1 || !WriteFile(HANDLE(in_), text.data() + done, DWORD(text.size() - done), &n, nullptr)
            || (n == 0 && !text.empty()))
            return;
        done += n;
    } while (done < text.size());
}

void EngineProcess::close_input()
{
    if (in_ != -1)
        CloseHandle(HANDLE(in_));
    in_ = -1;
}

void EngineProcess::close_output()
{
    if (out_ != -1)
        CloseHandle(HANDLE(out_));
    out_ = -1;
    ended_ = true;
}

bool EngineProcess::ends_within(int ms)
{
    if (process_ == -1)
        return false;
    // Once seen, the exit is remembered and later calls return at once.
    exited_ = exited_ || WaitForSingleObject(HANDLE(process_), DWORD(ms)) == WAIT_OBJECT_0;
    return exited_;
}

// Returns the number of bytes read, 0 at the end of the output, or -1 when ms pass with nothing to
// read.
int EngineProcess::read_chunk(char* chunk, int size, int ms)
{
    // Pipes here have no wait with a time-out: look every millisecond.
    ULONGLONG deadline = GetTickCount64() + ULONGLONG(ms);
    for (;;) {
        DWORD waiting = 0;
        // Peeking never blocks, whereas ReadFile on an empty pipe would wait past the deadline.
        if (!PeekNamedPipe(HANDLE(out_), nullptr, 0, nullptr, &waiting, nullptr))
            return 0; // the engine closed its output
        if (waiting > 0) {
            DWORD n = 0;
            if (!ReadFile(HANDLE(out_), chunk, waiting < DWORD(size) ? waiting : DWORD(size), &n, nullptr))
                return 0;
            return int(n);
        }
        if (exited_)
            return 0; // all it wrote has been read
        // The engine may write and exit between the peek above and this check, so an exit seen
        // here leads to one more peek before the output counts as ended.
        exited_ = process_ != -1 && WaitForSingleObject(HANDLE(process_), 0) == WAIT_OBJECT_0;
        if (exited_)
            continue; // once more, for what it wrote last
        if (GetTickCount64() > deadline)
            return -1;
        Sleep(1);
    }
}

int EngineProcess::reap(bool kill_first)
{
    HANDLE h = HANDLE(process_);
    if (kill_first)
        TerminateProcess(h, 1);
    // The exit code is final only after this wait, and must be read before the handle is closed.
    WaitForSingleObject(h, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(h, &code);
    CloseHandle(h);
    return int(code);
}
