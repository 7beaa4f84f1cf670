// The stages of the hand-crafted evaluation and the arithmetic they share.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/eval_params.h"
#include "eval/eval_work.h"

// EvalWork.attacks index of all attacks; the others are the attacker's piece type.
constexpr int ATK_ALL = 0;

// Trace rows in the order they are stored and printed, not computed.
enum TraceRow : int { ROW_PAWNS, ROW_PASSED, ROW_KNIGHTS, ROW_BISHOPS, ROW_ROOKS, ROW_QUEENS, ROW_KING, ROW_THREATS, ROW_STM };

constexpr uint64_t LIGHT_SQUARES = 0x55AA55AA55AA55AAULL;
constexpr uint64_t DARK_SQUARES = 0xAA55AA55AA55AA55ULL;

inline int men_count(const Position* pos, int colour, int type)
{
    return (pos->piece_counts[colour] >> (4 * (type - 1))) & 15;
}

inline int square_distance(int a, int b)
{
    int df = std::abs(square_file(a) - square_file(b));
    int dr = std::abs(square_rank(a) - square_rank(b));
    return df > dr ? df : dr;
}

// Packed sums wrap like the 32-bit words they are, whatever the parameter values.
inline PackedScore packed_difference(PackedScore a, PackedScore b) { return PackedScore(uint32_t(a) - uint32_t(b)); }

inline void add_packed(EvalWork* ew, int c, uint32_t s) { ew->score[c] = PackedScore(uint32_t(ew->score[c]) + s); }

inline void plain_add(EvalWork* ew, int c, const EvalParam* p) { add_packed(ew, c, uint32_t(p->packed)); }

inline void plain_add_n(EvalWork* ew, int c, int n, const EvalParam* p)
{
    add_packed(ew, c, uint32_t(n) * uint32_t(p->packed));
}

// Each half is weighted in single precision and truncated on its own.
inline void scaled_add(EvalWork* ew, int c, float f, const EvalParam* p)
{
    add_packed(ew, c, uint32_t(pack_score(int(f * p->mg), int(f * p->eg))));
}

inline void trace_row(EvalWork* ew, int row)
{
    if (!ew->trace_level)
        return;
    for (int c = 0; c < 2; c++) {
        ew->trace_rows[row][c] = packed_difference(ew->score[c], ew->trace_total[c]);
        ew->trace_total[c] = ew->score[c];
    }
}

// One number from a packed pair, by the end-game weight w.
inline int blend_score(PackedScore s, float w)
{
    float eg_part = float(score_eg(s)) * w;
    return int(double(eg_part) + score_mg(s) * (1.0 - double(w)));
}

// Squares strictly ahead of the pawns on their files.
inline uint64_t north_fill_ahead(uint64_t b)
{
    b <<= 8;
    b |= b << 8;
    b |= b << 16;
    b |= b << 32;
    return b;
}

inline uint64_t south_fill_ahead(uint64_t b)
{
    b >>= 8;
    b |= b >> 8;
    b |= b >> 16;
    b |= b >> 32;
    return b;
}

inline uint64_t beside_files(uint64_t b) { return ((b << 1) & ~FILE_A) | ((b >> 1) & ~FILE_H); }

// 1 and the score for the side when a special ending decides the position.
int hce_special_endgame(const Position* pos, int side, int* score);

void hce_setup(EvalWork* ew);
void hce_pawn_structure(EvalWork* ew);
void hce_knights(EvalWork* ew);
void hce_bishops(EvalWork* ew);
void hce_rooks(EvalWork* ew);
void hce_queens(EvalWork* ew);
void hce_king(EvalWork* ew);
void hce_passed_pawns(EvalWork* ew);
void hce_threats(EvalWork* ew);
// The factor that scales drawish endings down, for the blended score v.
float hce_scale_factor(const Position* pos, int v);
