// The board record and the routines that build a position from scratch.
#pragma once
#include <cstdint>

#include "board/types.h"
#include "search/zobrist.h"

struct ThreadData;

// Castling right indices (K, Q, k, q) and their bits in castling_rights.
enum CastleRight : int { CASTLE_WK = 0, CASTLE_WQ = 1, CASTLE_BK = 2, CASTLE_BQ = 3 };

struct Position {
    ThreadData* owner;         // block holding this position's history stack
    uint8_t board[65];         // piece code per square; board[NO_SQUARE] is always 0
    uint64_t pieces[16];       // by piece code; [0] all white men, [8] all black men
    uint64_t touched;          // from- and to-squares of every move since set-up
    uint64_t castle_touch[4];  // per right: king and castling rook squares
    uint64_t castle_empty[4];  // per right: squares that must be empty to castle
    uint64_t key;              // bit 32 is the side to move
    uint64_t pawn_key;
    uint32_t piece_counts[2];  // 4-bit counts: P 0-3, N 4-7, B 8-11, R 12-15, Q 16-19
    int16_t non_pawn_material[2]; // N 3, B 3, R 5, Q 10
    uint8_t castle_rook[4];    // per right, NO_SQUARE when not granted
    uint8_t king_square[2];    // NO_SQUARE when that colour has no king
    uint8_t side_to_move;
    uint8_t ep_square;         // square passed by the last double push, else NO_SQUARE
    uint8_t castling_rights;   // 1 K, 2 Q, 4 k, 8 q
    uint8_t rule50;            // plies since the last capture, pawn move or castling
};

// By piece type: what one man adds to piece_counts and to non_pawn_material.
constexpr uint32_t material_step[8] = {0, 1, 0x10, 0x100, 0x1000, 0x10000, 0, 0};
constexpr int16_t npm_units[8] = {0, 0, 3, 3, 5, 10, 0, 0};
constexpr uint64_t side_key[2] = {0, 1ULL << 32};

inline uint64_t occupancy(const Position* pos) { return pos->pieces[0] | pos->pieces[8]; }
inline uint64_t pieces_of(const Position* pos, int colour, int type) { return pos->pieces[piece_code(colour, type)]; }

// Empties the board; resets the owner's history_count, ply and last_move.
void board_clear(Position* pos);
// Puts one man without testing the square or touching the keys.
void board_put_piece(Position* pos, int colour, int type, int sq);
// Grants castling rights from a FEN castling field (kings and rooks placed).
void board_set_castling(Position* pos, const char* text);
// Computes key and pawn_key from scratch.
void board_compute_keys(Position* pos);
// XORs zobrist[code][sq] into the key (and the pawn key for a pawn); inline,
// as make_move calls it several times a move.
inline void hash_toggle(Position* pos, int code, int sq)
{
    pos->key ^= zobrist[code][sq];
    if (piece_type(code) == PAWN)
        pos->pawn_key ^= zobrist[code][sq];
}
