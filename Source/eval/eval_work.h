// Per-thread scratch record of one evaluation: the hand-crafted evaluation's
// attack sets and running scores, then the network's working memory.
#pragma once
#include <cstdint>

#include "eval/eval_params.h"
#include "eval/nn_work.h"

struct Position;
struct ThreadData;

struct EvalWork {
    Position* pos;
    ThreadData* td;
    uint64_t occupied;
    uint64_t outposts[2];        // where a side's minor pieces stand on an outpost
    uint64_t all_pawns;
    uint64_t passed;             // both colours
    uint64_t candidates;         // not passed, no enemy pawn ahead on the file
    uint64_t hung;
    uint64_t free_passers;
    uint64_t king_zone[2];       // 3 x 3 block around the king, kept on the board
    uint64_t attacks[2][8];      // all, then by attacker: pawn 1 ... king 6; [7] unused
    uint64_t double_attacks[2];
    uint64_t pawn_control[2];
    uint64_t minor_attacks[2];      // pawns, knights, bishops
    uint64_t minor_rook_attacks[2]; // ... and rooks
    uint64_t piece_attacks[2];      // ... and queens
    int32_t king_units[2];       // attack units against that side's king
    uint8_t pst_mirror[2];       // square XOR for piece-square look-ups
    uint16_t same_wing;          // both kings on files a-d, or both on e-h
    PackedScore score[2];
    int16_t threat[2];           // the threat value each side faces
    uint8_t ply;
    uint8_t trace_level;
    float endgame_weight;
    int32_t trace_total[2];
    int32_t trace_rows[9][2];   // packed contribution of each stage, per side
    NetWork net;                 // the network area; it follows the hand-crafted evaluation's fields
};
