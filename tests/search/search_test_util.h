// Shared set-up for the search tests: tables, keys, the game block and defaults.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/engine_tables.h"
#include "board/bitboard.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "frontend/settings.h"
#include "search/search_control.h"
#include "search/thread_data.h"
#include "search/zobrist.h"

inline const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
inline const char* const KIWIPETE_FEN = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Tables and keys once per process; the records back to their defaults every time.
inline void search_test_init()
{
    init_board_tables();
    settings_init_defaults();
    engine_state_init_defaults();
    search_control_init_defaults();
    search_control.threads = 1;
}

inline Position* game_position(const char* fen)
{
    Position* pos = &game_data->pos;
    EXPECT_EQ(position_from_fen(pos, fen), 0) << fen;
    return pos;
}

inline std::string fen_of(const Position* pos)
{
    char buf[FEN_BUFFER_SIZE];
    position_to_fen(pos, buf, 1);
    return buf;
}

// Square from text such as "e4".
inline int sq(const char* text)
{
    return make_square(text[0] - 'a', text[1] - '1');
}

// Move from coordinate text ("e2e4", "e7e8q"); castling is the king's step
// with the flag passed.
inline Move mv(const char* text, int flags = 0)
{
    if (text[4]) {
        switch (text[4]) {
        case 'q': flags = FLAG_Q_OR_KINGSIDE; break;
        case 'n': flags = FLAG_N_OR_QUEENSIDE; break;
        case 'b': flags = FLAG_B; break;
        case 'r': flags = FLAG_R; break;
        }
    }
    return make_move_code(sq(text), sq(text + 2), flags);
}

// The pseudo-legal moves of the side to move that are legal, as generated.
inline std::vector<Move> legal_moves(Position* pos)
{
    std::vector<Move> out;
    ThreadData* td = pos->owner;
    gen_all_moves(pos);
    for (MoveRecord* r = td->stack[td->ply].moves; r->move != MOVE_LIST_END; r++)
        if (is_legal(pos, pos->side_to_move, r->move))
            out.push_back(r->move);
    return out;
}

inline bool slow_tests_enabled()
{
    const char* v = std::getenv("ORMICK_SLOW");
    return v && *v == '1';
}
