
/*
 * Checks the transposition table by storing entries for a position and probing them back, mostly
 * through one shared Position whose key the tests overwrite to steer entries into chosen buckets.
 * The table and its switches are global: hash_mb takes effect at the next hash_init, generation
 * marks which search an entry belongs to, and hash_mode turns storing, probing and clearing on or
 * off. Several tests call hash_init again between cases so that each starts from an empty table.
 * Others read or alter the raw slots to imitate damaged or half-written entries. The later tests
 * cover the checks on a stored move and the rebuilding of a principal variation from the table.
 */
#include "search/tt.h"
#include "search_test_util.h"

namespace {

class HashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        search_test_init();
        // The size must be set before hash_init, which makes the table from it. Generation 1 is
        // the current search until a test raises it.
        search_control.hash_mb = 1;
        search_control.generation = 1;
        ASSERT_EQ(hash_init(), 1);
        pos = game_position(START_FEN);
    }
    // A position whose key is replaced, so that chosen keys share a bucket.
    Position* with_key(uint64_t key)
    {
        // The change stays in the shared position: the board is still the old one, and a later
        // plain use of pos sees this key, not the original.
        pos->key = key;
        return pos;
    }
    Position* pos = nullptr;
};

// The upper 32 bits are the lock that tells entries of a bucket apart, the lower ones pick the
// bucket. Keys with locks 100 to 103 and index 1234 therefore compete for the same four slots.
uint64_t bucket_key(uint32_t lock, uint32_t index)
{
    return uint64_t(lock) << 32 | index;
}

TEST_F(HashTest, MateScoresAreStoredRelativeToTheNode)
{
    // Mated at ply 10, seen from a node at ply 7: three plies from the node.
    hash_store(pos, 7, 4, -9990, MOVE_NONE, BOUND_EXACT);
    HashHit hit;
    ASSERT_TRUE(hash_probe(pos, 7, &hit));
    EXPECT_EQ(hit.score, -9990);
    // The distance of three plies is kept, so from ply 3 the mate falls at ply 6: -10000 + 6 =
    // -9994.
    ASSERT_TRUE(hash_probe(pos, 3, &hit));
    EXPECT_EQ(hit.score, -9994);

    // The winning side mirrors this: 9995 at ply 4 is a mate at ply 5, one ply away. Read at ply 2
    // it falls at ply 3, giving 9997.
    hash_store(pos, 4, 4, 9995, MOVE_NONE, BOUND_EXACT);
    ASSERT_TRUE(hash_probe(pos, 2, &hit));
    EXPECT_EQ(hit.score, 9997);
}

TEST_F(HashTest, ScoresShrinkAsTheFiftyMoveCounterAdvances)
{
    // The score loses 1/256 of itself for each step the counter has advanced: 400 stored at 10 and
    // read at 42 gives 400 - 32 * 400 / 256 = 350. A counter lower than at the store, as in 42
    // then 10, leaves the score alone and never enlarges it.
    struct Case {
        int score, stored_at, read_at, expected;
    } cases[] = {
        {400, 10, 42, 350}, {-400, 10, 42, -350}, {400, 42, 10, 400}, {9790, 0, 100, 9790 - (100 * 9790) / 256}};
    for (const Case& c : cases) {
        pos->rule50 = uint8_t(c.stored_at);
        // The cases share one key and the table is not emptied between them. This works because an
        // entry of the same lock and equal depth is overwritten.
        hash_store(pos, 1, 20, c.score, MOVE_NONE, BOUND_EXACT);
        pos->rule50 = uint8_t(c.read_at);
        HashHit hit;
        ASSERT_TRUE(hash_probe(pos, 1, &hit));
        EXPECT_EQ(hit.score, c.expected) << c.score << " stored at " << c.stored_at;
    }
}

