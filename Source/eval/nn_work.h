// Per-thread working memory of the network evaluation (part of EvalWork).
#pragma once
#include <cstdint>

constexpr int NN_MAX_FEATURES = 64;      // at most 53 inputs are active at once
constexpr int NN_MAX_TOTAL_INPUTS = 1840;

// A saved first layer: the sums of one earlier position, to update from.
struct NetAccumulator {
    float* acc;                           // hidden1 sums, bias included, before the rectifier
    int16_t features[NN_MAX_FEATURES];    // that position's inputs
    int16_t count;
    int16_t bucket;
    uint64_t occupied;
    uint32_t network;                     // Network::id the sums belong to; 0 = empty
};

struct NetWork {
    float* nn_acc;                        // working first layer (hidden1)
    float* nn_layer2;                     // second layer (hidden2), when there is one
    int16_t nn_result;                    // last network score, for the trace
    int16_t nn_features[NN_MAX_FEATURES]; // inputs of the current position
    int16_t nn_count;
    NetAccumulator nn_saved[2];           // by side to move
    uint8_t nn_marks[NN_MAX_TOTAL_INPUTS];// all zero between evaluations
    int16_t nn_bucket;
    uint32_t nn_noise_seed;
    int32_t nn_hidden1;                   // sizes the buffers were made for
    int32_t nn_hidden2;
};
