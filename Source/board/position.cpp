/*
 * Builds a position from scratch in stages that all write the same Position record. Clearing comes
 * first, because placing men and granting rights add to the totals and bit sets already there. Men
 * go down next, since the castling stage looks up the placed kings and rooks. The keys come last,
 * as they hash the finished board, en passant square, rights and side to move.
 */
#include "board/position.h"

#include <cstring>

#include "board/bitboard.h"
#include "search/thread_data.h"
#include "search/zobrist.h"

// Leaves side_to_move, both keys and the castling tables as they were, so they must be set
// afterwards. The owner may be null; then there is no history to restart.
void board_clear(Position* pos)
{
    std::memset(pos->board, 0, sizeof(pos->board));
    for (int code = 0; code < 16; code++)
        pos->pieces[code] = 0;
    pos->touched = 0;
    pos->piece_counts[0] = pos->piece_counts[1] = 0;
    pos->non_pawn_material[0] = pos->non_pawn_material[1] = 0;
    pos->castling_rights = 0;
    pos->rule50 = 0;
    pos->king_square[0] = pos->king_square[1] = NO_SQUARE;
    pos->ep_square = NO_SQUARE;
    if (ThreadData* td = pos->owner) {
        td->history_count = 0;
        td->ply = 1;
        td->last_move = MOVE_NONE;
    }
}

// The square must be empty, or the earlier man's bits and counts stay behind. A second knight
// takes piece_counts from 0x10 to 0x20 and non_pawn_material from 3 to 6.
void board_put_piece(Position* pos, int colour, int type, int sq)
{
    type &= 7;
    int code = piece_code(colour, type);
    pos->board[sq] = uint8_t(code);
    if (type == KING)
        pos->king_square[colour] = uint8_t(sq);
    pos->non_pawn_material[colour] += npm_units[type];
    pos->piece_counts[colour] += material_step[type];
    pos->pieces[8 * colour] |= square_bit(sq);
    pos->pieces[code] |= square_bit(sq);
}

// Grants one right with rook r: the king goes to king_to, the rook to rook_to.
static void grant_castling(Position* pos, int right, int king, int r, int king_to, int rook_to)
{
    pos->castle_rook[right] = uint8_t(r);
    pos->castle_touch[right] = square_bit(king) | square_bit(r);
    // King E1 with rook H1 gives F1 and G1; with rook A1 it gives B1, C1 and D1. The two men's own
    // squares are masked out because in Chess960 either may already stand on a target square.
    pos->castle_empty[right] = (between_squares[king][king_to] | square_bit(king_to) | square_bit(rook_to)
                                   | between_squares[r][rook_to])
        & ~(square_bit(king) | square_bit(r));
    pos->castling_rights |= uint8_t(1 << right);
}

// "K"/"Q" take the outermost rook on that side of the king; a file letter takes
// the rook on that file, its side following from the king's file.
void board_set_castling(Position* pos, const char* text)
{
    for (int i = 0; i < 4; i++) {
        pos->castle_touch[i] = pos->castle_empty[i] = 0;
        pos->castle_rook[i] = NO_SQUARE;
    }
    for (const char* c = text; *c; c++) {
        int colour, king_side, file = -1;
        if (*c == 'K' || *c == 'Q' || *c == 'k' || *c == 'q') {
            colour = (*c == 'k' || *c == 'q') ? BLACK : WHITE;
            king_side = (*c == 'K' || *c == 'k');
        } else if ((*c >= 'A' && *c <= 'H') || (*c >= 'a' && *c <= 'h')) {
            colour = (*c >= 'a') ? BLACK : WHITE;
            file = *c - (colour == BLACK ? 'a' : 'A');
            king_side = -1;
        } else {
            continue;
        }
        int king = pos->king_square[colour];
        int back_rank = colour == WHITE ? 0 : 7;
        if (king == NO_SQUARE || square_rank(king) != back_rank)
            continue;
        uint64_t rooks = pieces_of(pos, colour, ROOK);
        int r;
        if (file >= 0) {
            if (file == square_file(king) || !(rooks & square_bit(make_square(file, back_rank))))
                continue;
            r = make_square(file, back_rank);
            king_side = file > square_file(king);
        } else {
            uint64_t side_rooks = rooks & (king_side ? ray_east[king] : ray_west[king]);
            if (!side_rooks)
                continue;
            // The highest bit is the rook furthest east, the lowest the one furthest west: with
            // the king on E1 and rooks on F1 and H1, "K" takes H1.
            r = king_side ? msb_index(side_rooks) : lsb_index(side_rooks);
        }
        int base = 8 * back_rank;
        if (king_side)
            grant_castling(pos, 2 * colour, king, r, base + 6, base + 5);
        else
            grant_castling(pos, 2 * colour + 1, king, r, base + 2, base + 3);
    }
}

void board_compute_keys(Position* pos)
{
    uint64_t key = 0, pawn_key = 0;
    for (int sq = 0; sq < 64; sq++) {
        int code = pos->board[sq];
        if (!code)
            continue;
        key ^= zobrist[code][sq];
        if (piece_type(code) == PAWN)
            pawn_key ^= zobrist[code][sq];
    }
    if (pos->ep_square != NO_SQUARE)
        key ^= zobrist[0][pos->ep_square];
    // Row 0 belongs to no man, so it serves both extras without overlap: rights use indices 0-15,
    // while squares passed by a double push lie in 16-23 or 40-47.
    key ^= zobrist[0][pos->castling_rights];
    pos->key = (key & ~side_key[1]) | side_key[pos->side_to_move];
    pos->pawn_key = pawn_key;
}
