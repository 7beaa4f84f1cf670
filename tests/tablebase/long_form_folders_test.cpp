// Table folders in Windows' long form ("\\?\C:\...", which takes '\' as its
// only separator), through the real Windows program: they find the same
// tables as the folder's plain name, with or without a final '\', and the
// tables are read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"
#include "launch.h"
#include "support/engine_tables.h"

namespace {

class LongFormFolders : public LaunchTest {};

const char found_prefix[] = "info string found ";

// The counts of every "found N tablebases" line of a run, in order.
std::vector<int> found_counts(const std::vector<std::string>& lines)
{
    std::vector<int> counts;
    for (const std::string& l : lines_with(lines, found_prefix))
        counts.push_back(std::stoi(l.substr(sizeof found_prefix - 1)));
    return counts;
}

} // namespace

TEST_P(LongFormFolders, FindAndReadTheirTables)
{
    if (!runs_windows_program(GetParam()))
        GTEST_SKIP() << "the long form is a Windows name";
    const std::string plain = windows_full_name(testdata_path("syzygy"));
    const std::vector<std::string> folders = {
        "\\\\?\\" + plain,
        "\\\\?\\" + plain + "\\",
        "\\\\?\\" + windows_full_name(testdata_path("nosuch")) + ";\\\\?\\" + plain + "\\",
    };
    const std::string table_go = "position fen k7/8/8/8/7K/8/8/5R2 w - -\ngo depth 3\n";

    std::string input = "setoption name SyzygyPath value " + plain + "\n";
    for (const std::string& f : folders)
        input += "setoption name SyzygyPath value " + f + "\n";
    RunResult r = run_engine(launch_args(GetParam(), {}), input + table_go, test_dir(), GetParam().program);
    std::vector<int> counts = found_counts(r.lines);
    ASSERT_EQ(counts.size(), folders.size() + 1);
    ASSERT_GT(counts[0], 0) << "the plain name finds the tables";
    for (size_t i = 0; i < folders.size(); i++)
        EXPECT_EQ(counts[i + 1], counts[0]) << folders[i];
    // The last folder's tables were read: the search scores the rook win.
    bool table_score = false;
    for (const std::string& l : lines_with(r.lines, "info depth"))
        table_score = table_score || l.find(" score cp 9800 ") != std::string::npos;
    EXPECT_TRUE(table_score);

    for (const std::string& f : folders) {
        RunResult s = run_engine(launch_args(GetParam(), {"-tbpath", f}), "isready\nquit\n", test_dir(),
                                 GetParam().program);
        EXPECT_EQ(found_counts(s.lines), std::vector<int>{counts[0]}) << f;
        EXPECT_EQ(s.exit_code, 0) << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Launches, LongFormFolders, ::testing::ValuesIn(all_launches()), launch_name);
