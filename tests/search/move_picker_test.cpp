/*
 * Checks which moves next_move hands out for a node, in what order and with what scores. The
 * helper picked fills in the current ply's stack entry, calls next_move until it returns null and
 * gives back copies of the records, which the tests compare with expected moves and scores. The
 * option bits select the stages that run: tactical moves alone, added quiet checks, the full list,
 * or the hash move in front. Killers, counter moves and history live in the shared game_data, so
 * they are cleared before each test, and tests of quiet-move scores first place the node at ply 3.
 */
#include <algorithm>

#include "board/see.h"
#include "search/move_picker.h"
#include "search_test_util.h"

namespace {

// Each test starts at the root ply with empty ordering tables; a bonus left over from an earlier
// test would change scores and order.
class PickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        search_test_init();
        game_data->ply = 1;
        init_move_lists(game_data);
        clear_ordering_tables();
    }
    static void clear_ordering_tables()
    {
        ThreadData* td = game_data;
        for (int p = 0; p < 16; p++)
            for (int s = 0; s < 64; s++)
                td->history_score[p][s] = td->counter_move[p][s] = td->counter_move2[p][s] = td->followup_move[p][s] = 0;
        for (SearchStackEntry& e : td->stack)
            e.killer[0] = e.killer[1] = e.evasion_killer = MOVE_NONE;
    }
};

// Prepares the entry of the current ply as a node does and takes every record.
std::vector<MoveRecord> picked(Position* pos, uint16_t options, Move hash = MOVE_NONE)
{
    ThreadData* td = pos->owner;
    SearchStackEntry* e = &td->stack[td->ply];
    int side = pos->side_to_move;
    // Finds an enemy piece attacking the king of the side to move. The result must be in the entry
    // before the first next_move call, since quiet moves are scored differently in check.
    int checker = square_attacker(pos, pos->king_square[side], side ^ 1, occupancy(pos));
    e->checker = uint8_t(checker);
    e->in_check = checker != NO_SQUARE;
    e->hash_move = hash;
    // Writing the options into the stage field also starts the picker afresh, so a test can run
    // picked several times on one position.
    e->picker_stage = options;
    std::vector<MoveRecord> out;
    while (MoveRecord* r = next_move(pos)) {
        EXPECT_EQ(r, e->current);
        // The record is copied because picking moves records about within the list and a second
        // run fills it again.
        out.push_back(*r);
        // Ends the loop if the picker never returns null.
        if (out.size() > 400)
            break;
    }
    return out;
}

std::vector<Move> moves_of(const std::vector<MoveRecord>& records)
{
    std::vector<Move> out;
    for (const MoveRecord& r : records)
        out.push_back(r.move);
    return out;
}

// With no options only tactical moves come out: captures, the queen promotion and the push to the
// seventh rank. The last two tie at 209.
TEST_F(PickerTest, CapturesByVictimAndAttacker)
{
    Position* pos = game_position("7k/1P6/6P1/3n4/4P3/8/8/K7 w - - 0 1");
    auto records = picked(pos, 0);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].move, mv("e4d5")); // pawn takes knight: 230 - 1
    EXPECT_EQ(records[0].score, 229);
    EXPECT_EQ(records[0].captured, B_KNIGHT);
    EXPECT_EQ(records[1].move, mv("b7b8q")); // no victim: 210 - 1, the promotion first
    EXPECT_EQ(records[1].score, 209);
    EXPECT_EQ(records[2].move, mv("g6g7"));
    EXPECT_EQ(records[2].score, 209);
}

// A single call generates the whole list. With moves at offsets 0 to 2 and the terminator at 3,
// the list of ply 2 starts at offset 4 and that of ply 3 at 5.
TEST_F(PickerTest, ListsOfTheNextPliesFollowTheTerminator)
{
    Position* pos = game_position("7k/1P6/6P1/3n4/4P3/8/8/K7 w - - 0 1");
    SearchStackEntry* e = &game_data->stack[1];
    e->picker_stage = 0;
    e->in_check = 0;
    e->hash_move = MOVE_NONE;
    ASSERT_NE(next_move(pos), nullptr);
    MoveRecord* end = e->moves;
    while (end->move != MOVE_LIST_END)
        end++;
    EXPECT_EQ(end - e->moves, 3);
    EXPECT_EQ(game_data->stack[2].moves, end + 1);
    EXPECT_EQ(game_data->stack[3].moves, end + 2);
}

