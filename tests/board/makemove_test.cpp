/*
 * Checks making, unmaking and judging moves on the game position: incremental state against a
 * rebuild, castling, counters, legality and draws. Moves made are recorded in game_data's history,
 * which unmake_move and is_draw work from and game_position empties, so moves and their unmaking
 * must stay within one set-up. Several tests take a byte copy of the position and demand it back
 * exactly, which also covers fields that no test names.
 */
#include <cstring>
#include <random>

#include "board_test_util.h"

namespace {

class MakeMoveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { board_test_init(); }
};

// The incremental state equals a from-scratch rebuild of the same men.
void expect_consistent(const Position* pos)
{
    Position fresh = *pos;
    fresh.owner = nullptr;
    board_clear(&fresh);
    for (int sq = 0; sq < 64; sq++)
        if (int code = pos->board[sq])
            board_put_piece(&fresh, piece_colour(code), piece_type(code), sq);
    // The men do not tell these two, and the key depends on them, so they are copied before it is
    // computed. The comparison thus shows that the key fits the fields, not that the fields are
    // right.
    fresh.ep_square = pos->ep_square;
    fresh.castling_rights = pos->castling_rights;
    board_compute_keys(&fresh);
    ASSERT_EQ(fresh.key, pos->key) << fen_of(pos);
    ASSERT_EQ(fresh.pawn_key, pos->pawn_key) << fen_of(pos);
    ASSERT_EQ(std::memcmp(fresh.pieces, pos->pieces, sizeof(pos->pieces)), 0) << fen_of(pos);
    ASSERT_EQ(fresh.piece_counts[0], pos->piece_counts[0]);
    ASSERT_EQ(fresh.piece_counts[1], pos->piece_counts[1]);
    ASSERT_EQ(fresh.non_pawn_material[0], pos->non_pawn_material[0]);
    ASSERT_EQ(fresh.non_pawn_material[1], pos->non_pawn_material[1]);
    ASSERT_EQ(fresh.king_square[0], pos->king_square[0]);
    ASSERT_EQ(fresh.king_square[1], pos->king_square[1]);
    // Each right still held has its king and rook untouched.
    for (int i = 0; i < 4; i++)
        ASSERT_FALSE((pos->castling_rights & (1 << i)) && (pos->touched & pos->castle_touch[i])) << fen_of(pos);
}

TEST_F(MakeMoveTest, RandomGamesStayConsistentAndUnmakeExactly)
{
    const char* starts[] = {
        START_FEN,
        KIWIPETE_FEN,
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
        "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9",
        "1k6/8/8/8/8/8/8/RK5R w HA - 0 1",
        "4k3/8/8/8/8/8/8/rR1K4 w B - 0 1",
    };
    // The fixed seed and plain % give the same games on each run, since the standard fixes the
    // output of mt19937, so a failure can be repeated.
    std::mt19937 rng(2024);
    int games = 0;
    for (int round = 0; round < 300; round++) {
        for (const char* fen : starts) {
            Position* pos = game_position(fen);
            Position start;
            std::memcpy(&start, pos, sizeof(Position));
            int made = 0;
            // made is declared outside the loop so that a game ended early by mate or stalemate is
            // taken back by just the plies it had.
            for (; made < 60; made++) {
                std::vector<Move> moves = legal_moves(pos);
                if (moves.empty())
                    break;
                make_move(pos, moves[rng() % moves.size()]);
                expect_consistent(pos);
                // A failed ASSERT in expect_consistent ends only that function, so the test has to
                // stop itself.
                if (HasFatalFailure())
                    return;
                // The FEN of the position reads back to the same key.
                if (made % 8 == 0) {
                    Position copy = *pos;
                    ThreadData* owner = copy.owner;
                    // Read into a detached copy: setting up pos itself would empty the history
                    // that the unmake loop needs.
                    copy.owner = nullptr;
                    ASSERT_EQ(position_from_fen(&copy, fen_of(pos).c_str()), 0);
                    ASSERT_EQ(copy.key, pos->key) << fen_of(pos);
                    copy.owner = owner;
                }
            }
            for (; made > 0; made--)
                unmake_move(pos);
            ASSERT_EQ(std::memcmp(&start, pos, sizeof(Position)), 0) << fen;
            EXPECT_EQ(game_data->history_count, 0);
            EXPECT_EQ(game_data->ply, 1);
            EXPECT_EQ(game_data->last_move, MOVE_NONE);
            games++;
        }
    }
    EXPECT_EQ(games, 2700);
}

