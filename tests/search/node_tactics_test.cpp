// Tactical strength at a fixed node budget on the "bm" positions of the
// tactics suite, and the search speed; the full runs and the speed figures
// only with ORMICK_SLOW=1.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "node_test_util.h"
#include "platform/clock.h"
#include "tools/epd.h"

namespace {

struct TacticsScore {
    int solved = 0;
    int total = 0;
};

// 1 when the move's SAN, without check marks, is one of the bm moves.
bool is_best_move(const Position* pos, Move m, const char* bm)
{
    char coord_text[MOVE_TEXT_SIZE], san[MOVE_TEXT_SIZE], by_file[MOVE_TEXT_SIZE], by_rank[MOVE_TEXT_SIZE];
    move_to_text_forms(pos, m, coord_text, san, by_file, by_rank);
    std::string played = san;
    while (!played.empty() && (played.back() == '+' || played.back() == '#'))
        played.pop_back();
    std::istringstream words(bm);
    std::string w;
    while (words >> w) {
        while (!w.empty() && (w.back() == '+' || w.back() == '#'))
            w.pop_back();
        if (w == played)
            return true;
    }
    return false;
}

TacticsScore run_tactics(int count, uint64_t nodes, int use_network)
{
    node_test_init(use_network);
    std::ifstream in("../shared/testdata/tactics.epd");
    EXPECT_TRUE(in.good());
    TacticsScore score;
    std::string line;
    while (score.total < count && std::getline(in, line)) {
        EpdRecord rec;
        parse_epd_line(line.c_str(), &rec);
        if (!rec.bm[0])
            continue;
        node_test_position(rec.fen);
        SearchResult r = node_test_search_nodes(nodes);
        score.total++;
        if (r.best != MOVE_NONE && is_best_move(&game_data->pos, r.best, rec.bm))
            score.solved++;
    }
    return score;
}

// The search with the network evaluation (the hand-crafted one is checked by
// the iteration tests). Measured: 35 of the first 40 at 20,000 nodes; a
// broken search solves far fewer.
TEST(NodeTactics, ShareSolvedWithTheNetwork)
{
    EXPECT_GE(run_tactics(40, 20000, 1).solved, 20);
}

TEST(NodeTactics, FullSuite)
{
    if (!slow_tests_enabled())
        GTEST_SKIP() << "ORMICK_SLOW=1 runs the whole suite";
    for (uint64_t nodes : {50000ULL, 200000ULL}) {
        for (int network : {0, 1}) {
            TacticsScore s = run_tactics(300, nodes, network);
            std::printf("tactics %s, %llu nodes: %d of %d\n", network ? "network" : "hand-crafted",
                        (unsigned long long)nodes, s.solved, s.total);
        }
    }
}

TEST(NodeTactics, Speed)
{
    if (!slow_tests_enabled())
        GTEST_SKIP() << "ORMICK_SLOW=1 measures the node rate";
    const char* positions[] = {START_FEN, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8"};
    for (const char* fen : positions) {
        for (int network : {0, 1}) {
            node_test_init(network);
            node_test_position(fen);
            double t = monotonic_seconds();
            SearchResult r = node_test_search_nodes(2000000);
            t = monotonic_seconds() - t;
            std::printf("%s %s: depth %d, %llu nodes, %.2f s, %.0f nps\n", network ? "network" : "hand-crafted", fen,
                        r.depth, (unsigned long long)r.nodes, t, double(r.nodes) / t);
        }
    }
}

}  // namespace
