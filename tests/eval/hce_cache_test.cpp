// The pawn hash and the evaluation cache: keys, slots, hit rules, counters.
#include "hce_test_util.h"

#include "eval/eval_cache.h"

namespace {

using namespace hce_test;

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Eight pawns on their second rank, each with its stop square covered by a
// neighbour: material, the table's rank-2 row and the connected bonus.
PackedScore second_rank_pawns(EvalParam* const* table)
{
    PackedScore s = 0;
    for (int sq = A2; sq <= H2; sq++)
        s += mtl_pawn->packed + table[sq]->packed + PST_CP[sq]->packed;
    return s;
}

TEST(HcePawnHash, KeySaltedByTheKingsWings)
{
    Block b;
    struct Case {
        const char* fen;
        uint64_t salt;
        EvalParam* const* table;
    };
    const Case cases[] = {
        {START, 0, PST_P1},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBK1BNR w kq -", 0x6C43EB52AULL, PST_P2},
        {"rnbk1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ -", 0x3E2571CB4ULL, PST_P2},
        {"rnbk1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBK1BNR w - -", 0x6C43EB52AULL ^ 0x3E2571CB4ULL, PST_P1},
    };
    for (const Case& c : cases) {
        b.eval(c.fen);
        uint64_t key = b.td->pos.pawn_key ^ c.salt;
        const PawnHashEntry& slot = b.td->pawn_hash[key & 0x3FFF];
        EXPECT_EQ(slot.key, key) << c.fen;
        EXPECT_EQ(slot.white, second_rank_pawns(c.table)) << c.fen;
        EXPECT_EQ(slot.black, slot.white) << c.fen;
    }
    // The king on d1 turns White's look-ups over the files.
    b.eval(cases[1].fen);
    EXPECT_EQ(b.work().pst_mirror[WHITE], 7);
    EXPECT_EQ(b.work().pst_mirror[BLACK], 56);
    EXPECT_EQ(b.work().same_wing, 0);
}

TEST(HcePawnHash, ReadOnlyAboveTheRoot)
{
    Block b;
    const char* knights = "r1bqkbnr/pppppppp/2n5/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 1";
    b.eval(START, 1);
    b.eval(START, 1);
    EXPECT_EQ(b.td->pawn_probes, 2u);
    EXPECT_EQ(b.td->pawn_hits, 0u);
    // Other pieces, the same pawns and wings: above the root the structure
    // comes from the hash, and it is what a fresh computation gives.
    int via_hash = b.eval(knights, 2);
    EXPECT_EQ(b.td->pawn_hits, 1u);
    EXPECT_EQ(b.eval(knights, 1), via_hash);
    EXPECT_EQ(b.td->pawn_probes, 4u);
    EXPECT_EQ(b.td->pawn_hits, 1u);

    // A hit really reads the slot: a changed slot changes the score.
    b.set(knights);
    b.td->pawn_hash[b.td->pos.pawn_key & 0x3FFF].white += pack_score(40, 0);
    EXPECT_EQ(evaluate_hce(b.td, BLACK, 2, 0), -(via_hash + 40));
    EXPECT_EQ(b.td->pawn_hits, 2u);
}

TEST(HceEvalCache, ComputedAtTheRootAndReadAbove)
{
    Block b;
    b.set("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    int first = b.eval(1);
    EXPECT_EQ(b.eval(1), first);
    EXPECT_EQ(b.td->evals, 2u);
    EXPECT_EQ(b.td->eval_cache_hits, 0u);
    const EvalCacheEntry& slot = b.td->eval_cache[(b.td->pos.key & 0x7FFE) + WHITE];
    EXPECT_EQ(slot.key, b.td->pos.key);
    EXPECT_EQ(slot.hce_score, first);
    int16_t w = b.td->stack[1].threat[WHITE], k = b.td->stack[1].threat[BLACK];
    EXPECT_EQ(slot.threat[WHITE], uint16_t(w));
    EXPECT_EQ(slot.threat[BLACK], uint16_t(k));
    EXPECT_GT(w, 0); // the knight on c3 hangs

    // Above the root the stored score and threat values come back.
    b.td->stack[2].threat[WHITE] = b.td->stack[2].threat[BLACK] = -1;
    EXPECT_EQ(b.eval(2), first);
    EXPECT_EQ(b.td->eval_cache_hits, 1u);
    EXPECT_EQ(b.td->evals, 3u);
    EXPECT_EQ(b.td->stack[2].threat[WHITE], w);
    EXPECT_EQ(b.td->stack[2].threat[BLACK], k);

    // The other side's slot is a different one.
    int for_black = evaluate_hce(b.td, BLACK, 2, 0);
    EXPECT_EQ(for_black, -first);
    EXPECT_EQ(b.td->eval_cache_hits, 1u);
}

TEST(HceEvalCache, SharedSlotsWithTheNetwork)
{
    Block b;
    b.set(START);
    EvalCacheEntry& slot = b.td->eval_cache[(b.td->pos.key & 0x7FFE) + WHITE];
    int score = b.eval(1);
    EXPECT_EQ(slot.nn_score, EVAL_CACHE_NONE); // a new key: the network's field holds nothing
    slot.nn_score = 55;
    b.eval(1);
    EXPECT_EQ(slot.nn_score, 55); // the same key: left alone
    // A slot the network wrote for this key has no hand-crafted score.
    slot.hce_score = EVAL_CACHE_NONE;
    EXPECT_EQ(b.eval(2), score);
    EXPECT_EQ(b.td->eval_cache_hits, 0u);
}

TEST(HceEvalCache, RebuiltTableEmptiesTheCaches)
{
    Block b;
    const char* fen = "r1bqkb1r/pp1ppppp/2n2n2/2p5/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 0 1";
    b.set(fen);
    int before = b.eval(1);
    ThreadData* kept = thread_data[5];
    thread_data[5] = b.td;
    // Doubled pawn tables: a score cached under the old table is stale, and
    // so is the pawn structure in the pawn hash.
    settings.eval_scale[9][0] = settings.eval_scale[9][1] = 200;
    eval_params_set();
    int after_rebuild = b.eval(2);
    int fresh = b.eval(1);
    settings.eval_scale[9][0] = settings.eval_scale[9][1] = 100;
    eval_params_set();
    thread_data[5] = kept;
    EXPECT_NE(fresh, before);
    EXPECT_EQ(after_rebuild, fresh);
    EXPECT_EQ(b.td->eval_cache_hits, 0u);
    EXPECT_EQ(b.td->pawn_hits, 0u);
}

} // namespace
