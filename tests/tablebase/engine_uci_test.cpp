// The tablebases inside the real program, driven over UCI as an interface does.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"
#include "tablebase/tb_probe.h"
#include "tb_test_util.h"

namespace {

// The engine does not read the FEN's move counters, so the fifty-move counter is
// raised by king moves in closed cycles: after them the FEN position stands again.
std::string repeat(const std::string& moves, int times)
{
    std::string out;
    for (int i = 0; i < times; i++)
        out += (out.empty() ? "" : " ") + moves;
    return out;
}

struct PvLine {
    int depth = 0;
    std::string score;  // "cp 9800", "mate 3"
    long tbhits = -1;
    std::vector<std::string> pv;
};

// The fields of an "info depth ... pv ..." line; false for any other line.
bool parse_pv_line(const std::string& line, PvLine* out)
{
    std::istringstream in(line);
    std::string word;
    if (!(in >> word) || word != "info" || !(in >> word) || word != "depth")
        return false;
    in >> out->depth;
    bool has_pv = false;
    while (in >> word) {
        if (word == "score") {
            std::string kind, value;
            in >> kind >> value;
            out->score = kind + " " + value;
        } else if (word == "tbhits")
            in >> out->tbhits;
        else if (word == "pv") {
            has_pv = true;
            while (in >> word)
                out->pv.push_back(word);
        }
    }
    return has_pv;
}

std::vector<PvLine> pv_lines(const std::vector<std::string>& lines)
{
    std::vector<PvLine> out;
    for (const std::string& l : lines) {
        PvLine p;
        if (parse_pv_line(l, &p))
            out.push_back(p);
    }
    return out;
}

std::string best_move(const std::vector<std::string>& lines)
{
    if (lines.empty() || lines.back().compare(0, 9, "bestmove ") != 0)
        return "";
    std::istringstream in(lines.back().substr(9));
    std::string move;
    in >> move;
    return move;
}

// The position after a move in coordinate text, for the prober.
bool play(const TbPosition& pos, const std::string& move, TbPosition* next)
{
    if (move.size() < 4)
        return false;
    int from = (move[0] - 'a') + 8 * (move[1] - '1'), to = (move[2] - 'a') + 8 * (move[3] - '1');
    int promotion = TB_PROMO_NONE;
    if (move.size() > 4)
        promotion = move[4] == 'q' ? TB_PROMO_QUEEN : move[4] == 'r' ? TB_PROMO_ROOK
                  : move[4] == 'b' ? TB_PROMO_BISHOP : TB_PROMO_KNIGHT;
    return tb_make_move(next, &pos, tb_make_tb_move(from, to, promotion));
}

const GoldenEntry* golden(const std::string& fen)
{
    static const std::vector<GoldenEntry> entries = read_golden();
    for (const GoldenEntry& g : entries)
        if (g.fen == fen)
            return &g;
    return nullptr;
}

// The test tables' folder, without the links and dots of the checkout's path.
std::string tables_path()
{
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(syzygy_dir(), ec);
    return ec ? syzygy_dir() : real.string();
}

class TablebasesOverUci : public ::testing::Test {
protected:
    void SetUp() override { tb_test_setup(); }

