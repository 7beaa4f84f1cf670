/*
 * Starts the program with fork and execv, joins its standard input and output to pipes or a
 * pseudo-terminal, and collects its exit status. The constructor leaves the child's pid in
 * process_ and the parent's ends in in_ and out_, where -1 means closed or never opened.
 * ends_within, read_chunk and reap can each reap the child; waitpid gives its status only once, so
 * exited_ records that this has happened and status_ keeps the result.
 */
#include "engine_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

bool terminal_input_available()
{
    return true;
}

// A pseudo-terminal: the controlling side in to_child[1], the terminal's own
// name in name.
static bool open_terminal(int* to_child, std::string* name)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return false;
    if (grantpt(master) || unlockpt(master) || !ptsname(master)) {
        close(master);
        return false;
    }
    *name = ptsname(master);
    // The child opens the terminal by name itself, so there is no reading end to pass on.
    to_child[0] = -1;
    to_child[1] = master;
    return true;
}

EngineProcess::EngineProcess(const std::vector<std::string>& switches, const std::string& dir,
                             const std::string& program, const std::string& input_file, StdinForm form,
                             bool full_nonblocking_output)
{
    dir_ = std::string(::testing::TempDir()) + dir;
    mkdir(dir_.c_str(), 0755);
    int to_child[2], from_child[2];
    std::string terminal;
    bool typed = input_file.empty() && form == STDIN_TERMINAL;
    if (!(typed ? open_terminal(to_child, &terminal) : pipe(to_child) == 0) || pipe(from_child))
        return;
    // O_NONBLOCK belongs to the open pipe end, which the child shares after fork, so it holds for
    // the program too. The loop stops when a write fails because the pipe is full.
    if (full_nonblocking_output) {
        fcntl(from_child[1], F_SETFL, fcntl(from_child[1], F_GETFL) | O_NONBLOCK);
        const std::string blank_lines(4096, '\n');
        while (::write(from_child[1], blank_lines.data(), blank_lines.size()) > 0) {
        }
    }
    int file = input_file.empty() ? -1 : open(input_file.c_str(), O_RDONLY);
    pid_t pid = fork();
    if (pid == 0) {
        if (!terminal.empty()) {
            // A session of its own, so the terminal becomes its controlling one.
            setsid();
            to_child[0] = open(terminal.c_str(), O_RDWR);
        }
        dup2(file >= 0 ? file : to_child[0], 0);
        if (file < 0 && form == STDIN_CLOSED)
            close(0);
        dup2(from_child[1], 1);
        // While the child held this writing end, its own input would never reach an end.
        close(to_child[1]);
        close(from_child[0]);
        // A failed chdir or execv ends the child with code 127; _exit keeps it from flushing
        // output buffers copied from the test program.
        if (chdir(dir_.c_str()) != 0)
            _exit(127);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& s : switches)
            argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (to_child[0] >= 0)
        close(to_child[0]);
    // If the parent kept this writing end open, its reads would never see the end of the output.
    close(from_child[1]);
    if (file >= 0 || form == STDIN_CLOSED) {
        if (file >= 0)
            close(file);
        close(to_child[1]);
        to_child[1] = -1;
    }
    process_ = pid;
    in_ = to_child[1];
    out_ = from_child[0];
    // Writing to a program that has ended then fails with an error instead of killing the tests.
    signal(SIGPIPE, SIG_IGN);
}

EngineProcess::~EngineProcess()
{
    close_input();
    if (out_ >= 0)
        close(int(out_));
    if (process_ > 0 && !exited_) {
        kill(pid_t(process_), SIGKILL);
        waitpid(pid_t(process_), nullptr, 0);
    }
}

void EngineProcess::write(const std::string& text)
{
    size_t done = 0;
    // A pipe may take only part of the text, so the rest is offered again from done onwards.
    while (in_ >= 0 && done < text.size()) {
        ssize_t n = ::write(int(in_), text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

void EngineProcess::close_input()
{
    if (in_ >= 0)
        close(int(in_));
    in_ = -1;
}

void EngineProcess::close_output()
{
    if (out_ >= 0)
        close(int(out_));
    out_ = -1;
    ended_ = true;
}

bool EngineProcess::ends_within(int ms)
{
    constexpr int SLICE_MS = 10;
    for (int waited = 0; !exited_ && process_ > 0; waited += SLICE_MS) {
        if (waitpid(pid_t(process_), &status_, WNOHANG) == pid_t(process_))
            exited_ = true;
        else if (waited >= ms)
            return false;
        else
            usleep(SLICE_MS * 1000);
    }
    return exited_;
}

int EngineProcess::read_chunk(char* chunk, int size, int ms)
{
    constexpr int SLICE_MS = 100; // how often the program's end is looked at
    for (int waited = 0;;) {
        // The wait is cut into slices so that an exit is noticed even while the pipe stays open.
        // With ms at 250 the slices are 100, 100 and 50, then -1 is returned.
        int slice = exited_ ? 0 : ms - waited < SLICE_MS ? ms - waited : SLICE_MS;
        pollfd pfd{int(out_), POLLIN, 0};
        if (poll(&pfd, 1, slice) > 0) {
            ssize_t n = read(int(out_), chunk, size_t(size));
            return n > 0 ? int(n) : 0;
        }
        if (exited_)
            return 0; // all it wrote has been read
        waited += slice;
        // After the exit is seen the loop goes round again with a slice of 0, so output written
        // just before the end is still read.
        if (process_ > 0 && waitpid(pid_t(process_), &status_, WNOHANG) == pid_t(process_))
            exited_ = true;
        else if (waited >= ms)
            return -1;
    }
}

int EngineProcess::reap(bool kill_first)
{
    if (process_ <= 0)
        return -1;
    if (!exited_) {
        if (kill_first)
            kill(pid_t(process_), SIGKILL);
        waitpid(pid_t(process_), &status_, 0);
        exited_ = true;
    }
    // A kill made here for a hang is not reported as a signal that ended the program.
    end_signal_ = WIFSIGNALED(status_) && !kill_first ? WTERMSIG(status_) : 0;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}
