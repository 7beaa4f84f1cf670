// The table of named evaluation parameters: tuned values, "params.txt" overrides,
// percentage scaling, and the packed (mg, eg) score form the evaluation adds up.
#pragma once
#include <cstdint>

// eg * 65536 + mg in one 32-bit word; sums of packed scores are packed sums.
typedef int32_t PackedScore;

constexpr PackedScore pack_score(int mg, int eg)
{
    return PackedScore(uint32_t(eg) * 65536u + uint32_t(mg));
}

constexpr int score_mg(PackedScore s)
{
    return int16_t(uint16_t(uint32_t(s)));
}

// A negative mg borrowed one from the upper half; adding 32768 gives it back.
constexpr int score_eg(PackedScore s)
{
    return PackedScore(uint32_t(s) + 32768u) >> 16;
}

struct EvalParam {
    PackedScore packed;  // the floats rounded to whole numbers
    float mg;            // read by terms weighted with a fraction
    float eg;
    uint32_t reserved32;
    uint64_t reserved64;
    char name[24];
};

constexpr int EVAL_PARAM_CAPACITY = 1150;
constexpr int EVAL_PARAM_TOTAL = 951;

extern EvalParam eval_params[EVAL_PARAM_CAPACITY];
extern int32_t eval_param_count;  // registered records
extern int32_t fset_index;        // record the next fset sets

// Built-in tuned (mg, eg) pairs of all records, in table order.
extern const int16_t eval_param_tuned[][2];

// Parameter slots: each points to its record, so the evaluation never depends on indices.
extern EvalParam *mtl_pawn, *mtl_knight, *mtl_bishop, *mtl_rook, *mtl_queen, *bishop_pair,
    *pawn_isolated, *pawn_weak, *pawn_blocked, *pawn_doubled;
extern EvalParam *ppawn_base[6], *ppawn_mobile[6], *ppawn_free[6], *ppawn_fkdist[8],
    *ppawn_ekdist[8], *ppawn_connected[6], *candidate_passer[6];
extern EvalParam *knight_mobility, *knight_trapped, *knight_outpost, *knight_outpost_atk,
    *bishop_mobility, *bishop_mob2, *bishop_trapped, *bishop_outpost, *bishop_outpost_atk,
    *rook_mobility, *rook_mob2, *rook_trapped, *rook_openfile, *rook_7th, *queen_mobility,
    *queen_trapped, *pawn_shield, *enemy_checks, *king_danger1, *king_danger2, *king_trapped,
    *king_pawn_dist, *hung_pawn, *attacked_pawn, *hung_minor, *attacked_minor, *hung_major,
    *ppush_threat, *pinned_piece, *bishop_rampawns, *stm_bonus;
extern EvalParam* ttune[32];
// Piece-square tables by square, written from White's side with the own king on files e-h.
extern EvalParam *PST_P1[64], *PST_CP[64], *PST_DP[64], *PST_N1[64], *PST_B1[64], *PST_R1[64],
    *PST_Q1[64], *PST_K[64], *PST_P2[64], *PST_N2[64], *PST_B2[64], *PST_R2[64], *PST_Q2[64];

// Rebuilds the whole table from scratch: records, tuned values, "params.txt",
// the scale pairs of the active settings, and the exchange values of the pieces.
void eval_params_set();

// Sets the record at fset_index and moves on; "mtl_pawn" restarts at record 0.
// A name that does not match the record there is reported, the record set anyway.
void fset(const char* name, int mg, int eg);