    // One search with the test tables (or, with tables_off, after switching them
    // off again); the lines up to "bestmove".
    static std::vector<std::string> search(const std::string& position, const std::string& go,
                                           bool tables_off = false)
    {
        EngineProcess engine({}, test_dir());
        engine.send("setoption name SyzygyPath value " + tables_path());
        std::vector<std::string> setup = engine.read_until("info string found");
        EXPECT_EQ(setup.empty() ? "" : setup.back(), "info string found 41 tablebases");
        if (tables_off)
            engine.send("setoption name SyzygyPath value <empty>");
        engine.send("position " + position);
        engine.send(go);
        std::vector<std::string> lines = engine.read_until("bestmove");
        engine.send("quit");
        EXPECT_EQ(engine.wait_exit(), 0);
        return lines;
    }
};

// King cycles of 10, 80 and 90 plies that bring these positions back.
const std::string kRookCycle2 = "h4g3 a8a7 g3h4 a7a8";
const std::string kRookCycle3 = "h4g3 a8a7 g3h3 a7b7 h3h4 b7a8";
const char kRookWin[] = "k7/8/8/8/7K/8/8/5R2 w - - 0 1";  // won, 15 plies to the mate

struct InstantCase {
    const char* name;
    const char* fen;
    std::string moves;
    int counter;  // the fifty-move counter the moves leave
};

const InstantCase kInstantCases[] = {
    {"queen_win", "6K1/8/8/8/8/1k6/4Q3/8 w - - 0 1", "g8f7 b3a3 f7g7 a3a4 g7g8 a4b3 g8f7 b3a3 f7g8 a3b3", 10},
    {"rook_win", kRookWin, kRookCycle3 + " " + kRookCycle2, 10},
    {"rook_win_at_80", kRookWin, repeat(kRookCycle2, 20), 80},
    {"rook_win_cursed_at_90", kRookWin, repeat(kRookCycle3, 15), 90},
    {"bishops_draw", "6k1/8/K7/2b5/8/8/7B/8 w - - 0 1", "a6a5 g8f7 a5b5 f7g7 b5a6 g7g8 a6a5 g8f7 a5a6 f7g8", 10},
    {"rook_loss", "8/8/7k/8/1R6/8/8/5K2 b - - 0 1", "h6g5 f1e1 g5h5 e1e2 h5h6 e2f1 h6g5 f1e1 g5h6 e1f1", 10},
};

// The score the final line shows for a root whose DTZ is d at fifty-move counter r:
// the tables' win or loss, or 0 where the fifty-move rule turns it into a draw.
std::string expected_root_score(int d, int r)
{
    if (d > 0 && r + d <= 100)
        return "cp 9800";
    if (d < 0 && r - d <= 100)
        return "cp -9800";
    return "cp 0";
}

TEST_F(TablebasesOverUci, TablebaseMoveIsPlayedAtOnceFromTenPlies)
{
    for (const InstantCase& c : kInstantCases) {
        SCOPED_TRACE(c.name);
        const GoldenEntry* g = golden(c.fen);
        ASSERT_NE(g, nullptr);
        std::vector<std::string> lines = search(std::string("fen ") + c.fen + " moves " + c.moves,
                                                "go wtime 60000 btime 60000");
        std::string move = best_move(lines);
        std::vector<PvLine> pvs = pv_lines(lines);
        ASSERT_FALSE(pvs.empty());
        for (const PvLine& p : pvs)
            EXPECT_EQ(p.depth, 99) << "no iteration runs before a tablebase move";
        const PvLine& last = pvs.back();
        EXPECT_EQ(last.pv, std::vector<std::string>{move});
        EXPECT_GE(last.tbhits, 1);
        EXPECT_EQ(last.score, expected_root_score(g->dtz, c.counter));

        TbPosition root = tb_from_fen(c.fen), child;
        ASSERT_TRUE(play(root, move, &child)) << move;
        int success;
        EXPECT_EQ(tb_probe_wdl_ep(&child, &success), -g->wdl) << move << " gives the value away";
        if (g->wdl == 0 || child.rule50 == 0 || tb_is_mate(&child))
            continue;
        // one ply nearer the next zeroing move (a stored distance may be a ply short)
        int nearer = std::abs(g->dtz) - std::abs(tb_probe_dtz_ep(&child, &success));
        EXPECT_TRUE(nearer >= 0 && nearer <= 2) << move << " root dtz " << g->dtz;
    }
}

TEST_F(TablebasesOverUci, BelowTenPliesTheRootIsSearchedWithTheTablesScore)
{
    std::vector<std::string> lines =
        search(std::string("fen ") + kRookWin + " moves " + repeat(kRookCycle2, 2), "go depth 5");
    std::vector<PvLine> pvs = pv_lines(lines);
    ASSERT_FALSE(pvs.empty());
    EXPECT_EQ(pvs.back().depth, 5);
    for (const PvLine& p : pvs)
        EXPECT_EQ(p.score, "cp 9800") << "depth " << p.depth;
    EXPECT_GT(pvs.back().tbhits, 0);
    TbPosition child;
    ASSERT_TRUE(play(tb_from_fen(kRookWin), best_move(lines), &child));
    int success;
    EXPECT_EQ(tb_probe_wdl_ep(&child, &success), -2);
}

TEST_F(TablebasesOverUci, FiveManSearchCountsHitsAndShowsTheWin)
{
    const char* fen = "8/K1r1R3/P7/8/8/2k5/8/8 w - - 0 1";
    const GoldenEntry* g = golden(fen);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->wdl, 2);
    std::vector<std::string> lines = search(std::string("fen ") + fen, "go depth 6");
    std::vector<PvLine> pvs = pv_lines(lines);
    ASSERT_FALSE(pvs.empty());
    for (const PvLine& p : pvs)
        EXPECT_EQ(p.score, "cp 9800") << "depth " << p.depth;
    EXPECT_GT(pvs.back().tbhits, 0);
    TbPosition child;
    ASSERT_TRUE(play(tb_from_fen(fen), best_move(lines), &child));
    int success;
    EXPECT_EQ(tb_probe_wdl_ep(&child, &success), -2);
}