TEST_F(PickerTest, NothingTacticalGivesNullAtOnce)
{
    Position* pos = game_position(START_FEN);
    EXPECT_TRUE(picked(pos, 0).empty());
    // And null again when asked once more.
    EXPECT_EQ(next_move(pos), nullptr);
}

TEST_F(PickerTest, QuietChecksAfterTheCaptures)
{
    // Double push, knight, bishop and rook checks against the king on e5.
    Position* pos = game_position("8/8/8/4k3/8/8/3P4/R1B1K1N1 w - - 0 1");
    auto records = picked(pos, PICK_QUIET_CHECKS);
    EXPECT_EQ(moves_of(records), (std::vector<Move>{mv("d2d4"), mv("g1f3"), mv("c1b2"), mv("a1a5")}));
    for (const MoveRecord& r : records) {
        EXPECT_EQ(r.score, 100);
        EXPECT_EQ(r.captured, 0);
    }
    EXPECT_EQ(records[0].piece, W_PAWN);
    EXPECT_EQ(records[3].piece, W_ROOK);
    EXPECT_TRUE(picked(pos, 0).empty());
}

TEST_F(PickerTest, QuietChecksComeAfterTheCapturesAndRepeatACheckingPush)
{
    // The d6 pawn's push to d7 checks: it comes with the tactical moves and again as a check.
    Position* pos = game_position("4k3/8/3P4/8/8/8/8/Q3K3 w - - 0 1");
    auto moves = moves_of(picked(pos, PICK_QUIET_CHECKS));
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves[0], mv("d6d7"));
    EXPECT_EQ(std::count(moves.begin(), moves.end(), mv("d6d7")), 2);
    // Queen checks on the e-file and diagonals, none of them a capture.
    EXPECT_NE(std::find(moves.begin(), moves.end(), mv("a1a4")), moves.end());
    EXPECT_NE(std::find(moves.begin(), moves.end(), mv("a1e5")), moves.end());
}

// A capture's score falls with the value of the attacker, so the even knight trade at 222 still
// precedes the pawn won by the rook at 216. The losing capture comes after both, yet ahead of the
// quiet moves.
TEST_F(PickerTest, ExchangeOrderingAndLosingCapturesAmongTheQuietMoves)
{
    // Nxe6 fxe6 is even, Rxa5 wins a pawn, Nxc6 bxc6 loses the knight for a pawn.
    Position* pos = game_position("7k/1p3p2/2p1n3/p7/3N4/8/8/R6K w - - 0 1");
    ASSERT_EQ(see_move(pos, WHITE, sq("d4"), sq("c6")), -250);
    auto records = picked(pos, PICK_FULL);
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records[0].move, mv("d4e6"));
    EXPECT_EQ(records[0].score, 230 - 2 - 6);
    EXPECT_EQ(records[1].move, mv("a1a5"));
    EXPECT_EQ(records[1].score, 220 - 4);
    EXPECT_EQ(records[2].move, mv("d4c6"));
    EXPECT_EQ(records[2].score, PAWN + 4);

    // At the root the quiet moves keep their generation order.
    MoveRecord buffer[256];
    MoveRecord* end = gen_quiet_moves(pos, WHITE, buffer, NO_SQUARE);
    std::vector<Move> quiet;
    for (MoveRecord* r = buffer; r < end; r++)
        quiet.push_back(r->move);
    std::vector<Move> rest = moves_of(records);
    rest.erase(rest.begin(), rest.begin() + 3);
    EXPECT_EQ(rest, quiet);
}

