// Files named by the user, through the real program: names with non-ASCII
// letters open on every system, and a file that a run needs but cannot open
// is reported with its reason.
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

class MissingFiles : public ::testing::TestWithParam<Launch> {};
class NonAsciiNames : public ::testing::TestWithParam<Launch> {};
class CommandLineWords : public ::testing::TestWithParam<Launch> {};
class EmptyFileNames : public ::testing::TestWithParam<Launch> {};

RunResult run(const Launch& launch, const std::vector<std::string>& switches, const std::string& input)
{
    return run_engine(launch_args(launch, switches), input, test_dir(), launch.program);
}

bool has_prefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    return !lines_with(lines, prefix).empty();
}

std::string shown(const std::vector<std::string>& words)
{
    std::string s;
    for (const std::string& w : words)
        s += w + " ";
    return s;
}

// A copy of read-only test data that the test can delete again (Windows
// refuses to delete a read-only file).
void copy_writable(const fs::path& from, const fs::path& to)
{
    fs::copy_file(from, to);
    fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
}

// The smallest network the loader takes: the input layout of the built-in
// one, four units, all weights zero.
void write_small_network(const fs::path& path)
{
    const int header[7] = {537, 1, 1792, 32, 4, 0, 5};
    const int weights = (1792 + 32) * 4 + 5 * 4 + 5 + 8;
    std::ofstream out(path, std::ios::binary);
    for (int v : header)
        out.put(char(v & 0xFF)).put(char(v >> 8));
    out.put(char(weights & 0xFF)).put(char(weights >> 8)).put(0).put(0);
    out << std::string(2 * weights, '\0');
}

} // namespace

// Every switch that reads a file ends the run with exit code 1 and the
// file's name when the file cannot be opened; so does a tool output that
// cannot be created. The engine's own resources do not end it: a missing
// book is reported, a missing table folder gives no tables.
TEST_P(MissingFiles, ToolsFailAndTheEngineGoesOn)
{
    if (!GetParam().unavailable.empty())
        GTEST_SKIP() << GetParam().unavailable;
    const std::string games = testdata_path("games.pgn");
    struct Case {
        std::vector<std::string> switches;
        std::string message; // the start of a line the run prints; the reason follows a ": "
        int exit_code;
    } cases[] = {
        {{"-mkbook", "nosuch.pgn"}, "info string can't open nosuch.pgn: ", 1},
        {{"-scan_pgn1", "nosuch.pgn"}, "info string can't open nosuch.pgn: ", 1},
        {{"-scan_pgn2", "nosuch.pgn"}, "info string can't open nosuch.pgn: ", 1},
        {{"-scan_pgn3", "nosuch.pgn"}, "info string can't open nosuch.pgn: ", 1},
        {{"-scan_pgn4", "nosuch.pgn"}, "info string can't open nosuch.pgn: ", 1},
        {{"-mktune1", "nosuch.epd"}, "info string can't open nosuch.epd: ", 1},
        {{"-mktune2", "nosuch.epd"}, "info string can't open nosuch.epd: ", 1},
        {{"-anepd", "nosuch.epd"}, "info string can't open nosuch.epd: ", 1},
        {{"-cfg", "nosuch.cfg"}, "info string can't open nosuch.cfg: ", 1},
        {{"-scan_pgn3", games, "-o", "/nonexistent/out.epd"}, "info string can't open /nonexistent/out.epd: ", 1},
        {{"-book", "nosuch.bin"}, "info string can't open nosuch.bin: ", 0},
        {{"-tbpath", "/nonexistent/syzygy"}, "info string found 0 tablebases", 0},
    };
    for (const Case& c : cases) {
        RunResult r = run(GetParam(), c.switches, "isready\nquit\n");
        std::vector<std::string> found = lines_with(r.lines, c.message);
        ASSERT_EQ(found.size(), 1u) << shown(c.switches);
        if (c.message.back() == ' ') {
            EXPECT_GT(found[0].size(), c.message.size()) << shown(c.switches) << ": the reason follows";
        }
        EXPECT_EQ(r.exit_code, c.exit_code) << shown(c.switches);
        EXPECT_EQ(has_prefix(r.lines, "readyok"), c.exit_code == 0) << shown(c.switches);
    }
}