TEST_F(TablebasesOverUci, CaptureIntoAWonTableScoresFromTheTree)
{
    // Six men, beyond the tables; taking the knight reaches a lost KRPvKR for Black,
    // scored at ply 2 as 2 - 9801, so 9799 at the root.
    const char* after = "8/2K5/2P5/5k2/8/7R/3r4/8 b - - 0 1";
    const GoldenEntry* g = golden(after);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->wdl, -2);
    std::vector<std::string> lines = search("fen 8/2K5/2P5/5k2/8/7n/3r4/7R w - - 0 1", "go depth 6");
    std::vector<PvLine> pvs = pv_lines(lines);
    ASSERT_FALSE(pvs.empty());
    EXPECT_EQ(pvs.back().score, "cp 9799");
    EXPECT_GT(pvs.back().tbhits, 0);
    EXPECT_EQ(best_move(lines), "h1h3");
}

// Real folders nest deep: two of 150 characters each, holding the test tables
// between them, joined by ';' into a path of more than 300 characters. The
// rook tables lie in the second folder, which a cut path would lose.
TEST_F(TablebasesOverUci, LongPathOfTwoFoldersFindsEveryTable)
{
    namespace fs = std::filesystem;
    const fs::path base = fs::path(::testing::TempDir()) / (test_dir() + "_folders");
    fs::remove_all(base);
    std::string paths;
    fs::path folders[2];
    for (int i = 0; i < 2; i++) {
        std::string name = "tables" + std::to_string(i) + "_";
        name += std::string(150 - name.size(), 'x');
        folders[i] = base / name;
        fs::create_directories(folders[i]);
        if (i)
            paths += ';';
        paths += folders[i].string();
    }
    ASSERT_GT(paths.size(), 300u);
    int tables = 0;
    for (const fs::directory_entry& f : fs::directory_iterator(tables_path())) {
        const std::string name = f.path().filename().string();
        tables += f.path().extension() == ".rtbw";
        fs::path target = folders[name.find('R') != std::string::npos] / name;
        std::error_code no_links;
        fs::create_symlink(f.path(), target, no_links);
        if (no_links) {
            // A copy of the read-only data must be writable to be deleted on Windows.
            fs::copy_file(f.path(), target);
            fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
        }
    }
    ASSERT_EQ(tables, 41);

    EngineProcess engine({}, test_dir());
    engine.send("setoption name SyzygyPath value " + paths);
    std::vector<std::string> setup = engine.read_until("info string found");
    EXPECT_EQ(setup.empty() ? "" : setup.back(), "info string found 41 tablebases");
    EXPECT_EQ(lines_with(setup, "info string SyzygyPath set to '" + paths + "'").size(), 1u);
    // One character too many is refused, and the tables stay.
    engine.send("setoption name SyzygyPath value " + std::string(1024, 'y'));
    engine.send("position fen " + std::string(kRookWin) + " moves " + repeat(kRookCycle2, 2));
    engine.send("go depth 4");
    std::vector<std::string> lines = engine.read_until("bestmove");
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
    fs::remove_all(base);
    EXPECT_EQ(lines_with(lines, "info string SyzygyPath refused: longer than 1023 characters").size(), 1u);
    std::vector<PvLine> pvs = pv_lines(lines);
    ASSERT_FALSE(pvs.empty());
    EXPECT_EQ(pvs.back().score, "cp 9800");
    EXPECT_GT(pvs.back().tbhits, 0);
}

TEST_F(TablebasesOverUci, EmptyPathSwitchesTheTablesOff)
{
    std::vector<std::string> lines = search(std::string("fen ") + kRookWin + " moves " + kRookCycle3 + " " +
                                                kRookCycle2, "go depth 4", true);
    EXPECT_TRUE(lines_with(lines, "info string found").empty()) << "\"<empty>\" sets up nothing";
    std::vector<PvLine> pvs = pv_lines(lines);
    ASSERT_FALSE(pvs.empty());
    EXPECT_EQ(pvs.back().depth, 4);
    for (const PvLine& p : pvs) {
        EXPECT_EQ(p.tbhits, 0);
        EXPECT_NE(p.score, "cp 9800");
    }
}

}  // namespace
