// The network pass: input encoding, incremental first layer, heads, score.
#pragma once
#include <cstdint>

#include "eval/nn_work.h"

struct Position;
struct ThreadData;

// What nn_evaluate returns for a block without network buffers, which is
// then evaluated otherwise: no search thread is without them.
constexpr int NN_NO_SCORE = -9999;

// Network score in centipawns (-1919..1919) for the side to move of the
// block's own position, through the block's evaluation cache. The node
// search's static evaluation calls this same function. It allocates nothing:
// the buffers are made with the block.
int nn_evaluate(ThreadData* td);

// The active inputs of a position for the loaded network, in the order the
// first layer adds them; returns their number and sets the bucket (0 or 1).
int nn_encode(const Position* pos, int16_t* features, int16_t* bucket);

// Single-precision dot product of n floats (n a multiple of 4) in the fixed
// lane order: 4 or 2 x 4 lane sums, then ((s0 + s1) + s2) + s3.
float dot_f32(const float* a, const float* b, int n);

// Centipawns of a network output (a logit, 1.0 = 166.67 cp).
int nn_output_to_cp(float out);

// Makes a block's buffers for the loaded network, again when they were made
// for other sizes; by the thread that made the block, never inside a search.
// false when they cannot be made: the block then has none.
bool nn_make_buffers(NetWork* nw);
// Makes them for every block there is, after a network is loaded.
void nn_make_all_buffers();
// Gives a zeroed network area the buffers of old, as if made for it anew.
void nn_keep_buffers(NetWork* nw, const NetWork* old);
// Releases a block's network buffers (with the block that holds them).
void nn_free_buffers(NetWork* nw);