TEST_F(HashTest, HitGivesMoveDepthAndBoundAndSetsTheHashMove)
{
    Move e2e4 = mv("e2e4");
    // Stored and read at the same counter, so the score comes back unshrunk even this close to the
    // fifty-move limit.
    pos->rule50 = 95;
    hash_store(pos, 2, 6, 31, e2e4, BOUND_LOWER);
    // Cleared first, so that finding e2e4 there afterwards proves the probe wrote it.
    game_data->stack[2].hash_move = MOVE_NONE;
    uint64_t hits = game_data->tt_hits;
    HashHit hit;
    ASSERT_TRUE(hash_probe(pos, 2, &hit));
    EXPECT_EQ(hit.move, e2e4);
    EXPECT_EQ(hit.depth, 6);
    EXPECT_EQ(hit.bound, BOUND_LOWER);
    EXPECT_EQ(hit.score, 31);
    EXPECT_EQ(game_data->stack[2].hash_move, e2e4);
    EXPECT_EQ(game_data->tt_hits, hits + 1);
}

TEST_F(HashTest, BadCheckWordOnTheFirstLockMatchIsAMiss)
{
    hash_store(pos, 1, 5, 77, mv("g1f3"), BOUND_EXACT);
    HashSlot* bucket = hash_bucket(pos->key);
    HashHit hit;
    ASSERT_TRUE(hash_probe(pos, 1, &hit));
    bucket[1] = bucket[0]; // a valid copy further on in the bucket
    // The shift binds tighter than the xor, so exactly one bit flips. The lock still matches, and
    // the probe must give up at this slot: if it went on scanning, it would find the intact copy
    // in bucket[1] and hit.
    bucket[0].word[0] = bucket[0].word[0] ^ 1ULL << 40;
    EXPECT_FALSE(hash_probe(pos, 1, &hit));
}

// Two writers of the same position interleaved: the words of one entry and the
// other must never pass as an entry.
TEST_F(HashTest, TornEntriesAreMisses)
{
    // Each variant differs from the first entry (depth 5, score 50, lower bound, counter 0, e2e4)
    // in one field only, so a check that left out that field would let the mixed words through.
    struct Variant {
        const char* what;
        int depth, score, bound, rule50;
        Move move;
    } variants[] = {
        {"depth", 9, 50, BOUND_LOWER, 0, mv("e2e4")},
        {"score", 5, 51, BOUND_LOWER, 0, mv("e2e4")},
        {"bound", 5, 50, BOUND_UPPER, 0, mv("e2e4")},
        {"fifty-move counter", 5, 50, BOUND_LOWER, 3, mv("e2e4")},
        {"move", 5, 50, BOUND_LOWER, 0, mv("d2d4")},
    };
    for (const Variant& v : variants) {
        ASSERT_EQ(hash_init(), 1);
        pos->rule50 = 0;
        hash_store(pos, 1, 5, 50, mv("e2e4"), BOUND_LOWER);
        // A copy taken before the second store overwrites the slot. The slot variable below is a
        // reference instead, so writing to it changes the live table.
        HashSlot first = hash_bucket(pos->key)[0];
        pos->rule50 = uint8_t(v.rule50);
        hash_store(pos, 1, v.depth, v.score, v.move, v.bound);
        HashSlot& slot = hash_bucket(pos->key)[0];
        HashHit hit;
        // The second entry must be whole and readable before it is torn, or the misses below would
        // prove nothing.
        ASSERT_TRUE(hash_probe(pos, 1, &hit)) << v.what;
        HashSlot second = slot;
        slot.word[0] = first.word[0];
        slot.word[1] = second.word[1];
        EXPECT_FALSE(hash_probe(pos, 1, &hit)) << v.what;
        // The opposite mix: the first word from the second writer, the second word from the first.
        slot.word[0] = second.word[0];
        slot.word[1] = first.word[1];
        EXPECT_FALSE(hash_probe(pos, 1, &hit)) << v.what;
    }
}

