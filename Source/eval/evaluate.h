// The evaluation entry: the one static score the search asks for.
#pragma once
#include <cstdint>

struct Position;
struct ThreadData;

// Centipawns for side (the node's side to move; ply 1 is the root), -9999 when
// in check: the network or the hand-crafted score, contempt while the search
// runs on a clock, damped towards zero as the fifty-move counter grows.
int evaluate(ThreadData* td, int side, int ply, int in_check);

// 1 when the position goes to the network, 0 when to the hand-crafted
// evaluation (network off, lopsided, pawnless with little material, K+P v K).
int eval_uses_network(const Position* pos);
