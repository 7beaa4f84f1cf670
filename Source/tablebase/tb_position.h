// The prober's own position record, moves, generator, maker and legality test.
#pragma once
#include <cstdint>

struct TbPosition {
    uint64_t white;
    uint64_t black;
    uint64_t kings;
    uint64_t queens;
    uint64_t rooks;
    uint64_t bishops;
    uint64_t knights;
    uint64_t pawns;
    uint8_t rule50;
    uint8_t ep;    // en-passant target square, 0 when none
    uint8_t turn;  // 1 when White is to move
};

// to-square bits 0-5, from-square bits 6-11, promotion bits 12-14
typedef uint16_t TbMove;

enum { TB_PROMO_NONE, TB_PROMO_QUEEN, TB_PROMO_ROOK, TB_PROMO_BISHOP, TB_PROMO_KNIGHT };

// More than any position of up to 6 men can have.
constexpr int TB_MAX_MOVES = 192;

inline int tb_move_to(TbMove m) { return m & 63; }
inline int tb_move_from(TbMove m) { return (m >> 6) & 63; }
inline int tb_move_promotion(TbMove m) { return (m >> 12) & 7; }
inline TbMove tb_make_tb_move(int from, int to, int promotion = 0)
{
    return TbMove(to | (from << 6) | (promotion << 12));
}

// Every pseudo-legal move of the side to move; returns the end of the list.
TbMove* tb_gen_moves(const TbPosition* pos, TbMove* list);
// The en-passant captures of the side to move only.
TbMove* tb_gen_ep_captures(const TbPosition* pos, TbMove* list);
// The captures and promotions that the capture search tries, in its order.
TbMove* tb_gen_captures(const TbPosition* pos, TbMove* list);
// Writes the position after the move into next; returns whether it is legal.
bool tb_make_move(TbPosition* next, const TbPosition* pos, TbMove move);
// The side that has just moved has a king and it is not attacked.
bool tb_is_legal(const TbPosition* pos);
// The side to move is in check.
bool tb_in_check(const TbPosition* pos);
// The side to move is in check and has no legal move.
bool tb_is_mate(const TbPosition* pos);
// Squares of the men of one piece code (1-6 White pawn to king, 9-14 Black).
uint64_t tb_piece_bitboard(const TbPosition* pos, int code);