TEST_F(HashTest, SameLockIsReplacedUnlessMuchDeeper)
{
    // An old entry four plies deeper survives (9 against 5), one three plies deeper does not (9
    // against 6). An old upper bound gets no such protection and gives way even at a gap of four.
    struct Case {
        int old_depth, old_bound, new_depth;
        bool replaced;
    } cases[] = {
        {9, BOUND_LOWER, 5, false},
        {9, BOUND_EXACT, 5, false},
        {9, BOUND_UPPER, 5, true},
        {9, BOUND_LOWER, 6, true},
        {9, BOUND_LOWER, 12, true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(hash_init(), 1);
        hash_store(pos, 1, c.old_depth, 10, MOVE_NONE, c.old_bound);
        hash_store(pos, 1, c.new_depth, 20, MOVE_NONE, BOUND_LOWER);
        HashHit hit;
        ASSERT_TRUE(hash_probe(pos, 1, &hit));
        EXPECT_EQ(hit.depth, c.replaced ? c.new_depth : c.old_depth) << c.old_depth << " then " << c.new_depth;
        EXPECT_EQ(hit.score, c.replaced ? 20 : 10);
    }
}

// Fills one bucket with four positions of the current generation, then stores a fifth.
TEST_F(HashTest, FullBucketReplacesTheShallowestEntry)
{
    // The shallowest entry gives way, the first one among equals: depths 4, 2, 2, 9 lose index 1.
    // The newcomer is turned away when even the shallowest is far deeper: 9 against 1 is a gap of
    // eight and nothing is replaced, 9 against 2 is seven and index 1 goes.
    struct Case {
        int depths[4];
        int new_depth;
        int replaced; // index of the entry that gives way, -1 none
    } cases[] = {
        {{4, 2, 2, 9}, 0, 1},
        {{12, 9, 10, 11}, 1, -1},
        {{12, 9, 10, 11}, 2, 1},
        {{3, 5, 7, 1}, 0, 3},
    };
    const uint32_t index = 1234;
    for (const Case& c : cases) {
        ASSERT_EQ(hash_init(), 1);
        for (int i = 0; i < 4; i++)
            hash_store(with_key(bucket_key(100 + i, index)), 1, c.depths[i], i, MOVE_NONE, BOUND_EXACT);
        hash_store(with_key(bucket_key(200, index)), 1, c.new_depth, 99, MOVE_NONE, BOUND_EXACT);
        HashHit hit;
        // The new position is found exactly when some entry gave way. When none did, the store
        // must have left no trace.
        EXPECT_EQ(hash_probe(with_key(bucket_key(200, index)), 1, &hit), c.replaced >= 0);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(hash_probe(with_key(bucket_key(100 + i, index)), 1, &hit), i != c.replaced)
                << "entry " << i << " of case with new depth " << c.new_depth;
    }
}

TEST_F(HashTest, EntriesOfEarlierSearchesGoFirst)
{
    const uint32_t index = 777;
    for (int i = 0; i < 4; i++)
        hash_store(with_key(bucket_key(100 + i, index)), 1, 20, i, MOVE_NONE, BOUND_EXACT);
    // From here the four entries count as belonging to an earlier search. Storing 101 again brings
    // that one into the current generation.
    search_control.generation = 2;
    hash_store(with_key(bucket_key(100 + 1, index)), 1, 20, 1, MOVE_NONE, BOUND_EXACT); // refreshed
    // Depth 0 against 20 would be refused within one generation, as the full-bucket cases show.
    // Age outweighs depth here, and entry 100 goes as the first of the old ones.
    hash_store(with_key(bucket_key(200, index)), 1, 0, 99, MOVE_NONE, BOUND_EXACT);
    HashHit hit;
    EXPECT_TRUE(hash_probe(with_key(bucket_key(200, index)), 1, &hit));
    EXPECT_FALSE(hash_probe(with_key(bucket_key(100, index)), 1, &hit));
    for (int i = 1; i < 4; i++)
        EXPECT_TRUE(hash_probe(with_key(bucket_key(100 + i, index)), 1, &hit));
}

TEST_F(HashTest, BucketsAtTheEndRunIntoTheSpares)
{
    // A bucket may start at any entry, so the one starting at the last entry takes its other three
    // slots from the spares: the fourth position lands at hash_entries - 1 + 3 = hash_entries + 2.
    uint32_t last = hash_entries - 1;
    for (int i = 0; i < 4; i++)
        hash_store(with_key(bucket_key(100 + i, last)), 1, 3, i, MOVE_NONE, BOUND_EXACT);
    HashHit hit;
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(hash_probe(with_key(bucket_key(100 + i, last)), 1, &hit));
    EXPECT_NE(hash_table[hash_entries + 2].word[0], 0u);
}

TEST_F(HashTest, ParallelClearZeroesEveryEntryAndTheSpares)
{
    // Different worker counts split the table at different places, so a gap between two shares or
    // a remainder left at the end would show up as nonzero slots.
    for (int threads : {3, 1, 7}) {
        search_control.threads = uint8_t(threads);
        for (size_t i = 0; i < size_t(hash_entries) + HASH_SPARES; i++)
            hash_table[i].word[0] = hash_table[i].word[1] = 0xA5A5A5A5A5A5A5A5;
        search_control.hash_fill = 0.5f;
        hash_clear();
        size_t nonzero = 0;
        for (size_t i = 0; i < size_t(hash_entries) + HASH_SPARES; i++)
            nonzero += hash_table[i].word[0] != 0 || hash_table[i].word[1] != 0;
        EXPECT_EQ(nonzero, 0u) << threads << " workers";
        EXPECT_EQ(search_control.hash_fill, 0.0f);
    }
}

TEST_F(HashTest, ClearDoesNothingWithTheTableOff)
{
    hash_store(pos, 1, 3, 5, MOVE_NONE, BOUND_EXACT);
    // Clearing is skipped while the table is off, so the entry must still be there once the mode
    // is back on.
    search_control.hash_mode = 0;
    hash_clear();
    search_control.hash_mode = 1;
    HashHit hit;
    EXPECT_TRUE(hash_probe(pos, 1, &hit));
}

TEST_F(HashTest, TableOffNeitherStoresNorProbes)
{
    hash_store(pos, 1, 3, 5, MOVE_NONE, BOUND_EXACT);
    search_control.hash_mode = 0;
    HashHit hit;
    EXPECT_FALSE(hash_probe(pos, 1, &hit));
    // Only the lock half of the key changes, and pos keeps the new key. The last probe therefore
    // looks for this second entry, and its miss shows that the store was skipped.
    hash_store(with_key(pos->key ^ (1ULL << 40)), 1, 3, 5, MOVE_NONE, BOUND_EXACT);
    search_control.hash_mode = 1;
    EXPECT_FALSE(hash_probe(pos, 1, &hit));
}

TEST_F(HashTest, NewTableIsZeroedAlsoWhenSwitchedOff)
{
    hash_store(pos, 1, 3, 5, MOVE_NONE, BOUND_EXACT);
    // Unlike hash_clear, hash_init must zero the table whatever the mode, or the old entry would
    // come back to life when the table is switched on again.
    search_control.hash_mode = 0;
    ASSERT_EQ(hash_init(), 1);
    search_control.hash_mode = 1;
    HashHit hit;
    EXPECT_FALSE(hash_probe(pos, 1, &hit));
}

TEST_F(HashTest, HashfullCountsTheCurrentGenerationInTheMiddle)
{
    estimate_hashfull();
    EXPECT_EQ(search_control.hash_fill, 0.0f);
    // The sample is the 1000 entries around the middle of the table. Each key below has its own
    // index, so 300 of them are filled: 300 / 1000 = 0.3.
    uint32_t first = hash_entries / 2 - 500;
    for (uint32_t i = 0; i < 300; i++)
        hash_store(with_key(bucket_key(i + 1, first + i)), 1, 1, 0, MOVE_NONE, BOUND_EXACT);
    // Outside the sample: not counted.
    hash_store(with_key(bucket_key(5000, first - 10)), 1, 1, 0, MOVE_NONE, BOUND_EXACT);
    hash_store(with_key(bucket_key(5001, first + 1000)), 1, 1, 0, MOVE_NONE, BOUND_EXACT);
    estimate_hashfull();
    EXPECT_FLOAT_EQ(search_control.hash_fill, 0.3f);
    // The entries are still in place but now belong to an earlier search, so they no longer count
    // as used.
    search_control.generation = 2;
    estimate_hashfull();
    EXPECT_EQ(search_control.hash_fill, 0.0f);
}

TEST_F(HashTest, ZeroMegabytesMakesEveryOperationAMiss)
{
    search_control.hash_mb = 0;
    ASSERT_EQ(hash_init(), 1);
    EXPECT_EQ(hash_entries, 0u);
    hash_store(pos, 1, 3, 5, mv("e2e4"), BOUND_EXACT);
    HashHit hit;
    EXPECT_FALSE(hash_probe(pos, 1, &hit));
    // A leftover value shows that the estimate really writes zero and does not just return early.
    search_control.hash_fill = 0.7f;
    estimate_hashfull();
    EXPECT_EQ(search_control.hash_fill, 0.0f);
    uint16_t pv[70] = {};
    hash_pv(pos, 1, pv);
    EXPECT_EQ(pv[1], MOVE_NONE);
    // These two calls have no result to check; they only have to return without touching a table
    // that has no entries.
    hash_clear();
    hash_prefetch(pos->key);
}

struct PlausibilityCase {
    const char* fen;
    const char* move;
    // Given apart from the move text because the same flag serves two purposes: on a pawn reaching
    // the last rank it names the promotion piece, on a king move the castling side.
    int flags;
    bool plausible;
};

// Many rows come in pairs that differ in one detail, so that one rule decides the outcome: e5d6
// passes with d6 as the en passant square and fails without it, and e1g1 with its flag fails once
// the K right is missing or a bishop stands on f1.
const PlausibilityCase plausibility_cases[] = {
    {START_FEN, "e2e4", 0, true},
    {START_FEN, "e2e3", 0, true},
    {START_FEN, "e2e5", 0, false},
    {START_FEN, "e2e4", FLAG_Q_OR_KINGSIDE, false},
    {START_FEN, "g1f3", 0, true},
    {START_FEN, "g1g3", 0, false},
    {START_FEN, "f1c4", 0, false}, // blocked by the e2 pawn's neighbour
    {START_FEN, "e7e5", 0, false}, // the other side's man
    {START_FEN, "e3e4", 0, false}, // empty square
    {START_FEN, "d1d2", 0, false}, // own man on the target
    {START_FEN, "e1g1", FLAG_Q_OR_KINGSIDE, false},
    {START_FEN, "e2e2", 0, false},
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8", 0, false}, // a promotion needs its flag
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8", FLAG_Q_OR_KINGSIDE, true},
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8", FLAG_N_OR_QUEENSIDE, true},
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8", FLAG_R, true},
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8", FLAG_B | FLAG_R, false},
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8", FLAG_B, false}, // nothing to take
    {"n3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8", FLAG_B, true},
    {"4k3/8/8/8/8/8/1P6/4K3 w - - 0 1", "b2b3", FLAG_R, false}, // a flag off the last rank
    {"4k3/8/8/8/8/8/1P6/4K3 w - - 0 1", "b2b4", 0, true},
    {"4k3/8/8/8/8/1p6/1P6/4K3 w - - 0 1", "b2b4", 0, false},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0, true},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5d6", 0, false},
    {"3k4/8/8/8/8/8/8/3KR3 w - - 0 1", "e1e8", 0, true},
    {"4k3/8/8/8/8/8/8/3KR3 w - - 0 1", "e1e8", 0, false}, // never take a king
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", FLAG_Q_OR_KINGSIDE, true},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", FLAG_N_OR_QUEENSIDE, true},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", FLAG_N_OR_QUEENSIDE, false},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", FLAG_Q_OR_KINGSIDE, false},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1", FLAG_Q_OR_KINGSIDE, false},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", FLAG_B, false},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1", 0, true},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 0, false},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1g1", FLAG_Q_OR_KINGSIDE, false},
    {"r3k2r/8/8/8/8/8/8/R3KB1R w KQkq - 0 1", "e1g1", FLAG_Q_OR_KINGSIDE, false},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", FLAG_Q_OR_KINGSIDE, true},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e1g1", FLAG_Q_OR_KINGSIDE, false},
};

