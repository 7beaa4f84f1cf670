/*
 * Checks the text output layer: formatting into a bounded buffer, and lines that go to stdout and,
 * when logging is on, to ormick.log. The log tests work in a temporary directory because the log's
 * name is relative, and they compare the file with the captured stdout.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "frontend/output.h"
#include "frontend/settings.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs each log test in a fresh temporary working directory.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_dir = fs::current_path();
        dir = fs::temp_directory_path() / ("ormick_log_test_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        settings_init_defaults();
        // A log left open earlier would make open_log_file keep the old file instead of starting
        // one in this directory.
        close_log_file();
    }
    void TearDown() override
    {
        close_log_file();
        // Leave the directory before it is removed.
        fs::current_path(old_dir);
        fs::remove_all(dir);
    }
    fs::path old_dir, dir;
};

} // namespace

TEST(FormatText, CutsAndAlwaysTerminates)
{
    char buf[8];
    // Filled with non-zero bytes, so a missing terminator would show. Seven characters and the
    // terminator fit: "abcdef-12345" becomes "abcdef-".
    std::memset(buf, 'z', sizeof buf);
    format_text(buf, sizeof buf, "%s-%d", "abcdef", 12345);
    EXPECT_STREQ(buf, "abcdef-");
    format_text(buf, sizeof buf, "%d", 42);
    EXPECT_STREQ(buf, "42");
}

TEST_F(LogTest, PrintLineReachesStdoutAndLog)
{
    settings.Log = 1;
    open_log_file();
    ASSERT_NE(log_file, nullptr);
    testing::internal::CaptureStdout();
    print_line("readyok");
    print_line("error setting timer resolution\n");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "readyok\nerror setting timer resolution\n\n");
    // Read while the log is still open, so the text must already have been flushed.
    EXPECT_EQ(read_file("ormick.log"), out);
}

TEST_F(LogTest, OpeningDeletesOldLogAndReopeningAppends)
{
    { std::ofstream("ormick.log") << "old run\n"; }
    settings.Log = 1;
    open_log_file();
    testing::internal::CaptureStdout();
    print_line("first");
    // The file stays open; the setting alone keeps the line out.
    settings.Log = 0;
    print_line("not logged");
    settings.Log = 1;
    open_log_file();  // already open: neither deleted nor emptied
    print_line("second");
    log_line("CMD: isready");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "first\nnot logged\nsecond\n");
    EXPECT_EQ(read_file("ormick.log"), "first\nsecond\nCMD: isready\n");
}
