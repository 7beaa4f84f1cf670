/*
 * Checks the tablebase prober's own move generator, move maker, legality test and mate test on
 * small positions. Most tests build a TbPosition from a FEN, run one prober function and compare
 * moves, bitboards or counters with values worked out by hand. The large test instead draws random
 * positions of up to six men and requires the prober's legal moves to equal those of the main
 * engine. Squares are numbered a1 = 0 to h8 = 63, and the attack tables must be initialised before
 * a test runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>

#include "support/move_lists.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "tablebase/tb_position.h"
#include "tb_test_util.h"

namespace {

// The tables are set up once for the whole suite, since the tests only read them and build their
// own positions.
class ProberMoves : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tb_test_init(); }
};

// tb_gen_moves fills the buffer and returns a pointer one past the last move, so buffer and result
// together form the range to copy. The moves may still leave the mover's own king attacked;
// tb_make_move sorts those out.
std::vector<TbMove> generated(const TbPosition& pos)
{
    TbMove buf[TB_MAX_MOVES];
    return std::vector<TbMove>(buf, tb_gen_moves(&pos, buf));
}

// Writes a move as from-square, to-square and promotion letter. The low three bits of a square are
// the file and the rest the rank, so 48 gives "a7" and 57 gives "b8" (57 & 7 = 1, 57 >> 3 = 7).
std::string text(TbMove m)
{
    std::string s;
    for (int sq : {tb_move_from(m), tb_move_to(m)}) {
        s += char('a' + (sq & 7));
        s += char('1' + (sq >> 3));
    }
    // Promotion codes run 1 queen, 2 rook, 3 bishop, 4 knight. Code 0 means none, so the blank at
    // index 0 is just padding and is not appended.
    if (tb_move_promotion(m))
        s += " qrbn"[tb_move_promotion(m)];
    return s;
}

std::vector<std::string> texts(const std::vector<TbMove>& moves)
{
    std::vector<std::string> out;
    for (TbMove m : moves)
        out.push_back(text(m));
    return out;
}

TEST_F(ProberMoves, GenerationOrder)
{
    // King first, then queen, rook, bishop, knight, then pawns with promotions Q N R B.
    TbPosition pos = tb_from_fen("1n2k3/P7/8/8/8/8/8/KQRBN3 w - - 0 1");
    std::vector<std::string> moves = texts(generated(pos));
    // The slices below read the first two and the last eight moves, so a shorter list has to stop
    // the test here.
    ASSERT_GE(moves.size(), 8u);
    EXPECT_EQ(moves[0], "a1a2");
    EXPECT_EQ(moves[1], "a1b2");
    std::vector<std::string> tail(moves.end() - 8, moves.end());
    // The pawn can push to a8 or take on b8, with four promotions each. The order Q N R B differs
    // from the numeric order of the promotion codes, so sorting by code would break this.
    std::vector<std::string> expected = {"a7a8q", "a7a8n", "a7a8r", "a7a8b", "a7b8q", "a7b8n", "a7b8r", "a7b8b"};
    EXPECT_EQ(tail, expected);
    // the queen's moves come before the first rook move
    auto first_rook = std::find_if(moves.begin(), moves.end(), [](const std::string& s) { return s.rfind("c1", 0) == 0; });
    // The search runs backwards, and base() of the reverse iterator points one past the last queen
    // move. That index may equal the index of the first rook move but not exceed it.
    auto last_queen = std::find_if(moves.rbegin(), moves.rend(), [](const std::string& s) { return s.rfind("b1", 0) == 0; });
    EXPECT_LE(last_queen.base() - moves.begin(), first_rook - moves.begin());
}

TEST_F(ProberMoves, PawnOnTheSeventhBlockedHasNoMove)
{
    TbPosition pos = tb_from_fen("p7/P7/8/8/8/8/8/K6k w - - 0 1");
    for (TbMove m : generated(pos))
        EXPECT_NE(tb_move_from(m), 48) << text(m);
}

// The pawns on d5 (35) and f5 (37) can both take on e6, and the lower square comes first. An ep
// field of 0 means no en-passant square, which is unambiguous because a1 can never be one; the
// generator then returns the buffer start, an empty range.
TEST_F(ProberMoves, EnPassantCapturesLowerFromSquareFirst)
{
    TbPosition pos = tb_from_fen("4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 1");
    TbMove buf[TB_MAX_MOVES];
    std::vector<std::string> ep = texts(std::vector<TbMove>(buf, tb_gen_ep_captures(&pos, buf)));
    EXPECT_EQ(ep, (std::vector<std::string>{"d5e6", "f5e6"}));
    pos.ep = 0;
    EXPECT_EQ(tb_gen_ep_captures(&pos, buf), buf);
}

// The push e2-e4 is 12 to 28 and passes e3, square 20. With a black pawn on d4 the new position
// records 20; with no pawn able to capture, ep stays 0. As a pawn move it also resets the counter
// from 7.
TEST_F(ProberMoves, DoublePushSetsEnPassantOnlyWhenCapturable)
{
    TbPosition next;
    TbPosition beside = tb_from_fen("4k3/8/8/8/3p4/8/4P3/4K3 w - - 7 1");
    ASSERT_TRUE(tb_make_move(&next, &beside, tb_make_tb_move(12, 28)));
    EXPECT_EQ(next.ep, 20);
    EXPECT_EQ(next.rule50, 0);
    TbPosition alone = tb_from_fen("4k3/8/8/8/8/8/4P3/4K3 w - - 7 1");
    ASSERT_TRUE(tb_make_move(&next, &alone, tb_make_tb_move(12, 28)));
    EXPECT_EQ(next.ep, 0);
    // and the capture removes the pawn that passed
    TbPosition after, before = tb_from_fen("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");
    // Black's d4 pawn (27) lands on e3 (20), while the captured pawn stood on e4 (28), not on the
    // target square. Only one pawn may remain, and White keeps just the king on e1 (bit 4).
    ASSERT_TRUE(tb_make_move(&after, &before, tb_make_tb_move(27, 20)));
    EXPECT_EQ(after.pawns, 1ULL << 20);
    EXPECT_EQ(after.white, 1ULL << 4);
}

// Quiet king and rook moves raise the counter from 12 to 13. Both start from the same position,
// which tb_make_move leaves unchanged, so the second gives 13 and not 14. The rook capture a1xh1
// resets it to 0 and clears the taken rook from the white set.
TEST_F(ProberMoves, FiftyMoveCounter)
{
    TbPosition pos = tb_from_fen("r3k3/8/8/8/8/8/8/4K2R w - - 12 1");
    TbPosition next;
    ASSERT_TRUE(tb_make_move(&next, &pos, tb_make_tb_move(4, 12)));
    EXPECT_EQ(next.rule50, 13);
    ASSERT_TRUE(tb_make_move(&next, &pos, tb_make_tb_move(7, 15)));
    EXPECT_EQ(next.rule50, 13);
    TbPosition capture = tb_from_fen("4k3/8/8/8/8/8/K7/r6R b - - 12 1");
    ASSERT_TRUE(tb_make_move(&next, &capture, tb_make_tb_move(0, 7)));
    EXPECT_EQ(next.rule50, 0);
    EXPECT_EQ(next.rooks, 1ULL << 7);
    EXPECT_EQ(next.white, 1ULL << 8);
}

TEST_F(ProberMoves, PromotionMakesThePiece)
{
    TbPosition pos = tb_from_fen("1r2k3/P7/8/8/8/8/8/4K3 w - - 3 1");
    TbPosition next;
    // The capture a7xb8 changes several sets at once: the pawn disappears, the black rook goes
    // from both its sets, and a knight appears on 57. Black is left with the king on e8 (bit 60).
    ASSERT_TRUE(tb_make_move(&next, &pos, tb_make_tb_move(48, 57, TB_PROMO_KNIGHT)));
    EXPECT_EQ(next.knights, 1ULL << 57);
    EXPECT_EQ(next.pawns, 0u);
    EXPECT_EQ(next.rooks, 0u);
    EXPECT_EQ(next.black, 1ULL << 60);
    EXPECT_EQ(next.rule50, 0);
}

// tb_is_legal looks at the king of the side that has just moved, not of the side to move. A
// missing king counts as illegal, and so does one attacked along an open rank; a knight on c1
// between rook and king makes the position legal again.
TEST_F(ProberMoves, LegalityNeedsTheMoversKing)
{
    // Black to move, White (who just moved) has no king.
    TbPosition no_king = tb_from_fen("4k3/8/8/8/8/8/8/4Q3 b - - 0 1");
    EXPECT_FALSE(tb_is_legal(&no_king));
    TbPosition attacked = tb_from_fen("4k3/8/8/8/8/8/8/r3K3 b - - 0 1");
    EXPECT_FALSE(tb_is_legal(&attacked));
    TbPosition blocked = tb_from_fen("4k3/8/8/8/8/8/8/r1N1K3 b - - 0 1");
    EXPECT_TRUE(tb_is_legal(&blocked));
}

// Random placements of two kings and up to four men, with an en-passant square now and then.
std::string random_fen(std::mt19937& rng)
{
    // Draws whole placements until one passes tb_is_legal at the end, so a caller never gets a
    // position in which the side not to move could have its king taken.
    for (;;) {
        char board[64];
        std::fill(board, board + 64, 0);
        // Retries until the square is empty; pawns are kept to squares 8 to 55, off the first and
        // last ranks. With at most six men on the board a free square always exists, so the loop
        // ends.
        auto free_square = [&](bool pawn) {
            for (;;) {
                int sq = int(rng() % 64);
                if (!board[sq] && (!pawn || (sq >= 8 && sq < 56)))
                    return sq;
            }
        };
        board[free_square(false)] = 'K';
        board[free_square(false)] = 'k';
        int extra = int(rng() % 5);
        for (int i = 0; i < extra; i++) {
            // P and p each appear twice among the twelve letters, so a third of the extra men are
            // pawns, which gives en passant and promotion more chances.
            char piece = "QRBNPqrbnpPp"[rng() % 12];
            board[free_square(piece == 'P' || piece == 'p')] = piece;
        }
        bool white = rng() % 2;
        // An en-passant square is offered only for a pawn of the side not to move whose passed and
        // starting squares are both empty. A white pawn on 28 with 20 and 12 empty gives 20,
        // written "e3". No capturing pawn is required beside it.
        std::string ep = "-";
        // a pawn that may just have made a double push
        for (int sq = 24; sq < 40 && ep == "-"; sq++) {
            bool pushed_white = !white && sq < 32 && board[sq] == 'P' && !board[sq - 8] && !board[sq - 16];
            bool pushed_black = white && sq >= 32 && board[sq] == 'p' && !board[sq + 8] && !board[sq + 16];
            if ((pushed_white || pushed_black) && rng() % 2) {
                int passed = pushed_white ? sq - 8 : sq + 8;
                ep = std::string(1, char('a' + passed % 8)) + char('1' + passed / 8);
            }
        }
        std::string fen;
        for (int r = 7; r >= 0; r--) {
            int empty = 0;
            for (int f = 0; f < 8; f++) {
                char c = board[r * 8 + f];
                if (!c) {
                    empty++;
                    continue;
                }
                if (empty)
                    fen += char('0' + empty);
                empty = 0;
                fen += c;
            }
            if (empty)
                fen += char('0' + empty);
            if (r)
                fen += '/';
        }
        fen += white ? " w - " : " b - ";
        fen += ep + " 0 1";
        TbPosition pos = tb_from_fen(fen);
        if (tb_is_legal(&pos))
            return fen;
    }
}

typedef std::tuple<int, int, int> MoveKey;  // from, to, promotion piece type (0 none)

// Both move lists go into sets, so order does not matter, only the moves themselves. The fixed
// seed makes every run use the same 4000 positions, and a failure prints the FEN that caused it.
TEST_F(ProberMoves, LegalMovesEqualTheEngines)
{
    std::mt19937 rng(20240613);
    int compared = 0, with_ep = 0;
    for (int n = 0; n < 4000; n++) {
        std::string fen = random_fen(rng);
        Position* engine = engine_position(fen);
        ASSERT_NE(engine, nullptr) << fen;
        std::set<MoveKey> engine_moves, prober_moves;
        for (Move m : legal_moves(engine)) {
            int to = move_to(m), from = move_from(m);
            // The flags are read as a promotion only for a pawn reaching the first or last rank;
            // other moves get 0, matching the prober's code for no promotion.
            bool promotes = (engine->board[from] & 7) == PAWN && (to < 8 || to >= 56);
            engine_moves.insert({from, to, promotes ? promotion_type(move_flags(m)) : 0});
        }
        TbPosition pos = tb_from_fen(fen);
        with_ep += pos.ep != 0;
        static const int promotion_types[5] = {0, QUEEN, ROOK, BISHOP, KNIGHT};
        for (TbMove m : generated(pos)) {
            TbPosition next;
            // Generated moves count only if tb_make_move accepts them, which leaves out those that
            // expose the mover's king.
            if (tb_make_move(&next, &pos, m))
                prober_moves.insert({tb_move_from(m), tb_move_to(m), promotion_types[tb_move_promotion(m)]});
        }
        EXPECT_EQ(prober_moves, engine_moves) << fen;
        compared++;
    }
    EXPECT_EQ(compared, 4000);
    // Guards the test itself: without enough positions that carry an en-passant square, agreement
    // would say little about that rule.
    EXPECT_GT(with_ep, 50);
}

// In the first position the rook checks on the h-file and also covers h7, while the king on f7
// covers g7 and g8. In the second the king can step to g8. In the third there is no move but also
// no check, so it must not count as mate.
TEST_F(ProberMoves, MateNeedsCheckAndNoMove)
{
    TbPosition mate = tb_from_fen("7k/5K2/8/8/8/8/8/7R b - - 0 1");
    EXPECT_TRUE(tb_is_mate(&mate));
    TbPosition check = tb_from_fen("7k/8/6K1/8/8/8/8/7R b - - 0 1");
    EXPECT_FALSE(tb_is_mate(&check));
    TbPosition stalemate = tb_from_fen("7k/5K2/6Q1/8/8/8/8/8 b - - 0 1");
    EXPECT_FALSE(tb_is_mate(&stalemate));
}

}  // namespace