TEST_F(HashTest, StoredMovePlausibility)
{
    for (const PlausibilityCase& c : plausibility_cases) {
        Position* p = game_position(c.fen);
        EXPECT_EQ(hash_move_is_pseudo_legal(p, p->side_to_move, mv(c.move, c.flags)), c.plausible)
            << c.fen << " " << c.move << " flags " << c.flags;
    }
}

// Every 16-bit word as a stored move: only the generated legal moves may
// survive, so no collision ever reaches make_move with a foreign move.
TEST_F(HashTest, OnlyLegalMovesSurviveTheTests)
{
    // Chosen to bring in promotions, en passant, castling for both sides and, in the last one,
    // castling rights given by rook files for a shuffled back rank.
    const char* fens[] = {
        START_FEN,
        KIWIPETE_FEN,
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
        "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R b KQkq - 0 1",
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
    };
    for (const char* fen : fens) {
        Position* p = game_position(fen);
        std::vector<Move> legal = legal_moves(p);
        std::vector<bool> is_generated(65536, false);
        for (Move m : legal)
            is_generated[m] = true;
        int accepted = 0;
        // The counter is wider than a move on purpose: a 16-bit one would wrap to 0 before
        // reaching 65536 and the loop would never end.
        for (uint32_t word = 0; word < 65536; word++) {
            Move m = Move(word);
            // The order matters: is_legal is asked only about moves that already passed the test
            // against the board.
            if (!hash_move_is_pseudo_legal(p, p->side_to_move, m) || !is_legal(p, p->side_to_move, m))
                continue;
            // Each word is tried once, so if no accepted move is foreign and the count equals the
            // number of legal moves, the two sets are the same.
            accepted++;
            EXPECT_TRUE(is_generated[m]) << fen << " accepts foreign move " << std::hex << m;
        }
        // Standard castling and every other legal move come back too.
        EXPECT_EQ(accepted, int(legal.size())) << fen;
    }
}

