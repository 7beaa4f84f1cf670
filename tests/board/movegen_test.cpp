/*
 * Pins down what the move generators list and in which order. They write MoveRecords into a buffer
 * and return a pointer one past the last, while gen_all_moves stores its list in the thread's
 * per-ply stack. The lists may hold moves that leave or pass the king through check; is_legal and
 * no_legal_moves sort those out. Exact orders are expected, so a change of generation order fails
 * here even when the set of moves is the same.
 */
#include "board_test_util.h"

namespace {

class MovegenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { board_test_init(); }
};

std::vector<std::string> texts(const std::vector<MoveRecord>& list)
{
    std::vector<std::string> out;
    for (const MoveRecord& r : list)
        out.push_back(coord(r.move));
    return out;
}

// Single pawn steps come first, then double steps, then knights, each group from the a-file up.
// That makes 8 + 8 pawn moves, so index 16 is the first knight move.
TEST_F(MovegenTest, StartPositionOrder)
{
    Position* pos = game_position(START_FEN);
    std::vector<std::string> expected = {"a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "a2a4", "b2b4",
        "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
    auto list = generated(pos);
    EXPECT_EQ(texts(list), expected);
    for (const MoveRecord& r : list)
        EXPECT_EQ(r.captured, 0);
    EXPECT_EQ(list[0].piece, W_PAWN);
    EXPECT_EQ(list[16].piece, W_KNIGHT);
}

// Pawn captures precede knight captures, and a piece's targets run upwards by square: c6, g6, then
// d7. Index 2 is therefore the first knight capture and index 4 the one on d7.
TEST_F(MovegenTest, CaptureOrder)
{
    Position* pos = game_position("4k3/3p4/2p1p1p1/3PN3/8/8/8/4K3 w - - 0 1");
    auto list = texts(generated(pos));
    std::vector<std::string> head = {"d5c6", "d5e6", "e5c6", "e5g6", "e5d7"};
    // Guards the iterator range below, which would run past the end of a shorter list.
    ASSERT_GE(list.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.begin() + 5), head);
    auto records = generated(pos);
    EXPECT_EQ(records[4].captured, B_PAWN);
    EXPECT_EQ(records[2].piece, W_KNIGHT);
}

