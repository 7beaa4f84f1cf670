/*
 * Turns lists of folders into registered tables and checks what the setup prints, what it
 * registers and what a probe then answers. Each test fills folders under one scratch directory,
 * passes their paths to tb_setup_paths and compares the printed line exactly. The registry is
 * global to the process, so a second setup inside a test acts on what the first one left, and
 * several tests rely on that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include "tablebase/tablebase.h"
#include "tablebase/tb_probe.h"
#include "tablebase/tbcore.h"
#include "tb_test_util.h"

namespace fs = std::filesystem;

namespace {

class Setup : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        tb_test_init();
        // The process id keeps test processes that run side by side out of each other's folders;
        // remove_all clears what an earlier process with the same id left behind.
        dir = fs::temp_directory_path() / ("ormick_tb_setup_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // The tables are dropped before their files are deleted, and the next test starts with
        // none registered.
        tb_setup_paths("");
        fs::remove_all(dir);
    }
    fs::path make_dir(const std::string& name, const std::vector<std::string>& tables)
    {
        fs::path d = dir / name;
        fs::create_directories(d);
        for (const std::string& t : tables)
        {
            // copy_file throws when the target exists, so a name may appear only once per folder.
            fs::copy_file(fs::path(syzygy_dir()) / (t + ".rtbw"), d / (t + ".rtbw"));
            // The copy keeps the data's read-only mark; the test removes it later.
            fs::permissions(d / (t + ".rtbw"), fs::perms::owner_write, fs::perm_options::add);
        }
        return d;
    }
    // Returns all that the setup writes to stdout; an empty result means it reported nothing.
    static std::string setup(const std::string& paths)
    {
        testing::internal::CaptureStdout();
        tb_setup_paths(paths.c_str());
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(Setup, ListSplitting)
{
    fs::path a = make_dir("a", {"KQvK"}), b = make_dir("b", {"KRvK", "KPvK"});
    // Gives ";a;;b;": the empty entries at the start, middle and end must not count as
    // directories.
    std::string list = ";";
    list.append(a.string()).append(";;").append(b.string()).append(";");
    EXPECT_EQ(setup(list), "info string found 3 tablebases\n");
    EXPECT_EQ(tb_directories.size(), 2u);
    EXPECT_EQ(tb_max_pieces, 3u);
    // A lone separator still counts as a list and reports 0 tables, whereas "<empty>" prints no
    // line.
    EXPECT_EQ(setup(";"), "info string found 0 tablebases\n");
    EXPECT_EQ(tb_directories.size(), 0u);
    EXPECT_EQ(setup("<empty>"), "");
    EXPECT_EQ(setup("<empty> \t"), "");
    EXPECT_EQ(tb_max_pieces, 0u);
}

TEST_F(Setup, EmptyListAfterTablesLeavesNone)
{
    EXPECT_EQ(setup(syzygy_dir()), "info string found 41 tablebases\n");
    EXPECT_EQ(tb_max_pieces, 5u);
    TbPosition pos = tb_from_fen("8/8/8/8/8/2k5/8/K6Q w - - 0 1");
    int success;
    // Shows that the table answers first, so the failed probe below comes from the empty list.
    EXPECT_EQ(tb_probe_wdl_ep(&pos, &success), 2);
    EXPECT_EQ(setup(""), "");
    EXPECT_EQ(tb_max_pieces, 0u);
    EXPECT_EQ(tb_find(tb_material_key(&pos, false)), nullptr);
    tb_probe_wdl_ep(&pos, &success);
    EXPECT_EQ(success, 0);
}

TEST_F(Setup, EarlierDirectoryWins)
{
    fs::path bad = dir / "bad", good = make_dir("good", {"KQvK"});
    fs::create_directories(bad);
    std::ofstream(bad / "KQvK.rtbw") << "this is not a table";
    TbPosition pos = tb_from_fen("8/8/8/8/8/2k5/8/K6Q w - - 0 1");
    int success;
    EXPECT_EQ(setup(good.string() + ";" + bad.string()), "info string found 1 tablebases\n");
    EXPECT_EQ(tb_probe_wdl_ep(&pos, &success), 2);
    EXPECT_EQ(success, 1);
    // The broken file is counted too, as its content is only rejected at the first probe; the good
    // copy further down the list does not step in.
    EXPECT_EQ(setup(bad.string() + ";" + good.string()), "info string found 1 tablebases\n");
    testing::internal::CaptureStderr();
    tb_probe_wdl_ep(&pos, &success);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Corrupted table.\n");
    EXPECT_EQ(success, 0);
}

// Every material of 3 to 6 men, named with the side of more men first (the lower name first
// when both have as many), letters in the order QRBNP.
std::set<std::string> every_name()
{
    const std::string letters = "QRBNP";
    std::vector<std::string> sides = {""};
    // The vector grows while it is walked, hence the index: push_back may invalidate iterators.
    // Adding only the same or a later letter yields each set once, "QR" but not "RQ".
    for (size_t i = 0; i < sides.size(); i++)
        if (sides[i].size() < 4)
            for (char c : letters)
                if (sides[i].empty() || letters.find(c) >= letters.find(sides[i].back()))
                    sides.push_back(sides[i] + c);
    // Maps letters to 'a' to 'e' so that strings compare in QRBNP order: KQvKR stays, KRvKQ is
    // dropped.
    auto rank = [&](const std::string& s) {
        std::string r;
        for (char c : s)
            r += char('a' + letters.find(c));
        return r;
    };
    std::set<std::string> names;
    for (const std::string& w : sides)
        for (const std::string& b : sides) {
            size_t men = w.size() + b.size() + 2;
            if (men < 3 || men > 6 || w.size() < b.size() || (w.size() == b.size() && rank(w) > rank(b)))
                continue;
            names.insert("K" + w + "vK" + b);
        }
    return names;
}

TEST_F(Setup, AllNamesRegisterAndFitTheHash)
{
    std::set<std::string> names = every_name();
    // 5 names with 3 men, 30 with 4, 110 with 5 and 365 with 6.
    ASSERT_EQ(names.size(), 510u);
    for (const std::string& n : names)
        std::ofstream(dir / (n + ".rtbw"));
    EXPECT_EQ(setup(dir.string()), "info string found 510 tablebases\n");
    EXPECT_EQ(tb_max_pieces, 6u);
    std::set<std::string> registered;
    for (auto* list : {&tb_piece_tables, &tb_pawn_tables})
        for (TbTable* t : *list) {
            registered.insert(t->name);
            EXPECT_EQ(tb_find(t->key), t) << t->name;
            EXPECT_EQ(tb_find(t->mirror_key), t) << t->name;
        }
    EXPECT_EQ(registered, names);
    EXPECT_EQ(std::string(tb_piece_tables[0]->name), "KQvK");
    EXPECT_EQ(std::string(tb_pawn_tables[0]->name), "KPvK");
    int slots = 0;
    for (auto& bucket : tb_hash)
        for (TbHashSlot& slot : bucket)
            slots += slot.table != nullptr;
    int symmetric = 0;
    for (const std::string& n : names) {
        size_t v = n.find('v');
        symmetric += n.substr(0, v) == n.substr(v + 1);
    }
    // A table fills one slot for each of its two keys, which coincide when both sides have the
    // same men: 20 such names, so 1000 slots.
    EXPECT_EQ(slots, 2 * 510 - symmetric);
}

}  // namespace
