// A host that runs the engine as a Windows GUI does: its standard input and
// output are pipes from CreatePipe, the engine started by CreateProcessW. It
// prints the time from a command to its answer, median and maximum of RUNS,
// one line per command: "<command>|<median ms>|<max ms>". First comes the
// floor the system's pipes set: a line's way to a child that echoes it, and
// back ("echo"). For benchmarks only.
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>
#include <windows.h>

namespace {

constexpr int RUNS = 20;

struct Child {
    HANDLE to, from, process;
    std::string pending;
};

bool start(Child* c, const wchar_t* program, const wchar_t* extra)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_in, child_out;
    if (!CreatePipe(&child_in, &c->to, &inherit, 0) || !CreatePipe(&c->from, &child_out, &inherit, 0))
        return false;
    SetHandleInformation(c->to, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(c->from, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = child_in;
    start.hStdOutput = child_out;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    std::wstring line = std::wstring(L"\"") + program + L"\" " + extra;
    bool started = CreateProcessW(program, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &info);
    CloseHandle(child_in);
    CloseHandle(child_out);
    c->process = info.hProcess;
    return started;
}

void send(Child* c, const std::string& line)
{
    std::string text = line + "\n";
    DWORD n = 0;
    WriteFile(c->to, text.data(), DWORD(text.size()), &n, nullptr);
}

// Reads lines until one begins with prefix; false at the end of the output.
bool read_until(Child* c, const std::string& prefix)
{
    for (;;) {
        size_t end;
        while ((end = c->pending.find('\n')) != std::string::npos) {
            bool found = c->pending.compare(0, prefix.size(), prefix) == 0;
            c->pending.erase(0, end + 1);
            if (found)
                return true;
        }
        char chunk[4096];
        DWORD n = 0;
        if (!ReadFile(c->from, chunk, sizeof chunk, &n, nullptr) || n == 0)
            return false;
        c->pending.append(chunk, n);
    }
}

double now_ms()
{
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

void report(Child* c, const std::string& name, const std::string& command, const std::string& answer,
            bool new_game)
{
    std::vector<double> times;
    for (int i = 0; i < RUNS; i++) {
        if (new_game) {
            send(c, "position startpos moves e2e4 e7e5");
            send(c, "isready");
            if (!read_until(c, "readyok"))
                return;
        }
        double start = now_ms();
        send(c, command);
        if (!read_until(c, answer))
            return;
        times.push_back(now_ms() - start);
    }
    std::sort(times.begin(), times.end());
    std::printf("%s|%.3f|%.3f\n", name.c_str(), (times[RUNS / 2 - 1] + times[RUNS / 2]) / 2, times.back());
    std::fflush(stdout);
}

int echo()
{
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
    char chunk[4096];
    DWORD n = 0, written = 0;
    while (ReadFile(in, chunk, sizeof chunk, &n, nullptr) && n > 0)
        WriteFile(out, chunk, n, &written, nullptr);
    return 0;
}

// A command as the engine reads it, in UTF-8.
std::string utf8(const wchar_t* text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, s.data(), n, nullptr, nullptr);
    s.resize(s.size() - 1);
    return s;
}

} // namespace

// wmain (linked with -municode): the engine's name in UTF-16 as the system
// gives it, passed on to CreateProcessW as it is.
int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && !std::wcscmp(argv[1], L"-echo"))
        return echo();
    if (argc < 2) {
        std::fprintf(stderr, "usage: ormick-gui-host engine.exe go-command...\n");
        return 2;
    }
    wchar_t self[MAX_PATH];
    Child floor, engine;
    if (!GetModuleFileNameW(nullptr, self, MAX_PATH) || !start(&floor, self, L"-echo") || !start(&engine, argv[1], L""))
        return 1;
    report(&floor, "echo", "isready", "isready", false);
    CloseHandle(floor.to);
    WaitForSingleObject(floor.process, INFINITE);
    send(&engine, "uci");
    read_until(&engine, "uciok");
    report(&engine, "isready", "isready", "readyok", false);
    for (int i = 2; i < argc; i++)
        report(&engine, utf8(argv[i]), utf8(argv[i]), "bestmove", true);
    send(&engine, "quit");
    WaitForSingleObject(engine.process, INFINITE);
    return 0;
}
