// Shared set-up for the board tests: tables, keys and the game block.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "search/thread_data.h"
#include "search/zobrist.h"
#include "support/move_lists.h"
#include "support/perft_file.h"

inline void board_test_init()
{
    init_board_tables();
}

inline const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
inline const char* const KIWIPETE_FEN = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// The game position set from a FEN (asserting that it is accepted).
inline Position* game_position(const char* fen)
{
    board_test_init();
    Position* pos = &game_data->pos;
    EXPECT_EQ(position_from_fen(pos, fen), 0) << fen;
    return pos;
}

inline std::string fen_of(const Position* pos, int with_counters = 0)
{
    char buf[FEN_BUFFER_SIZE];
    position_to_fen(pos, buf, with_counters);
    return buf;
}

// "e2e4" style text of a move, promotion letter lower case; castling as generated.
inline std::string coord(Move m)
{
    static const char* promo = "qnbr";
    std::string s;
    s += char('a' + square_file(move_from(m)));
    s += char('1' + square_rank(move_from(m)));
    s += char('a' + square_file(move_to(m)));
    s += char('1' + square_rank(move_to(m)));
    int f = move_flags(m);
    if (f && (square_rank(move_from(m)) == 1 || square_rank(move_from(m)) == 6))
        s += promo[f == FLAG_Q_OR_KINGSIDE ? 0 : f == FLAG_N_OR_QUEENSIDE ? 1 : f == FLAG_B ? 2 : 3];
    return s;
}

// The legal move with this coordinate text (castling by the king's destination).
inline Move find_move(Position* pos, const std::string& text)
{
    for (Move m : legal_moves(pos))
        if (coord(m) == text)
            return m;
    ADD_FAILURE() << "no legal move " << text << " in " << fen_of(pos);
    return MOVE_NONE;
}

// Leaf count over the generator and the legality test.
inline uint64_t perft(Position* pos, int depth)
{
    return generator_perft(pos, depth);
}