// The positions cover both cases: in the second the bishop on b6 checks the king, in the third the
// knight on e2 is pinned, and in the fourth White is in check while still holding a castling
// right.
TEST_F(PickerTest, EveryMoveExactlyOnceInCheckAndOut)
{
    const char* fens[] = {KIWIPETE_FEN, "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                          "4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", "4k3/8/8/8/1b6/8/8/4K2R w K - 0 1"};
    for (const char* fen : fens) {
        Position* pos = game_position(fen);
        std::vector<Move> legal = legal_moves(pos);
        std::vector<Move> got;
        // The picker may return moves that leave the king attacked, so these are filtered out
        // first. Comparing sorted vectors, not sets, also exposes a move returned twice.
        for (Move m : moves_of(picked(pos, PICK_FULL)))
            if (is_legal(pos, pos->side_to_move, m))
                got.push_back(m);
        std::sort(legal.begin(), legal.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, legal) << fen;
    }
}

TEST_F(PickerTest, HashMoveFirst)
{
    Position* pos = game_position(START_FEN);
    auto records = picked(pos, PICK_HASH_MOVE | PICK_FULL, mv("g1f3"));
    // One hash move plus the 20 generated moves: g1f3 is not removed from the generated list, so
    // it appears twice. Only the move was supplied, yet its record also carries the piece.
    ASSERT_EQ(records.size(), 21u);
    EXPECT_EQ(records[0].move, mv("g1f3"));
    EXPECT_EQ(records[0].score, 255);
    EXPECT_EQ(records[0].piece, W_KNIGHT);
    auto moves = moves_of(records);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), mv("g1f3")), 2);
    // Without the option the hash move is only one of the generated moves.
    EXPECT_EQ(picked(pos, PICK_FULL, mv("g1f3")).size(), 20u);
}

// Sets up a node at ply 3 of the given position, reached by two recorded moves.
void node_at_ply_three(MoveRecord previous2, MoveRecord previous)
{
    // Storage slots 1 and 2 hold the moves that led here and the node's own list begins at slot 3,
    // so generating moves does not overwrite them. The board is not touched; the records only
    // serve as keys into the counter and follow-up tables.
    ThreadData* td = game_data;
    td->move_storage[1] = previous2;
    td->move_storage[2] = previous;
    td->stack[1].current = &td->move_storage[1];
    td->stack[2].current = &td->move_storage[2];
    td->stack[3].moves = &td->move_storage[3];
    td->ply = 3;
}

// Returns the score of the first match, so a repeated move reports its earlier one. Scores can be
// negative, so the reported failure, not the -1, marks a missing move.
int score_of(const std::vector<MoveRecord>& records, Move m)
{
    for (const MoveRecord& r : records)
        if (r.move == m)
            return r.score;
    ADD_FAILURE() << "move not returned";
    return -1;
}

