/*
 * Checks how position_from_fen fills a position and how position_to_fen writes it back: placement,
 * keys, material, refused texts, and the en passant and castling fields. The tests work on the one
 * position in game_data, reached through game_position, so a pointer from an earlier call shows
 * whatever was set up last; values that must outlive the next set-up are copied first.
 */
#include <cstring>

#include "board_test_util.h"

namespace {

class FenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { board_test_init(); }
};

TEST_F(FenTest, RoundTrips)
{
    // The en passant squares e6 and e3 here have no pawn that could take, yet must come back in
    // the text. The last entry is a Chess960 set-up that keeps its KQkq letters.
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
        "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6",
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3",
        "8/8/8/8/8/8/8/8 b - -",
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq -",
    };
    for (const char* fen : fens) {
        Position* pos = game_position(fen);
        EXPECT_EQ(fen_of(pos), fen);
    }
}

TEST_F(FenTest, CountersAreNotReadButWritten)
{
    Position* pos = game_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 37 60");
    EXPECT_EQ(pos->rule50, 0);
    EXPECT_EQ(game_data->history_count, 0);
    EXPECT_EQ(game_data->ply, 1);
    EXPECT_EQ(game_data->last_move, MOVE_NONE);
    EXPECT_EQ(fen_of(pos, 1), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0");
    make_move(pos, find_move(pos, "e2e4"));
    make_move(pos, find_move(pos, "g8f6"));
    // After e2e4 and g8f6 the first number is 1, the one ply since the pawn move, and the second,
    // which starts at 0, is 2.
    EXPECT_EQ(fen_of(pos, 1), "rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1 2");
    Position* empty = game_position("8/8/8/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(fen_of(empty, 1), "8/8/8/8/8/8/8/8 b - - 0 0");
}

TEST_F(FenTest, EmptyBoard)
{
    Position* pos = game_position("8/8/8/8/8/8/8/8 w - - 0 1");
    EXPECT_EQ(pos->king_square[WHITE], NO_SQUARE);
    EXPECT_EQ(pos->king_square[BLACK], NO_SQUARE);
    EXPECT_EQ(pos->castling_rights, 0);
    // With no men, rights or en passant square the key comes down to this one table entry, with
    // bit 32 clear because White is to move.
    EXPECT_EQ(pos->key, zobrist[0][0] & ~(1ULL << 32));
    EXPECT_EQ(pos->pawn_key, 0u);
}

TEST_F(FenTest, KeysOfKnownPositions)
{
    Position* pos = game_position(START_FEN);
    // Fixed values pin the key scheme: a change to the tables or to what goes into the key fails
    // here even if reading a FEN and making moves still agree with each other.
    EXPECT_EQ(pos->key, 0xDFE6BD54A65B1FA3ULL);
    EXPECT_EQ(pos->pawn_key, 0xA8E7818476AEFDD2ULL);
    make_move(pos, find_move(pos, "e2e4"));
    EXPECT_EQ(pos->key, 0x1F3FF74F31947544ULL);
    EXPECT_EQ(pos->pawn_key, 0xE18E916B2BC5D195ULL);
    EXPECT_EQ(pos->ep_square, E3);
    pos = game_position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(pos->key, 0x1F3FF74F31947544ULL);
    EXPECT_EQ(pos->pawn_key, 0xE18E916B2BC5D195ULL);
    EXPECT_EQ(pos->ep_square, E3);

    uint64_t white = game_position("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1")->key;
    uint64_t black = game_position("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1")->key;
    // The side to move is bit 32 alone, so the keys of one board for White and Black differ in
    // nothing else.
    EXPECT_EQ(white ^ black, 1ULL << 32);
    EXPECT_EQ(black & (1ULL << 32), 1ULL << 32);
}

TEST_F(FenTest, MaterialAndCounts)
{
    Position* pos = game_position(START_FEN);
    EXPECT_EQ(pos->non_pawn_material[WHITE], 32);
    EXPECT_EQ(pos->non_pawn_material[BLACK], 32);
    EXPECT_EQ(pos->piece_counts[WHITE], 0x12228u);
    EXPECT_EQ(pos->piece_counts[BLACK], 0x12228u);
    EXPECT_EQ(pos->king_square[WHITE], E1);
    EXPECT_EQ(pos->king_square[BLACK], E8);
    // pieces[0] and pieces[8] hold all men of White and of Black, while the slot of a piece code
    // such as B_PAWN holds just that kind.
    EXPECT_EQ(pos->pieces[0], RANK_1 | RANK_2);
    EXPECT_EQ(pos->pieces[8], RANK_7 | RANK_8);
    EXPECT_EQ(pos->pieces[B_PAWN], RANK_7);
}

// Refused texts leave the position exactly as it was.
TEST_F(FenTest, RefusalsLeavePositionUnchanged)
{
    const char* bad[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1", // nine files
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN2 w KQkq - 0 1",  // digit past the edge
        "8/8/8/8/8/8/8/8/8 w - - 0 1",                               // nine ranks
        "4k3/8/8/8/8/8/8/K3K3 w - - 0 1",                            // two white kings
        "4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1",                     // nine black pawns
        "4k3/8/8/8/QQQQQQQQ/QQQQQQQQ/Q7/4K3 w - - 0 1",             // seventeen white men
        "4k3/8/8/8/8/8/8/4K2R",                                      // no side to move
        "4k3/8/8/8/8/8/8/4K2R  ",
        "4k3/8/8/8/8/8/8/4K2R x K -",                                // no side letter
        "4k3/8/8/8/8/8/8/4K2R white - -",
        "4k3/8/8/8/8/8/8/4K2R B - -",
    };
    Position* pos = game_position(KIWIPETE_FEN);
    // Castling first leaves a history entry and lost rights, so a reader that cleared the position
    // or the history before refusing a text would show.
    make_move(pos, find_move(pos, "e1g1"));
    Position before;
    // memcpy also takes padding bytes, which a plain copy may leave different and memcmp would
    // then report.
    std::memcpy(&before, pos, sizeof(Position));
    int16_t count = game_data->history_count;
    for (const char* fen : bad) {
        EXPECT_NE(position_from_fen(pos, fen), 0) << fen;
        EXPECT_EQ(std::memcmp(&before, pos, sizeof(Position)), 0) << fen;
        EXPECT_EQ(game_data->history_count, count);
    }
    // Kingless boards, short placements and odd characters are accepted.
    EXPECT_EQ(position_from_fen(pos, "8/8/8/3Q4/8/8/8/8 w - - 0 1"), 0);
    // Ranks left out at the end are read as empty, so three ranks come back as eight.
    EXPECT_EQ(position_from_fen(pos, "4k3/8/8 w - -"), 0);
    EXPECT_EQ(fen_of(pos), "4k3/8/8/8/8/8/8/8 w - -");
    EXPECT_EQ(position_from_fen(pos, "4k3/8/8/8/8/8/8/4K2R\tb"), 0);
    EXPECT_EQ(fen_of(pos), "4k3/8/8/8/8/8/8/4K2R b - -");
}

TEST_F(FenTest, EnPassantFieldIsChecked)
{
    // A field that fails the check is dropped and the FEN is still accepted. The square must be
    // empty, with a pawn of the side that just moved in front of it, on the rank that fits the
    // side to move; whether a pawn can take is not asked.
    struct Case {
        const char* fen;
        int ep;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", E3},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", E6},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", NO_SQUARE}, // wrong side to move
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq d3 0 1", NO_SQUARE}, // no pawn in front
        {"rnbqkbnr/pppp1ppp/4p3/4P3/8/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", NO_SQUARE}, // square occupied
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e 0 1", NO_SQUARE},  // no rank
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", NO_SQUARE},
    };
    for (const Case& c : cases) {
        Position* pos = game_position(c.fen);
        EXPECT_EQ(pos->ep_square, c.ep) << c.fen;
        uint64_t key = pos->key;
        // The key must be that of the square finally kept: if a refused e3 had been hashed in, the
        // rebuilt key would differ.
        board_compute_keys(pos);
        EXPECT_EQ(pos->key, key);
    }
}

TEST_F(FenTest, CastlingRights)
{
    struct Case {
        const char* fen;
        // Bits 1, 2, 4 and 8 are K, Q, k and q, so 12 means Black's two; rooks follows the same
        // order.
        int rights;
        int rooks[4];
        // Squares White needs empty: those that king or rook crosses or lands on, without the two
        // men themselves. King b1 with rook a1 castles to c1 and d1, so just these two count.
        uint64_t empty_k, empty_q;
        const char* written;
    } cases[] = {
        {START_FEN, 15, {H1, A1, H8, A8}, square_bit(F1) | square_bit(G1), square_bit(B1) | square_bit(C1) | square_bit(D1),
            "KQkq"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPKPPP/RNBQ1BNR w KQkq - 0 1", 12, {NO_SQUARE, NO_SQUARE, H8, A8}, 0, 0, "kq"},
        // Two rooks on the king side: "K" takes the outer one, a file letter its own.
        {"4k3/8/8/8/8/8/8/4K1RR w K - 0 1", 1, {H1, NO_SQUARE, NO_SQUARE, NO_SQUARE}, square_bit(F1) | square_bit(G1), 0, "K"},
        {"4k3/8/8/8/8/8/8/4K1RR w G - 0 1", 1, {G1, NO_SQUARE, NO_SQUARE, NO_SQUARE}, square_bit(F1), 0, "G"},
        // Chess960: king b1, rooks a1 and h1, by file letters and by K/Q.
        {"1k6/8/8/8/8/8/8/RK5R w HA - 0 1", 3, {H1, A1, NO_SQUARE, NO_SQUARE},
            square_bit(C1) | square_bit(D1) | square_bit(E1) | square_bit(F1) | square_bit(G1),
            square_bit(C1) | square_bit(D1), "KQ"},
        {"1k6/8/8/8/8/8/8/RK5R w KQ - 0 1", 3, {H1, A1, NO_SQUARE, NO_SQUARE},
            square_bit(C1) | square_bit(D1) | square_bit(E1) | square_bit(F1) | square_bit(G1),
            square_bit(C1) | square_bit(D1), "KQ"},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 15, {H1, F1, H8, F8}, square_bit(F1),
            square_bit(C1) | square_bit(D1) | square_bit(E1), "KQkq"},
        {"4k3/8/8/8/8/8/8/rR1K4 w B - 0 1", 2, {NO_SQUARE, B1, NO_SQUARE, NO_SQUARE}, 0, square_bit(C1), "Q"},
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", 0, {NO_SQUARE, NO_SQUARE, NO_SQUARE, NO_SQUARE}, 0, 0, "-"},
    };
    for (const Case& c : cases) {
        Position* pos = game_position(c.fen);
        EXPECT_EQ(pos->castling_rights, c.rights) << c.fen;
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(pos->castle_rook[i], c.rooks[i]) << c.fen << " right " << i;
        EXPECT_EQ(pos->castle_empty[CASTLE_WK], c.empty_k) << c.fen;
        EXPECT_EQ(pos->castle_empty[CASTLE_WQ], c.empty_q) << c.fen;
        std::string fen = fen_of(pos);
        // The + 3 skips the space, the side letter and the next space.
        std::string field = fen.substr(fen.find(' ') + 3);
        EXPECT_EQ(field.substr(0, field.find(' ')), c.written) << c.fen;
        // Reading what was written gives the same rights and rooks.
        Position copy = *pos;
        ASSERT_EQ(position_from_fen(pos, fen.c_str()), 0);
        EXPECT_EQ(std::memcmp(copy.castle_rook, pos->castle_rook, 4), 0) << fen;
        EXPECT_EQ(copy.key, pos->key) << fen;
    }
}

} // namespace
