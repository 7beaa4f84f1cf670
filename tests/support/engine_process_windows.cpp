/*
 * Starts the child with CreateProcessA and moves raw bytes through two anonymous pipes for the
 * shared line reader. The constructor joins the separate arguments into one command line, hands
 * the child its pipe ends by inheritance and then closes its own copies of them. Reading polls,
 * since it must be able to give up after a time-out. process_ holds a handle that is closed once,
 * in reap or in the destructor, with -1 as the mark for none.
 */
#include "engine_process.h"

#include <gtest/gtest.h>

#include <direct.h>
#include <windows.h>

// One argument of a command line, quoted as the C runtime splits them.
static std::string quoted(const std::string& arg)
{
    // An empty argument needs quotes too, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string q = "\"";
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            slashes++;
            continue;
        }
        // Backslashes are literal unless a quote follows them, so a run before a quote is doubled
        // and one more escapes the quote: one backslash and a quote become three backslashes and a
        // quote.
        q.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
        slashes = 0;
        q += c;
    }
    // The closing quote follows these, so they are doubled as well: a path with a space that ends
    // in one backslash gets two.
    q.append(2 * slashes, '\\');
    return q + "\"";
}

EngineProcess::EngineProcess(const std::vector<std::string>& switches, const std::string& dir,
                             const std::string& program, const std::string& input_file)
{
    dir_ = std::string(::testing::TempDir()) + dir;
    _mkdir(dir_.c_str());
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_in, to_child, from_child, child_out;
    if (!CreatePipe(&child_in, &to_child, &inherit, 0))
        return;
    if (!CreatePipe(&from_child, &child_out, &inherit, 0)) {
        CloseHandle(child_in);
        CloseHandle(to_child);
        return;
    }
    // The engine inherits only its own ends.
    SetHandleInformation(to_child, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(from_child, HANDLE_FLAG_INHERIT, 0);
    if (!input_file.empty()) {
        CloseHandle(child_in);
        CloseHandle(to_child);
        // This value becomes in_ = -1 below, which makes write and close_input do nothing.
        to_child = INVALID_HANDLE_VALUE;
        child_in = CreateFileA(input_file.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    std::string line = quoted(program);
    for (const std::string& s : switches) {
        line += ' ';
        line += quoted(s);
    }
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = child_in;
    start.hStdOutput = child_out;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    bool started = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  dir_.c_str(), &start, &info);
    CloseHandle(child_in);
    // While the parent held this write end, PeekNamedPipe would not fail when the child ends, and
    // read_chunk would run into its time-out.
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
    while (in_ != -1 && done < text.size()) {
        DWORD n = 0;
        if (!WriteFile(HANDLE(in_), text.data() + done, DWORD(text.size() - done), &n, nullptr) || n == 0)
            return;
        done += n;
    }
}

void EngineProcess::close_input()
{
    if (in_ != -1)
        CloseHandle(HANDLE(in_));
    in_ = -1;
}

int EngineProcess::read_chunk(char* chunk, int size, int ms)
{
    // Pipes here have no wait with a time-out: look every millisecond.
    ULONGLONG deadline = GetTickCount64() + ULONGLONG(ms);
    while (GetTickCount64() <= deadline) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(HANDLE(out_), nullptr, 0, nullptr, &waiting, nullptr))
            return 0; // the engine closed its output
        // ReadFile would block on an empty pipe, so it runs only when bytes are waiting. With 5000
        // waiting and a 4096-byte chunk, 904 remain for the next call.
        if (waiting > 0) {
            DWORD n = 0;
            if (!ReadFile(HANDLE(out_), chunk, waiting < DWORD(size) ? waiting : DWORD(size), &n, nullptr))
                return 0;
            return int(n);
        }
        Sleep(1);
    }
    return -1;
}

int EngineProcess::reap(bool kill_first)
{
    HANDLE h = HANDLE(process_);
    if (kill_first)
        TerminateProcess(h, 1);
    WaitForSingleObject(h, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(h, &code);
    CloseHandle(h);
    return int(code);
}