TEST_F(PickerTest, QuietMoveBonuses)
{
    Position* pos = game_position("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    node_at_ply_three({mv("e2e4"), 0, W_PAWN, 0}, {mv("e7e5"), 0, B_PAWN, 0});
    ThreadData* td = game_data;
    td->stack[3].killer[0] = mv("g1f3");
    td->stack[3].killer[1] = mv("d2d4");
    td->counter_move[B_PAWN][sq("e5")] = mv("d2d4"); // also killer 2: the first bonus only
    // Counter moves are looked up by the opponent's last move, here the pawn to e5, and follow-up
    // moves by the side's own move before that, the pawn to e4.
    td->counter_move2[B_PAWN][sq("e5")] = mv("b1c3");
    td->followup_move[W_PAWN][sq("e4")] = mv("f1c4");
    td->history_score[W_KNIGHT][sq("h3")] = 2600;
    td->history_score[W_PAWN][sq("a3")] = -600;
    auto records = picked(pos, PICK_FULL);
    EXPECT_EQ(score_of(records, mv("g1f3")), 60);
    EXPECT_EQ(score_of(records, mv("d2d4")), 55);
    EXPECT_EQ(score_of(records, mv("b1c3")), 45);
    EXPECT_EQ(score_of(records, mv("f1c4")), 40);
    EXPECT_EQ(score_of(records, mv("g1h3")), 10);
    // The scale that turns 2600 into 10 puts -600 between -2 and -3; rounding down would give -3.
    EXPECT_EQ(score_of(records, mv("a2a3")), -2); // truncated toward zero
    EXPECT_EQ(score_of(records, mv("h2h3")), 0);
    // Best first until the scores reach 2: g1f3, d2d4, b1c3, f1c4, g1h3.
    auto moves = moves_of(records);
    EXPECT_EQ(std::vector<Move>(moves.begin(), moves.begin() + 5),
              (std::vector<Move>{mv("g1f3"), mv("d2d4"), mv("b1c3"), mv("f1c4"), mv("g1h3")}));

    // A counter move on its own, and none after a null move.
    td->stack[3].killer[1] = MOVE_NONE;
    EXPECT_EQ(score_of(picked(pos, PICK_FULL), mv("d2d4")), 50);
    // The tables still hold their entries, but without a preceding move there is no key to look
    // them up, so both bonuses drop to 0.
    td->move_storage[2].move = MOVE_NONE;
    td->move_storage[1].move = MOVE_NONE;
    records = picked(pos, PICK_FULL);
    EXPECT_EQ(score_of(records, mv("d2d4")), 0);
    EXPECT_EQ(score_of(records, mv("f1c4")), 0);
}

TEST_F(PickerTest, PawnAdvanceBonus)
{
    Position* pos = game_position("4k3/8/8/4P3/8/8/3P4/4K3 w - - 0 1");
    // Ply 3 is needed because the root leaves quiet moves in generation order. The two king moves
    // have no table entries, so only the advance bonus shows.
    node_at_ply_three({mv("e1d1"), 0, W_KING, 0}, {mv("e8d8"), 0, B_KING, 0});
    auto records = picked(pos, PICK_FULL);
    EXPECT_EQ(score_of(records, mv("e5e6")), 30);
    EXPECT_EQ(score_of(records, mv("d2d3")), 0);
    EXPECT_EQ(records[0].move, mv("e5e6"));
}

// In check the evasion killer earns 60 and the counter moves 55 and 50, against 50 and 45 outside
// check. The step to d1 stays on the rook's rank and is illegal, but the picker still returns it,
// or score_of would fail.
TEST_F(PickerTest, EvasionBonuses)
{
    Position* pos = game_position("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
    node_at_ply_three({mv("e2e1"), 0, W_KING, 0}, {mv("a2a1"), 0, B_ROOK, 0});
    ThreadData* td = game_data;
    td->stack[3].killer[0] = mv("e1d1"); // no killer bonus in check
    td->stack[3].evasion_killer = mv("e1e2");
    td->counter_move[B_ROOK][sq("a1")] = mv("e1d2");
    td->counter_move2[B_ROOK][sq("a1")] = mv("e1f2");
    auto records = picked(pos, PICK_FULL);
    ASSERT_TRUE(td->stack[3].in_check);
    EXPECT_EQ(score_of(records, mv("e1e2")), 60);
    EXPECT_EQ(score_of(records, mv("e1d2")), 55);
    EXPECT_EQ(score_of(records, mv("e1f2")), 50);
    EXPECT_EQ(score_of(records, mv("e1d1")), 0);
}

TEST_F(PickerTest, PickBestTakesTheFirstOfEqualScores)
{
    MoveRecord list[5] = {{mv("a2a3"), 5, W_PAWN, 0}, {mv("b1c3"), 9, W_KNIGHT, 0}, {mv("g1f3"), 9, W_KNIGHT, 0},
                          {mv("e2e4"), 3, W_PAWN, 0}, {MOVE_LIST_END, 0, 0, 0}};
    // The best record goes to the position passed in and the displaced one stays in the list, with
    // score and piece moving along. Later picks start one further on: the tie at 9 gives b1c3
    // first, then g1f3.
    pick_best(&list[0]);
    EXPECT_EQ(list[0].move, mv("b1c3"));
    EXPECT_EQ(list[0].score, 9);
    EXPECT_EQ(list[0].piece, W_KNIGHT);
    EXPECT_EQ(list[1].move, mv("a2a3"));
    EXPECT_EQ(list[1].score, 5);
    EXPECT_EQ(list[1].piece, W_PAWN);
    pick_best(&list[1]);
    EXPECT_EQ(list[1].move, mv("g1f3"));
    // With only the terminator behind it, the last record stays where it is.
    pick_best(&list[3]);
    EXPECT_EQ(list[3].move, mv("e2e4"));
    // Negative scores compare as signed numbers.
    MoveRecord negative[3] = {{mv("a2a3"), -5, W_PAWN, 0}, {mv("b2b3"), 2, W_PAWN, 0}, {MOVE_LIST_END, 0, 0, 0}};
    pick_best(&negative[0]);
    EXPECT_EQ(negative[0].move, mv("b2b3"));
}

} // namespace
