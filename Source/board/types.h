// Squares, colours, piece codes and the 16-bit move encoding.
#pragma once
#include <cstdint>

// clang-format off
enum Square : int {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8,
    NO_SQUARE
};
// clang-format on

enum Colour : int { WHITE = 0, BLACK = 1 };

enum PieceType : int { NO_PIECE_TYPE = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };

// Piece code = type + 8 * colour; 0 is an empty square.
enum PieceCode : int {
    EMPTY = 0,
    W_PAWN = 1, W_KNIGHT, W_BISHOP, W_ROOK, W_QUEEN, W_KING,
    B_PAWN = 9, B_KNIGHT, B_BISHOP, B_ROOK, B_QUEEN, B_KING
};

inline int square_file(int sq) { return sq & 7; }
inline int square_rank(int sq) { return sq >> 3; }
inline int make_square(int file, int rank) { return rank * 8 + file; }
inline int piece_code(int colour, int type) { return type + 8 * colour; }
inline int piece_type(int code) { return code & 7; }
inline int piece_colour(int code) { return code >> 3; }

// Move: to-square in bits 0-5, from-square in bits 8-13, flag bits 0xC0C0.
typedef uint16_t Move;

constexpr Move MOVE_NONE = 0;         // no move; the null move in the history
constexpr Move MOVE_LIST_END = 0xFFFF; // ends a move list

constexpr uint16_t FLAG_Q_OR_KINGSIDE = 0x0040;  // queen promotion, or king-side castling
constexpr uint16_t FLAG_N_OR_QUEENSIDE = 0x0080; // knight promotion, or queen-side castling
constexpr uint16_t FLAG_B = 0x4000;              // bishop promotion
constexpr uint16_t FLAG_R = 0x8000;              // rook promotion
constexpr uint16_t MOVE_FLAGS = 0xC0C0;

inline int move_from(Move m) { return (m >> 8) & 63; }
inline int move_to(Move m) { return m & 63; }
inline int move_flags(Move m) { return m & MOVE_FLAGS; }
inline Move make_move_code(int from, int to, int flags = 0) { return Move((from << 8) | to | flags); }

// The piece type a promotion with these flags makes (queen for no flag).
inline int promotion_type(int flags)
{
    return (flags & FLAG_N_OR_QUEENSIDE) ? KNIGHT : (flags & FLAG_B) ? BISHOP : (flags & FLAG_R) ? ROOK : QUEEN;
}
