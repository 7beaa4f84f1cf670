// The network being trained: the engine's Network layout over a float block
// of our own, the samples it learns from, and its forward and backward pass.
// Everything the engine computes is taken from the engine: the input list
// (nn_encode), the rectifier's slope, the phase and the head choice.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "eval/network.h"
#include "eval/nn_work.h"
#include "train_data.h"

// One output unit is this many centipawns (the engine's score conversion).
constexpr double TRAIN_CP_PER_UNIT = 166.6666717529297;
// Largest weight the file format holds (32767 units of 0.0002).
constexpr float TRAIN_WEIGHT_LIMIT = 6.55f;
constexpr float TRAIN_LEAK = 0.0625f;
// Units whose gradient the backward pass holds at once.
constexpr int TRAIN_UNIT_BLOCK = 128;
// Inputs of one king-placement bucket (both sides' men), and of the file.
constexpr int TRAIN_BUCKET_INPUTS = 896;
constexpr int TRAIN_FILE_INPUTS = 1792;

// Weight-shaped arrays start on a cache line: the threads' shares of a row
// then never meet inside one line.
template <typename T>
struct LineAligned {
    typedef T value_type;
    LineAligned() = default;
    template <typename U>
    LineAligned(const LineAligned<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64))); }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
    bool operator==(const LineAligned&) const { return true; }
};
typedef std::vector<float, LineAligned<float>> WeightArray;

// While training, a network can have shared rows: one per man and square,
// reached by that input in either bucket, so that what one bucket learns of
// a man on a square also moves the other. Such a network has 2688 inputs
// (the extra inputs follow them); it is written with every shared row added
// into the two bucket rows it stands for, as a file of 1792 inputs.
struct TrainNet {
    WeightArray block;
    Network net;  // sizes, and the section pointers into block
};

// A one-layer network of the built-in kind (537) with hidden1 units, drawn
// from seed: small first-layer weights, heads 0-2 around zero.
void train_net_init(TrainNet* t, int hidden1, uint32_t seed);
// Gives a network without shared rows zero shared rows.
void train_net_add_shared_rows(TrainNet* t);
inline bool train_net_has_shared_rows(const TrainNet* t)
{
    return t->net.inputs == TRAIN_FILE_INPUTS + TRAIN_BUCKET_INPUTS;
}
// Reads a network file with the engine's loader; false when it cannot, or
// when it is not a one-layer network of kind 536 or more.
bool train_net_load(TrainNet* t, const char* path);
// Writes the network (its shared rows added into the bucket rows).
bool train_net_save(const TrainNet* t, const char* path);
// Makes the engine's encoder produce the inputs of this network's kind,
// and the samples made from now on reach its shared rows, if it has them.
void train_net_use_encoding(const TrainNet* t);

// A position as the network sees it, with the probability it should give.
struct TrainSample {
    int16_t features[2 * NN_MAX_FEATURES];  // with the shared rows' inputs
    int16_t count;
    bool pawn_ending;  // head 2 alone
    float phase;       // weight of head 0 (head 1 gets the rest)
    float target;
};

// The engine's input list and phase of pos; target blends the score's
// probability (weight score_weight) with the game result.
void train_sample_from(const Position* pos, float score_cp, float result, float score_weight, TrainSample* s);
// The same from a record.
void train_sample_from_record(const TrainRecord* r, float score_weight, TrainSample* s);

// Network output (a logit) of a sample, in the engine's single-precision
// order; acc needs hidden1 floats.
float train_net_output(const TrainNet* t, const TrainSample* s, float* acc);

// The training pass works on a range of first-layer units [k0, k1) at a time,
// so that threads can share one sample by splitting its units.
// First-layer sums of those units into acc[k0 .. k1), and the heads' partial
// sums over them: sums[0..2] for heads 0-2.
void train_net_forward_units(const Network& n, const TrainSample* s, int k0, int k1, float* acc, float sums[3]);
// The output from the heads' sums: heads 0 and 1 blended by the phase, or head 2.
float train_net_blend(const TrainSample* s, const float sums[3]);
// Squared error of the win probability for output out, and its derivative
// by the output.
float train_loss_slope(const TrainSample* s, float out, double* loss);
// Adds the gradient of units [k0, k1) into grad (laid out like the weight
// block) for the output's derivative d_out; acc as the forward pass left it.
// Returns these units' share of the bias gradient.
float train_net_backward_units(const Network& n, const TrainSample* s, float d_out, int k0, int k1,
                               const float* acc, float* grad);
// The whole pass for one sample: its loss, its gradient times scale added
// into grad. work needs 2 * hidden1 floats.
double train_net_backward(const TrainNet* t, const TrainSample* s, float scale, float* grad, float* work);

inline float train_sigmoid(float x) { return float(1.0 / (1.0 + std::exp(-double(x)))); }