TEST_F(MakeMoveTest, CastlingByRookSquareIsNormalised)
{
    for (int king_side = 0; king_side < 2; king_side++) {
        Position* pos = game_position("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
        int flag = king_side ? FLAG_Q_OR_KINGSIDE : FLAG_N_OR_QUEENSIDE;
        make_move(pos, make_move_code(E1, king_side ? G1 : C1, flag));
        std::string by_destination = fen_of(pos);
        uint64_t key = pos->key;
        Move stored = game_data->history[0].move;
        pos = game_position("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
        // The king is sent to the rook's own square here, a form common in Chess960, and the move
        // must be stored as king to g1 or c1.
        make_move(pos, make_move_code(E1, king_side ? H1 : A1, flag));
        EXPECT_EQ(fen_of(pos), by_destination);
        EXPECT_EQ(pos->key, key);
        EXPECT_EQ(game_data->history[0].move, stored);
        EXPECT_EQ(game_data->last_move, make_move_code(E1, king_side ? G1 : C1, flag));
        EXPECT_EQ(by_destination, king_side ? "r3k2r/8/8/8/8/8/8/R4RK1 b kq -" : "r3k2r/8/8/8/8/8/8/2KR3R b kq -");
        // Castling leaves the counter at 0, whereas a rook move such as a1a2 from the same
        // position makes it 1.
        EXPECT_EQ(pos->rule50, 0);
    }
}

TEST_F(MakeMoveTest, Chess960CastlingSwapsAndStays)
{
    // In the first case king and rook trade squares, so placing one before lifting the other would
    // lose a man. In the second the king already stands on g1 and the move has equal from and to
    // squares. In the third b1 to c1 is also a plain king step, and the flag alone marks it as
    // castling. The last names the rook's square, h1, and the king still ends on g1.
    struct Case {
        const char* fen;
        Move move;
        const char* after;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", make_move_code(F1, G1, FLAG_Q_OR_KINGSIDE), "4k3/8/8/8/8/8/8/5RK1 b - -"},
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", make_move_code(G1, G1, FLAG_Q_OR_KINGSIDE), "4k3/8/8/8/8/8/8/5RK1 b - -"},
        {"1k6/8/8/8/8/8/8/RK5R w HA - 0 1", make_move_code(B1, C1, FLAG_N_OR_QUEENSIDE), "1k6/8/8/8/8/8/8/2KR3R b - -"},
        {"1k6/8/8/8/8/8/8/RK5R w HA - 0 1", make_move_code(B1, H1, FLAG_Q_OR_KINGSIDE), "1k6/8/8/8/8/8/8/R4RK1 b - -"},
    };
    for (const Case& c : cases) {
        Position* pos = game_position(c.fen);
        Position before;
        std::memcpy(&before, pos, sizeof(Position));
        EXPECT_TRUE(is_legal(pos, WHITE, c.move)) << c.fen;
        make_move(pos, c.move);
        EXPECT_EQ(fen_of(pos), c.after) << c.fen;
        expect_consistent(pos);
        unmake_move(pos);
        EXPECT_EQ(std::memcmp(&before, pos, sizeof(Position)), 0) << c.fen;
    }
}

TEST_F(MakeMoveTest, RightsFiftyMoveCounterAndEnPassant)
{
    Position* pos = game_position("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    make_move(pos, find_move(pos, "a1a2")); // own corner rook: only Q
    EXPECT_EQ(pos->castling_rights, 1 | 4 | 8);
    EXPECT_EQ(pos->rule50, 1);
    make_move(pos, find_move(pos, "h8h1")); // takes the rook on its square: K goes, k too
    EXPECT_EQ(pos->castling_rights, 8);
    EXPECT_EQ(pos->rule50, 0);

    pos = game_position(START_FEN);
    make_move(pos, find_move(pos, "e2e4"));
    EXPECT_EQ(pos->ep_square, E3); // set although no black pawn can take
    uint64_t with_ep = pos->key;
    make_move(pos, find_move(pos, "g8f6"));
    EXPECT_EQ(pos->ep_square, NO_SQUARE);
    expect_consistent(pos);
    unmake_move(pos);
    EXPECT_EQ(pos->key, with_ep);

    // A flagless pawn move to the last rank makes a queen and is stored flagged.
    pos = game_position("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    make_move(pos, make_move_code(B7, B8));
    EXPECT_EQ(pos->board[B8], W_QUEEN);
    EXPECT_EQ(game_data->history[0].move, make_move_code(B7, B8, FLAG_Q_OR_KINGSIDE));
    expect_consistent(pos);
    unmake_move(pos);
    EXPECT_EQ(pos->board[B7], W_PAWN);
    EXPECT_EQ(pos->board[B8], EMPTY);
}

TEST_F(MakeMoveTest, FiftyMoveCounterSaturates)
{
    Position* pos = game_position("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
    const char* cycle[] = {"g1f3", "e8d8", "f3g1", "d8e8"};
    for (int i = 0; i < 300; i++)
        make_move(pos, find_move(pos, cycle[i % 4]));
    // An eight-bit count that wrapped would stand at 300 - 256 = 44, and a draw would be missed.
    EXPECT_EQ(pos->rule50, 255);
    // Counting down from 255 could not give 0 after 300 plies, so the old value has to be saved
    // with each move.
    for (int i = 0; i < 300; i++)
        unmake_move(pos);
    EXPECT_EQ(pos->rule50, 0);
}

TEST_F(MakeMoveTest, LegalityTest)
{
    // Castling asks about the king's path alone: the rook on b8 attacks b1, which only the
    // castling rook crosses. In the rook shield case the rook leaves b1 for d1 and opens the rank
    // from a1 to the king on c1. En passant takes two men off the fifth rank at once, so a5 lies
    // open to h5. For e1 to f1 the king must be off e1 when attacks are looked up, or it would
    // hide f1 from the rook.
    struct Case {
        const char* fen;
        Move move;
        int legal;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", make_move_code(E1, G1, FLAG_Q_OR_KINGSIDE), 1},
        {"4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", make_move_code(E1, G1, FLAG_Q_OR_KINGSIDE), 0}, // in check
        {"5rk1/8/8/8/8/8/8/R3K2R w KQ - 0 1", make_move_code(E1, G1, FLAG_Q_OR_KINGSIDE), 0},  // passes f1
        {"6rk/8/8/8/8/8/8/R3K2R w KQ - 0 1", make_move_code(E1, G1, FLAG_Q_OR_KINGSIDE), 0},   // reaches g1
        {"1r4k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", make_move_code(E1, C1, FLAG_N_OR_QUEENSIDE), 1}, // b1 may be attacked
        {"4k3/8/8/8/8/8/8/rR1K4 w B - 0 1", make_move_code(D1, C1, FLAG_N_OR_QUEENSIDE), 0},  // rook shield
        {"8/8/8/KPp4r/8/8/8/7k w - c6 0 1", make_move_code(B5, C6), 0}, // en passant uncovers the rank
        {"8/8/8/1Pp4r/8/8/K7/7k w - c6 0 1", make_move_code(B5, C6), 1},
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", make_move_code(E1, F1), 0},  // along the checking line
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", make_move_code(E1, E2), 1},
        {"4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", make_move_code(E2, D3), 0}, // pinned
        {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", make_move_code(E2, E7), 1},  // captures the pinner
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", MOVE_NONE, 0},
        {"8/8/8/8/8/8/8/R7 w - - 0 1", make_move_code(A1, A8), 1}, // no king to leave in check
    };
    for (const Case& c : cases) {
        Position* pos = game_position(c.fen);
        Position before;
        std::memcpy(&before, pos, sizeof(Position));
        EXPECT_EQ(is_legal(pos, pos->side_to_move, c.move), c.legal) << c.fen << " " << coord(c.move);
        EXPECT_EQ(std::memcmp(&before, pos, sizeof(Position)), 0);
    }
}

// The one test every board passes before it is played or searched.
TEST_F(MakeMoveTest, PlayableBoards)
{
    // One board is decided by the side to move: the rook on h1 checks White's king, which is
    // allowed on White's turn but not on Black's, when the king could be taken. Pawns of both
    // colours are tried on both end ranks, and pawns one step from promotion must pass.
    struct Case {
        const char* fen;
        int playable;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1},
        {"4k3/8/8/8/8/8/8/R3K2r w - -", 1},  // the side to move may be in check
        {"4k3/8/8/8/8/8/8/R3K2r b - -", 0},  // the side not to move may not
        {"4k3/8/8/8/8/8/8/8 w - -", 0},      // no white king
        {"8/8/8/8/8/8/8/4K3 b - -", 0},      // no black king
        {"8/8/8/8/8/8/8/8 w - -", 0},
        {"P3k3/8/8/8/8/8/8/4K3 w - -", 0},   // pawn on the last rank
        {"4k3/8/8/8/8/8/8/p3K3 b - -", 0},   // pawn on the first rank
        {"4k2p/8/8/8/8/8/8/4K3 w - -", 0},   // a black pawn on the last rank too
        {"4k3/8/8/8/8/8/8/4K2P b - -", 0},
        {"4k3/P7/8/8/8/8/p7/4K3 w - -", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(position_is_playable(game_position(c.fen)), c.playable) << c.fen;
}

TEST_F(MakeMoveTest, DrawByRepetition)
{
    Position* pos = game_position(START_FEN);
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (const char* m : cycle)
        make_move(pos, find_move(pos, m));
    // The position last stood four plies back. At ply 4 that is the root itself and does not count
    // yet; from ply 5 on it lies inside the search, and one repeat is enough.
    for (int ply = 0; ply <= 4; ply++)
        EXPECT_EQ(is_draw(pos, ply), 0) << ply;
    for (int ply = 5; ply <= 8; ply++)
        EXPECT_EQ(is_draw(pos, ply), 1) << ply;
    for (const char* m : cycle)
        make_move(pos, find_move(pos, m));
    // At game level it takes the third occurrence, reached after eight plies.
    EXPECT_EQ(is_draw(pos, 0), 1);

    // A null move two plies back ends the scan.
    pos = game_position(START_FEN);
    for (const char* m : cycle)
        make_move(pos, find_move(pos, m));
    for (const char* m : cycle)
        make_move(pos, find_move(pos, m));
    // Entry 6 of 8 becomes a null move, so the scan never gets to the repeats four and eight plies
    // back.
    game_data->history[game_data->history_count - 2].move = MOVE_NONE;
    EXPECT_EQ(is_draw(pos, 0), 0);
}

TEST_F(MakeMoveTest, FiftyMoveRule)
{
    // 102 reversible plies: a draw in the search and at game level.
    Position* pos = game_position("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
    const char* walk[] = {"g1f3", "e8d8", "f3g5", "d8c8", "g5h3", "c8d8", "h3g1", "d8e8"};
    for (int i = 0; i < 102; i++) {
        Move m = find_move(pos, walk[i % 8]);
        make_move(pos, m);
    }
    EXPECT_EQ(pos->rule50, 102);
    EXPECT_EQ(is_draw(pos, 1), 1);
    EXPECT_EQ(is_draw(pos, 0), 1);
    EXPECT_EQ(is_draw(pos, 1), 1);
    // Mate on the board outweighs the fifty-move rule at game level only.
    pos = game_position("7k/8/6K1/8/8/8/8/1Q6 w - - 0 1");
    const char* tour[] = {"b1c1", "h8g8", "c1b1", "g8h8"};
    // 102 is 25 rounds and two plies, so the queen is on c1 and the king on g8; three more plies
    // give mate at 105.
    for (int i = 0; i < 102; i++)
        make_move(pos, find_move(pos, tour[i % 4]));
    make_move(pos, find_move(pos, "c1c2"));
    make_move(pos, find_move(pos, "g8h8"));
    make_move(pos, find_move(pos, "c2c8")); // mate
    EXPECT_EQ(pos->rule50, 105);
    EXPECT_EQ(no_legal_moves(pos), 1);
    EXPECT_EQ(is_draw(pos, 0), 0);
    EXPECT_EQ(is_draw(pos, 2), 1);
}

TEST_F(MakeMoveTest, LongGameAtGameLevel)
{
    // 1600 plies: an opening with irreversible moves, then knights shuffling.
    Position* pos = game_position(START_FEN);
    const char* opening[] = {"e2e4", "e7e5", "g1f3", "b8c6"};
    for (const char* m : opening)
        make_game_move(pos, find_move(pos, m));
    const char* cycle[] = {"f3g1", "c6b8", "g1f3", "b8c6"};
    // These are 399 full cycles after the four opening plies, so the board is back where the
    // opening left it.
    for (int i = 0; i < 1596; i++) {
        make_game_move(pos, find_move(pos, cycle[i % 4]));
        ASSERT_LE(game_data->history_count, GAME_LINE_LIMIT);
    }
    EXPECT_EQ(fen_of(pos), "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -");
    // 1598 plies in a row without a pawn move or capture, held at the ceiling.
    EXPECT_EQ(pos->rule50, 255);
    EXPECT_EQ(is_draw(pos, 0), 1);
    expect_consistent(pos);
    // The kept line still unmakes to the positions it describes.
    int kept = game_data->history_count;
    ASSERT_GT(kept, 4);
    // Four plies are one cycle, so the text after unmaking must equal the one before.
    for (int i = 0; i < 4; i++)
        unmake_move(pos);
    EXPECT_EQ(fen_of(pos), "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -");
    expect_consistent(pos);
}

} // namespace
