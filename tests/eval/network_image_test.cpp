// The interim network (the hand-crafted material and piece-square values as
// a network): its generator and what it computes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../training/interim_network.h"
#include "eval/eval_params.h"
#include "nn_test_support.h"

namespace {

using namespace nn_test;

// The generator's network, written to a file and loaded as a network file.
class InterimNetwork : public testing::Test {
protected:
    void SetUp() override
    {
        init_engine_tables();
        eval_params_set();
        Network net;
        std::vector<float> block;
        ASSERT_TRUE(build_interim_network(&net, &block));
        path = dir.file("interim.nn");
        ASSERT_TRUE(nn_write_file(&net, path.c_str()));
        ASSERT_EQ(setup(path), "info string loaded " + path + "\n");
        td = new_block();
    }
    void TearDown() override
    {
        free_block(td);
        setup("embedded");
    }
    TempDir dir;
    std::string path;
    ThreadData* td = nullptr;
};

// Material plus piece-square values from the table, from the side to move's
// view, tapered like the network's heads.
double material_and_squares(const Position* pos)
{
    EvalParam** const pst[2][7] = {{nullptr, PST_P1, PST_N1, PST_B1, PST_R1, PST_Q1, PST_K},
                                   {nullptr, PST_P2, PST_N2, PST_B2, PST_R2, PST_Q2, PST_K}};
    EvalParam* const material[7] = {nullptr, mtl_pawn, mtl_knight, mtl_bishop, mtl_rook, mtl_queen, nullptr};
    bool same_wing = ((pos->king_square[WHITE] & 7) < 4) == ((pos->king_square[BLACK] & 7) < 4);
    double mg = 0, eg = 0;
    for (int sq = 0; sq < 64; sq++) {
        int code = pos->board[sq];
        if (!code)
            continue;
        int colour = code >> 3, type = code & 7;
        // Each side reads the tables moving up the board with its king on files e-h.
        int look = sq ^ (colour ? 56 : 0) ^ ((pos->king_square[colour] & 7) < 4 ? 7 : 0);
        const EvalParam* p = pst[same_wing ? 0 : 1][type][look];
        double sign = colour == pos->side_to_move ? 1 : -1;
        mg += sign * (p->mg + (material[type] ? material[type]->mg : 0));
        eg += sign * (p->eg + (material[type] ? material[type]->eg : 0));
    }
    int units = pos->non_pawn_material[WHITE] + pos->non_pawn_material[BLACK];
    if (units == 0)
        return eg;
    double phase = float(std::fmin(1.0, 0.016 * units));
    return phase * mg + (1 - phase) * eg;
}

TEST_F(InterimNetwork, ScoresMaterialAndPieceSquares)
{
    std::vector<std::string> fens = test_positions();
    ASSERT_EQ(fens.size(), 50u);
    int compared = 0;
    for (const std::string& fen : fens) {
        set_fen(td, fen.c_str());
        double expected = material_and_squares(&td->pos);
        if (std::fabs(expected) > 1800)  // beyond the range of the win probability
            continue;
        EXPECT_NEAR(network_score(td), expected, 1.0) << fen;
        compared++;
    }
    EXPECT_GE(compared, 40);
}

TEST_F(InterimNetwork, BucketsAndSidesUseTheirOwnTables)
{
    // Opposite wings, Black to move, a pawn ending (head 2) and a queen ending.
    for (const char* fen : {"1k6/pp6/8/8/8/8/5PPP/6K1 b - - 0 1", "6k1/5ppp/8/8/8/8/PP6/1K6 w - - 0 1",
                            "1k6/pp6/8/3q4/8/8/5PPP/6K1 w - - 0 1", "2k5/1pp5/8/8/8/2Q5/1PP5/2K5 b - - 0 1"}) {
        set_fen(td, fen);
        EXPECT_NEAR(network_score(td), material_and_squares(&td->pos), 1.0) << fen;
    }
}

}  // namespace
