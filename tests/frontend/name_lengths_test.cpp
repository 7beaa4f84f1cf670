// The longest file name or folder list a user may give is 1023 characters as
// the system counts them (UTF-16 units on Windows, code points elsewhere),
// not bytes of UTF-8: through the real program, names of letters of 2, 3 and
// 4 bytes are taken whole up to that length, by "setoption", the
// configuration file and the switches, and refused beyond it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine_process.h"
#include "launch.h"
#include "support/engine_tables.h"

namespace fs = std::filesystem;

namespace {

class NameLengths : public LaunchTest {};

constexpr int LONGEST = 1023;
const std::string refused = " refused: longer than 1023 characters";

struct Letter {
    const char* utf8;
    int chars;         // as the Linux program counts it
    int windows_chars; // as the Windows program counts it
};

const Letter cyrillic{"\xD1\x88", 1, 1};            // 2 bytes
const Letter chinese{"\xE6\xA3\x8B", 1, 1};         // 3 bytes
const Letter horse{"\xF0\x9F\x90\xB4", 1, 2};       // 4 bytes, beyond UTF-16's first plane

int width(const Letter& l, const Launch& launch)
{
    return runs_windows_program(launch) ? l.windows_chars : l.chars;
}

// A name of exactly chars characters for the launch: the letter, then 'x'
// where the letter does not fit.
std::string name_of(const Letter& l, int chars, const Launch& launch)
{
    std::string s;
    int n = 0;
    for (; n + width(l, launch) <= chars; n += width(l, launch))
        s += l.utf8;
    return s + std::string(size_t(chars - n), 'x');
}

RunResult run(const Launch& launch, const std::vector<std::string>& switches, const std::string& input)
{
    return run_engine(launch_args(launch, switches), input, test_dir(), launch.program);
}

} // namespace

TEST_P(NameLengths, CountCharactersNotBytes)
{
    struct Name {
        std::string text;
        bool taken;
    };
    std::vector<Name> names;
    for (const Letter& l : {cyrillic, chinese, horse})
        for (int chars : {LONGEST, LONGEST + 1})
            names.push_back({name_of(l, chars, GetParam()), chars <= LONGEST});
    ASSERT_EQ(names[2].text.size(), size_t(3 * LONGEST)) << "1023 letters of 3 bytes";

    // "setoption" and a line of the configuration file: the name as it was
    // stored, whole, or the refusal.
    const fs::path config = fs::path(::testing::TempDir()) / (test_dir() + ".cfg");
    std::string input;
    std::vector<std::string> expected_set, expected_config;
    {
        std::ofstream out(config);
        for (const Name& n : names) {
            input += "setoption name OwnBook_File value " + n.text + "\n";
            out << "OwnBook2_File = " << n.text << "\n";
            expected_set.push_back("info string OwnBook_File" + (n.taken ? " set to '" + n.text + "'" : refused));
            expected_config.push_back("info string OwnBook2_File" + (n.taken ? " set to '" + n.text + "'" : refused));
        }
    }
    RunResult r = run(GetParam(), {}, input + "quit\n");
    EXPECT_EQ(lines_with(r.lines, "info string OwnBook_File"), expected_set);
    r = run(GetParam(), {"-cfg", config.string(), "-mkconfig"}, "");
    EXPECT_EQ(lines_with(r.lines, "info string OwnBook2_File"), expected_config);
    EXPECT_EQ(r.exit_code, 0);
    fs::remove(config);

    // A switch: a name taken reaches the files layer whole (the file does not
    // exist, and its whole name is reported); a longer one ends the run.
    for (const Name& n : names) {
        r = run(GetParam(), {"-cfg", n.text}, "quit\n");
        if (n.taken) {
            EXPECT_EQ(lines_with(r.lines, "info string can't open " + n.text + ": ").size(), 1u) << n.text;
        } else {
            EXPECT_EQ(r.lines, std::vector<std::string>{"info string -cfg" + refused}) << n.text;
        }
        EXPECT_EQ(r.exit_code, 1) << n.text;
    }
}

// A folder of 604 characters, most of them Cyrillic (over 1,100 bytes),
// holding a table: found by every way a folder is given.
TEST_P(NameLengths, LongCyrillicFolderHoldsItsTables)
{
    const bool windows = runs_windows_program(GetParam());
    const fs::path base = fs::path(::testing::TempDir()) / (test_dir() + "_folder");
    fs::remove_all(base);
    fs::create_directories(base);
    // The folder's name as the program takes it, and its folders below base.
    std::string name = windows ? windows_full_name(base.string()) : fs::absolute(base).string();
    const int total = 604;
    const int left = total - int(name.size());
    const int folders = (left + 100) / 101; // a separator and at most 100 letters each
    std::vector<std::string> parts;
    for (int i = 0, letters = left - folders; i < folders; i++) {
        int here = letters / (folders - i);
        letters -= here;
        std::string part;
        for (int k = 0; k < here; k++)
            part += cyrillic.utf8;
        parts.push_back(part);
        name += (windows ? "\\" : "/") + part;
    }
    std::vector<fs::path> made = {base};
    for (const std::string& part : parts) {
        made.push_back(made.back() / fs::path(reinterpret_cast<const char8_t*>(part.c_str())));
        fs::create_directory(made.back());
    }
    const fs::path folder = made.back();
    for (const char* table : {"KRvK.rtbw", "KRvK.rtbz"}) {
        fs::copy_file(testdata_path("syzygy/") + table, folder / table);
        fs::permissions(folder / table, fs::perms::owner_write, fs::perm_options::add);
    }
    int chars = 0;
    for (unsigned char c : name)
        chars += (c & 0xC0) != 0x80;
    ASSERT_EQ(chars, total);
    ASSERT_GT(name.size(), 1100u);
    const fs::path config = base / "tables.cfg";
    std::ofstream(config) << "SyzygyPath = " << name << "\n";

    const std::string table_go = "position fen k7/8/8/8/7K/8/8/5R2 w - -\ngo depth 3\n";
    struct Case {
        std::vector<std::string> switches;
        std::string input;
    } cases[] = {
        {{}, "setoption name SyzygyPath value " + name + "\n" + table_go},
        {{"-tbpath", name}, table_go},
        {{"-cfg", config.string()}, table_go},
    };
    for (const Case& c : cases) {
        RunResult r = run(GetParam(), c.switches, c.input);
        std::vector<std::string> found = lines_with(r.lines, "info string found ");
        ASSERT_FALSE(found.empty()) << c.input;
        for (const std::string& l : found)
            EXPECT_EQ(l, "info string found 1 tablebases") << c.input;
        bool table_score = false;
        for (const std::string& l : lines_with(r.lines, "info depth"))
            table_score = table_score || l.find(" score cp 9800 ") != std::string::npos;
        EXPECT_TRUE(table_score) << c.input;
        EXPECT_EQ(r.exit_code, 0) << c.input;
    }
    // Folder by folder: the Windows C++ library's remove_all stops at MAX_PATH.
    for (const char* table : {"KRvK.rtbw", "KRvK.rtbz"})
        fs::remove(folder / table);
    fs::remove(config);
    for (size_t i = made.size(); i-- > 0;)
        fs::remove(made[i]);
}

INSTANTIATE_TEST_SUITE_P(Launches, NameLengths, ::testing::ValuesIn(all_launches()), launch_name);
