// The hand-crafted evaluation, its king-and-pawn bitbase and its trace.
#pragma once
#include <cstdint>

#include "eval/eval_params.h"
#include "eval/eval_work.h"

struct ThreadData;

// Score in centipawns for side (0 White, 1 Black) of the block's own position.
// ply: root 1 (the caches are read only above it); trace_level: 0 none,
// 1 breakdown, 2 breakdown and every parameter.
int evaluate_hce(ThreadData* td, int side, int ply, int trace_level);

// Union of between_squares[s][t] & occ over the sliders s whose line to t
// holds at most one man.
uint64_t pinned_between(int t, uint64_t sliders, uint64_t occ);

// King and pawn against king: [0] the pawn's side to move, [1] the defender;
// 2 a win, 1 not, for pawns on ranks 2-7 of files a-d (strong side moving up).
constexpr int KPK_SIZE = 0x20000;
extern uint8_t kpk_bitbase[2][KPK_SIZE];

inline int kpk_index(int pawn, int strong_king, int weak_king)
{
    return ((pawn & 7) + 4 * (pawn >> 3)) * 4096 + strong_king * 64 + weak_king;
}

// Builds kpk_bitbase by retrograde analysis; needs the attack tables.
void kpk_bitbase_init();

// Prints the stage table and summary of the evaluation just made (sf: its scale factor).
void print_eval_breakdown(const EvalWork* ew, float sf);
// Prints one piece-square table, mg halves and eg halves, rank 8 first.
void print_pst_table(const char* title, const EvalParam* first);
