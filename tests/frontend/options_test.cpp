/*
 * Sends option names and values to the engine's handler in-process and checks both the printed
 * "info string" replies and the globals they end up in. Values arrive by three routes: a direct
 * uci_setoption call, a whole "setoption" line through uci_command, or a configuration file read
 * by load_config_file. The globals settings, engine_state, search_control and the hash table are
 * shared by the tests, so the fixture puts them back to defaults with a 1 MB table before each
 * one. Replies are mostly compared as exact text, so an extra line fails a test as surely as a
 * missing one.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/options.h"
#include "frontend/settings.h"
#include "frontend/uci.h"
#include "search/search_control.h"
#include "search/tt.h"

namespace {

struct OptionHandler : ::testing::Test {
    void SetUp() override
    {
        // Defaults come first, since they would overwrite the thread count and table size set
        // below; hash_init comes last, once the size of 1 MB is in place.
        settings_init_defaults();
        engine_state_init_defaults();
        search_control_init_defaults();
        search_control.threads = 1;
        search_control.hash_mb = 1;
        // A fatal failure here keeps the test body from running, so the tests may index hash_table
        // without checking it.
        ASSERT_EQ(hash_init(), 1);
    }
    // A state left at SEARCH_RUNNING would make later "setoption" lines wait instead of being
    // carried out.
    void TearDown() override { search_control.state = SEARCH_IDLE; }

    // What the handler printed for one option.
    static std::string set(const char* name, const char* value)
    {
        // GoogleTest allows one stdout capture at a time, so set() must not be called between
        // another CaptureStdout and its GetCapturedStdout.
        testing::internal::CaptureStdout();
        uci_setoption(name, value);
        return testing::internal::GetCapturedStdout();
    }
};

// Binary mode writes the bytes as given, so "\r\n", a byte order mark and a missing last line end
// reach the reader unchanged on every system.
std::string write_file(const char* name, const std::string& text)
{
    std::string path = std::string(::testing::TempDir()) + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int count_of(const std::string& text, const std::string& piece)
{
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        n++;
    return n;
}

} // namespace

// Each value is read as a leading number and then brought into the option's range. Leading blanks,
// a plus sign and trailing words are accepted (" 7 cores" gives 7), and text without a number ends
// at the minimum. Numbers too large for an int must still land on the nearer limit:
// 99999999999999999999 gives 5000, not a wrapped value.
TEST_F(OptionHandler, SpinValuesAreClampedAndConfirmed)
{
    struct Case {
        const char* name;
        int16_t Settings::*field;
        const char* value;
        int stored;
    } cases[] = {
        {"Threads", &Settings::Threads, "0", 1},
        {"Threads", &Settings::Threads, "161", 160},
        {"Threads", &Settings::Threads, "abc", 1},
        {"Threads", &Settings::Threads, " 7 cores", 7},
        {"UCI_Elo", &Settings::UCI_Elo, "1000", 1500},
        {"UCI_Elo", &Settings::UCI_Elo, "4000", 3300},
        {"UCI_Elo", &Settings::UCI_Elo, "2222", 2222},
        {"Contempt", &Settings::Contempt, "-151", -150},
        {"Contempt", &Settings::Contempt, "+150", 150},
        {"MultiPV", &Settings::MultiPV, "0", 1},
        {"MultiPV", &Settings::MultiPV, "256", 255},
        {"MoveOverhead", &Settings::MoveOverhead, "-1", 0},
        {"MoveOverhead", &Settings::MoveOverhead, "99999999999999999999", 5000},
        {"Selectivity", &Settings::Selectivity, "201", 200},
        {"SyzygyProbeDepth6", &Settings::SyzygyProbeDepth6, "-6", -5},
        {"SyzygyProbeDepth6", &Settings::SyzygyProbeDepth6, "101", 100},
        {"OwnBook_Variety", &Settings::OwnBook_Variety, "101", 100},
        {"OwnBook_Depth", &Settings::OwnBook_Depth, "61", 60},
        {"OwnBook2_Depth", &Settings::OwnBook2_Depth, "-99999999999", 0},
    };
    // The cases run in order on the same settings. "abc" follows a stored 160, so its result of 1
    // shows that the value was replaced and not just left alone.
    for (const Case& c : cases) {
        std::string out = set(c.name, c.value);
        EXPECT_EQ(out, "info string " + std::string(c.name) + " set to " + std::to_string(c.stored) + "\n")
            << c.name << " " << c.value;
        EXPECT_EQ(settings.*c.field, c.stored) << c.name << " " << c.value;
    }
    // 7 is the last Threads value in the table; a Threads case added after it changes this number.
    EXPECT_EQ(search_control.threads, 7) << "Threads also sets the search's thread count";
}

// The word counts wherever it stands in the value, which is why "untrue" switches an option on,
// while "1" and "TRUE" switch it off.
TEST_F(OptionHandler, ChecksAreTrueOnlyForTheLowerCaseWord)
{
    struct Case {
        const char* value;
        int on;
    } cases[] = {{"true", 1}, {"untrue", 1}, {"TRUE", 0}, {"True", 0}, {"1", 0}, {"", 0}, {"false", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(set("Ponder", c.value), "info string Ponder set to " + std::to_string(c.on) + "\n") << c.value;
        EXPECT_EQ(settings.Ponder, c.on) << c.value;
        set("UCI_Chess960", c.value);
        // These two checks are stored in engine_state, not in settings as Ponder is.
        EXPECT_EQ(engine_state.UCI_Chess960, c.on) << c.value;
        set("Use_NN_eval", c.value);
        EXPECT_EQ(engine_state.Use_NN_eval, c.on) << c.value;
    }
}

// Names must match exactly, in case and length: "hash" and "Hash " with a trailing blank are both
// unknown.
TEST_F(OptionHandler, UnknownNamesAreSilent)
{
    Settings before = settings;
    EXPECT_EQ(set("hash", "16"), "");
    EXPECT_EQ(set("Hash ", "16"), "");
    EXPECT_EQ(set("", ""), "");
    // Comparing the whole struct catches a change to any setting, not just to Hash.
    EXPECT_EQ(std::memcmp(&before, &settings, sizeof before), 0);
}

TEST_F(OptionHandler, PathOptionsHoldLongValuesAndRefuseLongerOnes)
{
    // The longest value is kept whole; one character more is refused and the
    // old value stays, for every option that names files or folders.
    const std::string longest(FILE_NAME_CHARS, 'b');
    EXPECT_EQ(set("OwnBook_File", longest.c_str()), "info string OwnBook_File set to '" + longest + "'\n");
    EXPECT_EQ(settings.OwnBook_File, longest);
    // Blanks and "@" inside a name are part of it.
    EXPECT_EQ(set("OwnBook2_File", "a@b c.bin"), "info string OwnBook2_File set to 'a@b c.bin'\n");

    const std::string too_long(FILE_NAME_CHARS + 1, 'c');
    // field points into the live settings, so it shows the current text at each check.
    struct Case {
        const char* name;
        char* field;
    } cases[] = {
        {"OwnBook_File", settings.OwnBook_File},   {"OwnBook2_File", settings.OwnBook2_File},
        {"SyzygyPath", settings.SyzygyPath},       {"NN_File", settings.NN_File},
        {"ConfigFilePath", settings.ConfigFilePath},
    };
    for (const Case& c : cases) {
        // Copied into a string, because c.field itself would show the new text if the handler
        // changed it.
        std::string before = c.field;
        EXPECT_EQ(set(c.name, too_long.c_str()),
                  "info string " + std::string(c.name) + " refused: longer than 1023 characters\n");
        EXPECT_EQ(c.field, before) << c.name;
    }
}

TEST_F(OptionHandler, EqualHashSizeKeepsTheTable)
{
    // A mark in one entry tells whether the table was left alone: clearing it would wipe the mark.
    hash_table[5].word[0] = 0x1234;
    EXPECT_EQ(set("Hash", "1"), "info string Hash set to 1\n");
    EXPECT_EQ(hash_table[5].word[0], 0x1234u);
    EXPECT_EQ(set("Hash", "2"), "info string Hash set to 2\ninfo string allocated 2 Mbytes for hash table\n");
    // 65536 entries to a megabyte, so 2 MB makes 131072.
    EXPECT_EQ(hash_entries, 2u * 65536);
    EXPECT_EQ(settings.Hash, 2);
    EXPECT_EQ(search_control.hash_mb, 2);
    // The mark is written anew because the table was allocated again; the value given with
    // Clear_Hash is ignored.
    hash_table[5].word[0] = 0x1234;
    EXPECT_EQ(set("Clear_Hash", "whatever"), "info string Hash table cleared\n");
    EXPECT_EQ(hash_table[5].word[0], 0u);
}

// A "setoption" during a search changes nothing the search reads, and says
// nothing; it is carried out, with its reply, once the search has ended.
TEST_F(OptionHandler, SetoptionDuringASearchWaitsForItsEnd)
{
    // Only the state is set and no search is started, so nothing else touches the table or
    // settings and the test decides when the search "ends".
    search_control.state = SEARCH_RUNNING;
    hash_table[5].word[0] = 0x1234;
    char commands[][64] = {
        "setoption name Clear_Hash",        "setoption name Hash value 2",
        "setoption name Threads value 8",   "setoption name MultiPV value 3",
        "setoption name Contempt value 20", "setoption name SyzygyPath value /nowhere",
    };
    testing::internal::CaptureStdout();
    for (char* c : commands)
        uci_command(c);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The mark, the fixture's sizes and the default values must all still be there.
    EXPECT_EQ(hash_table[5].word[0], 0x1234u);
    EXPECT_EQ(search_control.hash_mb, 1);
    EXPECT_EQ(settings.Threads, 1);
    EXPECT_EQ(settings.MultiPV, 1);
    EXPECT_EQ(settings.Contempt, 0);
    EXPECT_STREQ(settings.SyzygyPath, "");

    search_control.state = SEARCH_IDLE;
    testing::internal::CaptureStdout();
    // Held commands run when this is called, in the order they came in; the state must be idle
    // first.
    run_held_commands();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(hash_table[5].word[0], 0u);
    EXPECT_EQ(search_control.hash_mb, 2);
    EXPECT_EQ(settings.Threads, 8);
    EXPECT_EQ(settings.MultiPV, 3);
    EXPECT_EQ(settings.Contempt, 20);
    EXPECT_STREQ(settings.SyzygyPath, "/nowhere");
    size_t cleared = out.find("info string Hash table cleared\n");
    size_t threads = out.find("info string Threads set to 8\n");
    size_t contempt = out.find("info string Contempt set to 20\n");
    EXPECT_LT(cleared, threads) << out;
    EXPECT_LT(threads, contempt) << out;
    // npos is the largest size_t, so a missing "cleared" or "threads" line already fails its
    // comparison above. Only a missing "contempt" line would pass both, hence this check.
    EXPECT_NE(contempt, std::string::npos) << out;
    // Nothing is left to run twice.
    testing::internal::CaptureStdout();
    run_held_commands();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(OptionHandler, ConfigurationFileLines)
{
    // One line of over 6000 characters: its value is still 5, and the "Log" line after it is read
    // as a line of its own.
    std::string long_line = "Contempt = 5" + std::string(6000, ' ') + "x\n";
    std::string path = write_file("ormick_options.cfg",
                                  "# engine set-up\n"
                                  "Hash = 2\n"
                                  "Threads=4 # four cores\r\n"
                                  "   MultiPV = 3\n"
                                  "Selectivity    =    150\n"
                                  "OwnBook_File = my@book.bin  # trailing blanks stay\n"
                                  "Ponder = false\n"
                                  "no equals sign here\n"
                                  "#Contempt = 99\n"
                                  "a=\n"
                                  + long_line + "Log = 1\n"
                                  + "UCI_Elo = 2000"); // no line end at the end of the file
    // Written straight into the field, since setting ConfigFilePath through uci_setoption would
    // load the file at once.
    set_text_field(settings.ConfigFilePath, path.c_str());
    settings.eval_params_dirty = 0;
    testing::internal::CaptureStdout();
    load_config_file();
    std::string out = testing::internal::GetCapturedStdout();
    // Lines that set nothing show by their absence: the indented MultiPV, the line without an
    // equals sign, the commented Contempt and "a=". A comment is cut at "#", but the blanks before
    // it stay in a file name. "Log = 1" gives 0 because a check needs the word "true".
    EXPECT_EQ(out,
              "info string loading parameters from " + path + "\n"
              "info string Hash set to 2\n"
              "info string allocated 2 Mbytes for hash table\n"
              "info string Threads set to 4\n"
              "info string Selectivity set to 150\n"
              "info string OwnBook_File set to 'my@book.bin  '\n"
              "info string Ponder set to 0\n"
              "info string Contempt set to 5\n"
              "info string Log set to 0\n"
              "info string UCI_Elo set to 2000\n");
    EXPECT_EQ(settings.MultiPV, 1) << "an indented name is no option";
    EXPECT_EQ(settings.eval_params_dirty, 1);
    // After a successful load configured_settings holds the file's values as well.
    EXPECT_EQ(configured_settings.Threads, 4);
    EXPECT_STREQ(configured_settings.OwnBook_File, "my@book.bin  ");
    EXPECT_EQ(configured_settings.UCI_Elo, 2000);
}

// The file's first line loads the file again before its second line is reached, so the loads nest
// until a limit stops them.
TEST_F(OptionHandler, ConfigurationFilesLoadingThemselvesStop)
{
    std::string path = std::string(::testing::TempDir()) + "ormick_loop.cfg";
    write_file("ormick_loop.cfg", "ConfigFilePath = " + path + "\nMultiPV = 2\n");
    testing::internal::CaptureStdout();
    uci_setoption("ConfigFilePath", path.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    // The load started by uci_setoption is the first of the 8, with 7 nested in it. Each level
    // then goes on to its own MultiPV line, so that count is 8 too.
    EXPECT_EQ(count_of(out, "info string loading parameters from"), 8);
    EXPECT_EQ(count_of(out, "info string MultiPV set to 2"), 8);
    EXPECT_EQ(settings.MultiPV, 2);
}

TEST_F(OptionHandler, MissingConfigurationFileIsReportedAndChangesNothing)
{
    set_text_field(settings.ConfigFilePath, "/nonexistent/dir/ormick.cfg");
    // Differs from the configured value of 1, so the check below would notice if a failed load
    // still copied settings into configured_settings.
    settings.Threads = 3;
    settings.eval_params_dirty = 0;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(load_config_file());
    // The reason is taken from strerror because its wording belongs to the C library.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("info string can't open /nonexistent/dir/ormick.cfg: ") + std::strerror(ENOENT) + "\n");
    EXPECT_EQ(configured_settings.Threads, 1);
    EXPECT_EQ(settings.eval_params_dirty, 0);
}

// In the literal below, "\xBF" ends only because "H" is no hexadecimal digit; an option name
// starting with A to F there would be read as part of the escape.
TEST_F(OptionHandler, ByteOrderMarkBeforeTheFirstLineIsSkipped)
{
    // As editors on Windows save a UTF-8 file; the mark must not become part
    // of the first option's name.
    std::string path = write_file("ormick_bom.cfg", "\xEF\xBB\xBFHash = 2\r\nThreads = 3\r\n");
    set_text_field(settings.ConfigFilePath, path.c_str());
    testing::internal::CaptureStdout();
    EXPECT_TRUE(load_config_file());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("info string Hash set to 2\n"), std::string::npos) << out;
    EXPECT_EQ(settings.Hash, 2);
    EXPECT_EQ(settings.Threads, 3);
    // Without a mark the first line is read whole.
    path = write_file("ormick_no_bom.cfg", "Hash = 4\n");
    set_text_field(settings.ConfigFilePath, path.c_str());
    testing::internal::CaptureStdout();
    load_config_file();
    testing::internal::GetCapturedStdout();
    // If three bytes were dropped without a mark, the line would read "h = 4", match no option and
    // leave Hash at 2.
    EXPECT_EQ(settings.Hash, 4);
}