// A folder named in four scripts, with spaces, holds every kind of file the
// engine opens by a user's name. Its name comes in UTF-8 over the pipe (as
// most interfaces write) and on the command line (where Windows gives the
// program the system's own UTF-16 words, of which the code page would lose
// all but the Latin letters).
TEST_P(NonAsciiNames, FilesInAFolderOfManyScriptsOpen)
{
    if (!GetParam().unavailable.empty())
        GTEST_SKIP() << GetParam().unavailable;
    const fs::path base = fs::path(::testing::TempDir()) / (test_dir() + "_files");
    const char* name = "B\xC3\xBC" "cher Jos\xC3\xA9 \xD1\x88\xD0\xB0\xD1\x85\xD0\xBC\xD0\xB0\xD1\x82\xD1\x8B \xE6\xA3\x8B";
    const fs::path folder = base / fs::path(reinterpret_cast<const char8_t*>(name));
    fs::remove_all(base);
    fs::create_directories(folder);
    // Also "Bücher", for the console, which takes no name with spaces.
    const fs::path latin = base / fs::path(u8"B\u00fccher");
    fs::create_directories(latin);
    copy_writable(testdata_path("book.bin"), folder / "buch.bin");
    write_small_network(folder / "netz.nn");
    for (const char* table : {"KRvK.rtbw", "KRvK.rtbz"})
        copy_writable(testdata_path("syzygy/") + table, folder / table);
    std::ofstream(folder / "ormick.cfg") << "MultiPV = 3\n";
    for (const fs::path& f : {folder, latin})
        std::ofstream(f / "partie.pgn") << "[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n";
    std::ofstream(folder / "aufgaben.epd") << "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm Rd8#; id \"mate\";\n";

    const std::string utf8 = base.string() + "/" + name;
    const std::string latin_utf8 = base.string() + "/B\xC3\xBC" "cher";
    const std::string book_game = "setoption name OwnBook value true\nsetoption name OwnBook_File value ";
    const std::string book_go = "/buch.bin\nposition startpos\ngo wtime 60000 btime 60000\n";
    const std::string go = "position startpos\ngo wtime 60000 btime 60000\n";
    const std::string table_go = "position fen k7/8/8/8/7K/8/8/5R2 w - -\ngo depth 3\n";
    struct Case {
        std::vector<std::string> switches;
        std::string input;
        std::string expected; // the start of a line the run prints
        std::string written;  // a file in the folder the run writes, or empty
    };
    const Case cases[] = {
        {{}, book_game + utf8 + book_go, "info string book move is ", ""},
        {{}, "setoption name NN_File value " + utf8 + "/netz.nn\n", "info string loaded " + utf8 + "/netz.nn", ""},
        {{}, "setoption name SyzygyPath value " + utf8 + "\n" + table_go, "info string found 1 tablebases", ""},
        {{}, "setoption name ConfigFilePath value " + utf8 + "/ormick.cfg\n", "info string MultiPV set to 3", ""},
        {{"-cfg", utf8 + "/ormick.cfg", "-mkconfig"}, "", "info string MultiPV set to 3", ""},
        {{"-book", utf8 + "/buch.bin"}, "setoption name OwnBook value true\n" + go, "info string book move is ", ""},
        {{"-tbpath", utf8}, table_go, "info string found 1 tablebases", ""},
        {{"-c"}, "load " + latin_utf8 + "/partie.pgn\nquit\n",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -", ""},
        {{"-mkbook", utf8 + "/partie.pgn"}, "", "done", ""},
        {{"-scan_pgn3", utf8 + "/partie.pgn", "-o", utf8 + "/stellungen.epd"}, "", "games= 1", "stellungen.epd"},
        {{"-anepd", utf8 + "/aufgaben.epd", "-o", utf8 + "/analyse.epd", "-d", "2"}, "", "Analyzing ", "analyse.epd"},
    };
    for (const Case& c : cases) {
        std::string what = shown(c.switches) + c.input;
        RunResult r = run(GetParam(), c.switches, c.input);
        EXPECT_TRUE(has_prefix(r.lines, c.expected)) << what;
        EXPECT_FALSE(has_prefix(r.lines, "info string can't")) << what;
        EXPECT_EQ(r.exit_code, 0) << what;
        if (!c.written.empty()) {
            EXPECT_TRUE(fs::exists(folder / c.written)) << what;
        }
    }
    // The tables were not only found but read: the search scores the rook win.
    RunResult r = run(GetParam(), {}, cases[2].input);
    bool table_score = false;
    for (const std::string& l : lines_with(r.lines, "info depth"))
        table_score = table_score || l.find(" score cp 9800 ") != std::string::npos;
    EXPECT_TRUE(table_score);
    fs::remove_all(base);
}

// A name on the command line reaches the engine whole, whatever its letters
// and whatever the quoting it needed: a file that cannot be opened is
// reported by the name the engine took.
TEST_P(CommandLineWords, NamesArriveWhole)
{
    if (!GetParam().unavailable.empty())
        GTEST_SKIP() << GetParam().unavailable;
    const std::vector<std::string> names = {
        "nosuch file.cfg",
        "tab\there.cfg",
        "back\\slash\\",
        "two\\\\\"quoted\" words\\\\.cfg",
        "\xD1\x88\xD0\xB0\xD1\x85\xD0\xBC\xD0\xB0\xD1\x82\xD1\x8B.cfg",
        "\xE6\xA3\x8B \xE8\xAD\x9C.cfg",
        "Jos\xC3\xA9 \xF0\x9F\x90\xB4.cfg",
        // "Ã©", whose code-page bytes would read as the UTF-8 of "é".
        "\xC3\x83\xC2\xA9.cfg",
    };
    for (const std::string& name : names) {
        RunResult r = run(GetParam(), {"-cfg", name}, "");
        EXPECT_EQ(lines_with(r.lines, "info string can't open " + name + ": ").size(), 1u) << name;
        EXPECT_EQ(r.exit_code, 1) << name;
    }
}

// A name is read as UTF-8 and nothing else: the file whose name the bytes
// of "é" spell in a code page (1252: "Ã©") is another file and stays closed,
// whether the name comes over the pipe or on the command line.
TEST_P(NonAsciiNames, NameOpensOnlyItsOwnFile)
{
    if (!GetParam().unavailable.empty())
        GTEST_SKIP() << GetParam().unavailable;
    const fs::path base = fs::path(::testing::TempDir()) / (test_dir() + "_files");
    fs::remove_all(base);
    fs::create_directories(base);
    std::ofstream(base / fs::path(u8"\u00c3\u00a9.cfg")) << "MultiPV = 3\n";
    const std::string wanted = base.string() + "/\xC3\xA9.cfg";
    const std::string other = base.string() + "/\xC3\x83\xC2\xA9.cfg";
    struct Case {
        std::vector<std::string> switches;
        std::string input;
        bool opens;
    } cases[] = {
        {{}, "setoption name ConfigFilePath value " + wanted + "\n", false},
        {{"-cfg", wanted}, "", false},
        {{}, "setoption name ConfigFilePath value " + other + "\n", true},
        {{"-cfg", other}, "", true},
    };
    for (const Case& c : cases) {
        std::string what = shown(c.switches) + c.input;
        RunResult r = run(GetParam(), c.switches, c.input + "quit\n");
        EXPECT_EQ(has_prefix(r.lines, "info string MultiPV set to 3"), c.opens) << what;
        EXPECT_EQ(has_prefix(r.lines, "info string can't open " + wanted + ": "), !c.opens) << what;
        EXPECT_EQ(r.exit_code, c.opens || c.switches.empty() ? 0 : 1) << what;
    }
    fs::remove_all(base);
}

// An interface that sends every option with its default at start-up sends
// the empty file names, as the empty value or as "<empty>" (the listing's
// word for it, also with blanks after it): they name no file, so nothing is opened or reported missing,
// and the engine plays on with its built-in network and without books or
// tables. A file of that name would not be read.
TEST_P(EmptyFileNames, NameNoFile)
{
    if (!GetParam().unavailable.empty())
        GTEST_SKIP() << GetParam().unavailable;
    struct Option {
        const char* name;
        const char* means; // the value it is then set to
    } options[] = {
        {"ConfigFilePath", ""}, {"NN_File", "embedded"}, {"OwnBook_File", ""}, {"OwnBook2_File", ""},
        {"SyzygyPath", ""},
    };
    for (const char* value : {"", "<empty>", "<empty>  "}) {
        std::string input = "setoption name OwnBook value true\nsetoption name OwnBook2_Depth value 10\n";
        for (const Option& o : options)
            input += std::string("setoption name ") + o.name + " value " + value + "\n";
        input += "position startpos\ngo depth 2\n";
        EngineProcess e(launch_args(GetParam(), {}), test_dir(), GetParam().program);
        if (!runs_windows_program(GetParam())) // "<" and ">" are not allowed in Windows names
            std::ofstream(e.directory() + "/<empty>") << "MultiPV = 3\n";
        e.write(input);
        e.close_input();
        std::vector<std::string> lines = e.read_to_end();
        for (const Option& o : options) {
            std::string set = std::string("info string ") + o.name + " set to '" + o.means + "'";
            EXPECT_EQ(lines_with(lines, set).size(), 1u) << set << ", sent as '" << value << "'";
        }
        EXPECT_FALSE(has_prefix(lines, "info string can't")) << value;
        EXPECT_FALSE(has_prefix(lines, "info string loading parameters")) << value;
        EXPECT_FALSE(has_prefix(lines, "info string MultiPV")) << value;
        EXPECT_TRUE(has_prefix(lines, "info depth 2 ")) << value << ": searched, no book move";
        EXPECT_EQ(lines_with(lines, "bestmove ").size(), 1u) << value;
        EXPECT_EQ(e.wait_exit(), 0) << value;
    }
}

INSTANTIATE_TEST_SUITE_P(Launches, MissingFiles, ::testing::ValuesIn(all_launches()), launch_name);
INSTANTIATE_TEST_SUITE_P(Launches, NonAsciiNames, ::testing::ValuesIn(all_launches()), launch_name);
INSTANTIATE_TEST_SUITE_P(Launches, CommandLineWords, ::testing::ValuesIn(all_launches()), launch_name);
INSTANTIATE_TEST_SUITE_P(Launches, EmptyFileNames, ::testing::ValuesIn(all_launches()), launch_name);
