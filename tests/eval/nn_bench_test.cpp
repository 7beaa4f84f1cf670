// Network evaluation speed, full refresh against incremental first layer.
// Not part of the test run: --gtest_also_run_disabled_tests --gtest_filter=*NnBench*
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "support/move_lists.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "nn_test_support.h"
#include "platform/clock.h"

namespace {

using namespace nn_test;

// Positions of random games: (game start, moves) so each can be replayed.
std::vector<std::vector<Move>> random_games(ThreadData* td, int games, int length)
{
    std::vector<std::vector<Move>> out;
    unsigned seed = 77;
    for (int g = 0; g < games; g++) {
        set_fen(td, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        std::vector<Move> line;
        for (int i = 0; i < length; i++) {
            std::vector<Move> legal = legal_moves(&td->pos);
            if (legal.empty())
                break;
            seed = seed * 1103515245u + 12345u;
            Move m = legal[(seed >> 16) % legal.size()];
            make_move(&td->pos, m);
            line.push_back(m);
        }
        out.push_back(line);
    }
    return out;
}

// Evaluations per second along the games at the given ply (1: always a full refresh).
double rate(ThreadData* td, const std::vector<std::vector<Move>>& games, int ply, int rounds)
{
    uint64_t count = 0;
    double start = monotonic_seconds();
    for (int r = 0; r < rounds; r++)
        for (const auto& line : games) {
            set_fen(td, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
            for (Move m : line) {
                make_move(&td->pos, m);
                td->ply = int16_t(ply);
                td->eval_cache[(td->pos.key & 0x7FFE) + td->pos.side_to_move].key = 0;
                network_score(td);
                count++;
            }
        }
    return double(count) / (monotonic_seconds() - start);
}

TEST(NnBench, DISABLED_EvaluationsPerSecond)
{
    init_engine_tables();
    setup("embedded");
    ThreadData* td = new_block();
    auto games = random_games(td, 50, 80);
    rate(td, games, 2, 1);  // warm-up
    double full = rate(td, games, 1, 20), incremental = rate(td, games, 2, 20);
    std::printf("network evaluations per second: full refresh %.0f, incremental %.0f\n", full, incremental);
    free_block(td);
    EXPECT_GT(full, 0);
}

}  // namespace