TEST_F(HashTest, ProbeRejectsForeignAndIllegalMoves)
{
    // Black's rook pins the white knight on e2 to the king.
    Position* p = game_position("4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1");
    // The first three fail against the board: no man on e7 or a1, and no castling right. The
    // knight move e2c3 fits the board and falls only to the legality test, because of the pin.
    const Move foreign[] = {mv("e7e5"), mv("a1a8"), mv("e1g1", FLAG_Q_OR_KINGSIDE), mv("e2c3")};
    for (Move m : foreign) {
        ASSERT_EQ(hash_init(), 1);
        // Storing does not examine the move; the rejection happens at the probe.
        hash_store(p, 1, 4, 0, m, BOUND_EXACT);
        HashHit hit;
        EXPECT_FALSE(hash_probe(p, 1, &hit)) << std::hex << m;
    }
    // The entry for e2c3 is still in the table under the same key. This store has equal depth and
    // overwrites it, so no new table is needed.
    hash_store(p, 1, 4, 0, mv("e1d1"), BOUND_EXACT);
    HashHit hit;
    EXPECT_TRUE(hash_probe(p, 1, &hit));
}

TEST_F(HashTest, PrincipalVariationFollowsTheStoredMoves)
{
    const char* line[] = {"e2e4", "e7e5", "g1f3"};
    for (const char* text : line) {
        // Each move is stored under the position before it is played, so the walk can look up a
        // position, play its move and look up the next.
        hash_store(pos, 1, 5, 0, mv(text), BOUND_EXACT);
        make_move(pos, mv(text));
    }
    for (int i = 0; i < 3; i++)
        unmake_move(pos);
    std::string before = fen_of(pos);
    uint64_t key = pos->key;
    uint16_t pv[70];
    // A filler that is no terminator: the MOVE_NONE expected at pv[4] has to be written by hash_pv
    // itself.
    std::fill(pv, pv + 70, uint16_t(0xBEEF));
    pv[1] = MOVE_NONE;
    hash_pv(pos, 1, pv);
    EXPECT_EQ(pv[1], mv("e2e4"));
    EXPECT_EQ(pv[2], mv("e7e5"));
    EXPECT_EQ(pv[3], mv("g1f3"));
    EXPECT_EQ(pv[4], MOVE_NONE);
    EXPECT_EQ(fen_of(pos), before);
    EXPECT_EQ(pos->key, key);
    // The walk plays moves on the real position, so each must be taken back; a history left longer
    // would upset later repetition tests.
    EXPECT_EQ(game_data->history_count, 0);
}

TEST_F(HashTest, PrincipalVariationStopsAtARepetition)
{
    // Four knight moves that lead back to the start position and its key. The stored moves thus
    // form a closed loop, which the walk could follow without end if repetitions did not stop it.
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string before = fen_of(pos);
    for (const char* text : cycle) {
        hash_store(pos, 1, 5, 0, mv(text), BOUND_EXACT);
        make_move(pos, mv(text));
    }
    for (int i = 0; i < 4; i++)
        unmake_move(pos);
    uint16_t pv[70] = {};
    hash_pv(pos, 1, pv);
    // The start position comes back after four moves and for the third time after eight.
    for (int i = 1; i <= 8; i++)
        EXPECT_EQ(pv[i], mv(cycle[(i - 1) % 4])) << i;
    EXPECT_EQ(pv[9], MOVE_NONE);
    EXPECT_EQ(fen_of(pos), before);
}

} // namespace
