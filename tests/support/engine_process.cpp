#include "engine_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

// Long enough for a sanitizer build on a busy machine; only a hang reaches it.
constexpr int HANG_MS = 60000;

EngineProcess::EngineProcess(const std::vector<std::string>& switches, const std::string& dir, const char* program)
{
    dir_ = std::string(::testing::TempDir()) + dir;
    mkdir(dir_.c_str(), 0755);
    int to_child[2], from_child[2];
    if (pipe(to_child) || pipe(from_child))
        return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(to_child[0], 0);
        dup2(from_child[1], 1);
        close(to_child[1]);
        close(from_child[0]);
        if (chdir(dir_.c_str()) != 0)
            _exit(127);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const std::string& s : switches)
            argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
    signal(SIGPIPE, SIG_IGN);
}

EngineProcess::~EngineProcess()
{
    close_input();
    if (out_ >= 0)
        close(out_);
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void EngineProcess::write(const std::string& text)
{
    size_t done = 0;
    while (in_ >= 0 && done < text.size()) {
        ssize_t n = ::write(in_, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

void EngineProcess::close_input()
{
    if (in_ >= 0)
        close(in_);
    in_ = -1;
}

bool EngineProcess::read_line(std::string* line)
{
    for (;;) {
        size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            *line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return true;
        }
        if (ended_)
            return false;
        pollfd pfd{out_, POLLIN, 0};
        if (poll(&pfd, 1, HANG_MS) <= 0) {
            ADD_FAILURE() << "the engine printed nothing for " << HANG_MS / 1000 << " s";
            ended_ = hung_ = true;
            return false;
        }
        char chunk[4096];
        ssize_t n = read(out_, chunk, sizeof chunk);
        if (n <= 0)
            ended_ = true;
        else
            buffer_.append(chunk, size_t(n));
    }
}

std::vector<std::string> EngineProcess::read_until(const std::string& prefix)
{
    std::vector<std::string> lines;
    std::string line;
    while (read_line(&line)) {
        lines.push_back(line);
        if (line.compare(0, prefix.size(), prefix) == 0)
            return lines;
    }
    ADD_FAILURE() << "no line beginning with '" << prefix << "'";
    return lines;
}

std::vector<std::string> EngineProcess::read_to_end()
{
    std::vector<std::string> lines;
    std::string line;
    while (read_line(&line))
        lines.push_back(line);
    if (!buffer_.empty())
        lines.push_back(buffer_ + "<no line end>");
    buffer_.clear();
    return lines;
}

int EngineProcess::wait_exit()
{
    if (pid_ <= 0)
        return -1;
    int status = 0;
    if (!ended_)
        read_to_end();
    if (hung_)
        kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunResult run_engine(const std::vector<std::string>& switches, const std::string& input, const std::string& dir)
{
    EngineProcess e(switches, dir);
    e.write(input);
    e.close_input();
    RunResult r;
    r.lines = e.read_to_end();
    r.exit_code = e.wait_exit();
    return r;
}

std::string test_dir()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("ormick_") + info->test_suite_name() + "_" + info->name();
}

std::vector<std::string> lines_with(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0)
            found.push_back(l);
    return found;
}