TEST_F(MovegenTest, CastlingEndsTheList)
{
    Position* pos = game_position("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    auto list = generated(pos);
    ASSERT_GE(list.size(), 2u);
    // King side comes before queen side, and both follow the plain king steps.
    const MoveRecord& k = list[list.size() - 2];
    const MoveRecord& q = list[list.size() - 1];
    EXPECT_EQ(k.move, make_move_code(E1, G1, FLAG_Q_OR_KINGSIDE));
    EXPECT_EQ(q.move, make_move_code(E1, C1, FLAG_N_OR_QUEENSIDE));
    EXPECT_EQ(k.captured, 0);
    // The five king steps come right before them.
    for (size_t i = list.size() - 7; i < list.size() - 2; i++)
        EXPECT_EQ(list[i].piece, W_KING);
}

TEST_F(MovegenTest, EnPassantIsListedAlsoWithAChecker)
{
    Position* pos = game_position("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    MoveRecord buf[64];
    MoveRecord* end = gen_captures(pos, WHITE, buf, NO_SQUARE);
    ASSERT_EQ(end - buf, 1);
    EXPECT_EQ(buf[0].move, make_move_code(E5, D6));
    // The target square d6 is empty, so the record shows no captured man although a pawn
    // disappears.
    EXPECT_EQ(buf[0].captured, 0);
    // With a checker given, captures are limited to taking it. En passant lands on d6, not d5, so
    // it needs an exception: it removes the man on d5 all the same.
    end = gen_captures(pos, WHITE, buf, D5);
    ASSERT_EQ(end - buf, 1);
    EXPECT_EQ(buf[0].move, make_move_code(E5, D6));
}

TEST_F(MovegenTest, PromotionOrder)
{
    Position* pos = game_position("n1n1k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    MoveRecord buf[64];
    MoveRecord* end = gen_promotions(pos, WHITE, 1, buf);
    std::vector<Move> expected;
    // The push comes before the captures, and each target lists queen, knight, bishop, rook. Index
    // 4 is thus the first capture, on a8.
    for (int to : {B8, A8, C8})
        for (int f : {FLAG_Q_OR_KINGSIDE, FLAG_N_OR_QUEENSIDE, FLAG_B, FLAG_R})
            expected.push_back(make_move_code(B7, to, f));
    std::vector<Move> got;
    for (MoveRecord* r = buf; r < end; r++)
        got.push_back(r->move);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(buf[4].captured, B_KNIGHT);
    // With 0 as third argument three records remain, as many as there are target squares.
    EXPECT_EQ(gen_promotions(pos, WHITE, 0, buf) - buf, 3);
}

TEST_F(MovegenTest, InterpositionsOnly)
{
    Position* pos = game_position("4r1k1/8/8/8/8/8/1B6/R3K2R w KQ - 0 1");
    MoveRecord buf[128];
    // Naming the checker on e8 limits men other than the king to squares between it and the king.
    MoveRecord* end = gen_quiet_moves(pos, WHITE, buf, E8);
    uint64_t between = between_squares[E1][E8];
    int castlings = 0;
    for (MoveRecord* r = buf; r < end; r++) {
        if (r->piece == W_KING) {
            // Plain king steps carry no flag, so a nonzero flag marks castling.
            castlings += move_flags(r->move) != 0;
            continue;
        }
        EXPECT_TRUE(between & square_bit(move_to(r->move))) << coord(r->move);
    }
    EXPECT_EQ(castlings, 2); // generated in check; legality decides
    // Bishop b2 reaches e5, rooks a1/h1 nothing on the e-file: only Be5 interposes.
    int blocks = 0;
    for (MoveRecord* r = buf; r < end; r++)
        blocks += r->piece != W_KING;
    EXPECT_EQ(blocks, 1);
}

TEST_F(MovegenTest, Chess960CastlingNextToKingStep)
{
    Position* pos = game_position("1k6/8/8/8/8/8/8/RK5R w HA - 0 1");
    auto list = generated(pos);
    // The king step b1c1 and queen-side castling have the same from and to squares and differ by
    // the flag alone, so the list must hold both, and the step once.
    int plain_c1 = 0;
    bool king_side = false, queen_side = false;
    for (const MoveRecord& r : list) {
        if (r.move == make_move_code(B1, G1, FLAG_Q_OR_KINGSIDE))
            king_side = true;
        if (r.move == make_move_code(B1, C1, FLAG_N_OR_QUEENSIDE))
            queen_side = true;
        if (r.move == make_move_code(B1, C1))
            plain_c1++;
    }
    EXPECT_TRUE(king_side);
    EXPECT_TRUE(queen_side);
    EXPECT_EQ(plain_c1, 1);
}

TEST_F(MovegenTest, ListsAreStackedByPly)
{
    Position* pos = game_position(START_FEN);
    ThreadData* td = pos->owner;
    gen_all_moves(pos);
    MoveRecord* first = td->stack[1].moves;
    EXPECT_EQ(first, &td->move_storage[1]);
    EXPECT_EQ(td->stack[1].current, first);
    // 20 moves fill indexes 0 to 19 and the end marker takes 20, so the next ply's list begins at
    // 21. The start for ply 3 lies one record further, leaving room for the marker of an empty
    // list.
    EXPECT_EQ(first[20].move, MOVE_LIST_END);
    EXPECT_EQ(td->stack[2].moves, first + 21);
    EXPECT_EQ(td->stack[3].moves, first + 22);
}

TEST_F(MovegenTest, NoLegalMoves)
{
    // Mate, stalemate and a board without men give the same answer; a caller who needs to tell
    // them apart must test for check itself.
    struct Case {
        const char* fen;
        int none;
    } cases[] = {
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 1},                      // stalemate
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 1}, // mate
        {START_FEN, 0},
        {"8/8/8/8/8/8/8/8 w - - 0 1", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(no_legal_moves(game_position(c.fen)), c.none) << c.fen;
}

} // namespace
