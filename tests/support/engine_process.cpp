/*
 * Cuts the program's raw output into lines and builds the whole-run helpers on that. read_chunk
 * delivers bytes, next_line gathers them in buffer_ and takes one line off its front, and the
 * other readers loop over it until ended_ says no more bytes will come. A hang noticed in
 * read_line sets hung_, which wait_exit passes to reap so that the program is killed instead of
 * waited for.
 */
#include "engine_process.h"

#include <gtest/gtest.h>

// Long enough for a sanitizer build on a busy machine; only a hang reaches it.
constexpr int HANG_MS = 60000;

bool EngineProcess::read_line(std::string* line)
{
    int r = next_line(line, HANG_MS);
    if (r < 0) {
        ADD_FAILURE() << "the engine printed nothing for " << HANG_MS / 1000 << " s";
        ended_ = hung_ = true;
    }
    return r > 0;
}

bool EngineProcess::wait_for(const std::string& prefix, int ms)
{
    std::string line;
    while (next_line(&line, ms) > 0)
        if (line.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

int EngineProcess::next_line(std::string* line, int ms)
{
    for (;;) {
        // The buffer is searched before ended_ is looked at, so whole lines already received are
        // still handed out after the end. With "a\r\nb" buffered, end is 2 and the line is "a";
        // "b" stays for a later call.
        size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            // A Windows program ends its lines with CR LF.
            size_t len = end > 0 && buffer_[end - 1] == '\r' ? end - 1 : end;
            *line = buffer_.substr(0, len);
            buffer_.erase(0, end + 1);
            return 1;
        }
        if (ended_)
            return 0;
        char chunk[4096];
        int n = read_chunk(chunk, int(sizeof chunk), ms);
        if (n < 0)
            return -1;
        if (n == 0)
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
    // next_line leaves a last piece without '\n' in the buffer; the added mark keeps it from
    // passing for a whole line.
    if (!buffer_.empty())
        lines.push_back(buffer_ + "<no line end>");
    buffer_.clear();
    return lines;
}

int EngineProcess::wait_exit()
{
    if (process_ == -1)
        return -1;
    // Reading first keeps the program from blocking on a full output pipe while its exit is
    // awaited.
    if (!ended_)
        read_to_end();
    int code = reap(hung_);
    process_ = -1;
    return code;
}

RunResult run_engine(const std::vector<std::string>& switches, const std::string& input, const std::string& dir,
                     const std::string& program)
{
    EngineProcess e(switches, dir, program);
    e.write(input);
    // A program that reads its input to the end needs this close to see that end.
    e.close_input();
    RunResult r;
    r.lines = e.read_to_end();
    r.exit_code = e.wait_exit();
    return r;
}

std::string test_dir()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("ormick_") + info->test_suite_name() + "_" + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_'; // parameterised tests' names
    return name;
}

std::vector<std::string> lines_with(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0)
            found.push_back(l);
    return found;
}
