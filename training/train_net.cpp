/*
 * Creates, loads, widens and saves the trained network, turns positions into samples, and computes
 * outputs and gradients. A sample passes through the first layer, the rectifier and the heads;
 * train_loss_slope turns the output into a derivative, which the backward pass carries into a
 * gradient laid out like the weights. The section pointers must lead into the network's own block,
 * so bind_sections follows every copy of a Network record or change of its sizes. The engine's
 * global network is shared state: loading replaces it, train_net_use_encoding adjusts it, and
 * train_sample_from reads its input count.
 */
#include "train_net.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "board/bitboard.h"
#include "eval/nn_eval.h"
#include "frontend/output.h"
#include "frontend/settings.h"

// Points the record's sections into the block for the sizes it holds.
static void bind_sections(TrainNet* t)
{
    // The sizes in the record must be set before this call. A block that already has the right
    // size keeps its contents; after a change of size the old values no longer match the sections,
    // so callers clear, fill or copy afterwards.
    Network& n = t->net;
    n.count = int32_t(nn_weight_count(n.inputs, n.extra_inputs, n.hidden1, n.hidden2, n.outputs));
    t->block.resize(size_t(n.count));
    n.weights = n.W1 = t->block.data();
    n.W2 = n.W1 + int64_t(n.inputs + n.extra_inputs) * n.hidden1;
    n.W3 = n.W2 + int64_t(n.hidden2 ? n.hidden2 : n.outputs) * n.hidden1;
    n.output_values = n.W3 + int64_t(n.hidden2) * n.outputs;
    n.params = n.output_values + n.outputs;
}

void train_net_init(TrainNet* t, int hidden1, uint32_t seed)
{
    t->net = Network{};
    t->net.format = 1;
    t->net.kind = 537;
    t->net.inputs = TRAIN_FILE_INPUTS;
    t->net.extra_inputs = 32;
    t->net.outputs = 5;
    t->net.hidden1 = hidden1;
    // Emptying the block first makes the resize in bind_sections zero every weight, so whatever is
    // not drawn below, such as heads 3 and 4 and the biases, starts at 0.
    t->block.clear();
    bind_sections(t);
    // About 36 inputs are active: first-layer sums start near unit size.
    std::mt19937 rng(seed);
    // A uniform draw from -0.25 to 0.25 has variance 0.25 / 12 = 0.0208; 36 of them add up to
    // 0.75, a spread of about 0.87.
    std::uniform_real_distribution<float> first(-0.25f, 0.25f), heads(-0.05f, 0.05f);
    for (int64_t i = 0; i < int64_t(1824) * hidden1; i++)
        t->net.W1[i] = first(rng);
    for (int i = 0; i < 3 * hidden1; i++)
        t->net.W2[i] = heads(rng);
}

// Copies the weights of a into b, which has other first-layer rows: rows
// maps each row of a to its row in b (or -1), the rest follows the first layer.
static void copy_weights(const TrainNet* a, TrainNet* b, int (*rows)(int))
{
    const int h1 = a->net.hidden1;
    for (int f = 0; f < a->net.inputs + a->net.extra_inputs; f++)
        if (rows(f) >= 0)
            std::memcpy(b->net.W1 + int64_t(rows(f)) * h1, a->net.W1 + int64_t(f) * h1, size_t(h1) * sizeof(float));
    // Everything from W2 to the end has the same length in both networks, as only their input
    // counts differ.
    std::copy(static_cast<const float*>(a->net.W2), a->block.data() + a->block.size(), b->net.W2);
}

void train_net_add_shared_rows(TrainNet* t)
{
    if (train_net_has_shared_rows(t))
        return;
    // The wider network is built aside because the extra rows move up by 896 and every later
    // section moves with them. The new rows are zero, so the outputs stay as they were.
    TrainNet wide;
    wide.net = t->net;
    wide.net.inputs = TRAIN_FILE_INPUTS + TRAIN_BUCKET_INPUTS;
    bind_sections(&wide);
    std::fill(wide.block.begin(), wide.block.end(), 0.0f);
    copy_weights(t, &wide, [](int f) { return f < TRAIN_FILE_INPUTS ? f : f + TRAIN_BUCKET_INPUTS; });
    t->net = wide.net;
    // The swap hands over the buffer, and binding again derives the pointers from t's own block,
    // which must outlive wide.
    t->block.swap(wide.block);
    bind_sections(t);
}

bool train_net_load(TrainNet* t, const char* path)
{
    // The loader falls back on the built-in network when a file is unusable:
    // the header read here tells whether the file itself was loaded.
    uint8_t h[NN_HEADER_BYTES];
    FILE* f = std::fopen(path, "rb");
    bool read = f && std::fread(h, 1, sizeof h, f) == sizeof h;
    if (f)
        std::fclose(f);
    if (!read)
        return false;
    // This replaces the engine's global network and its file setting, and they stay replaced even
    // when the function returns false.
    set_text_field(settings.NN_File, path);
    nn_setup();
    // Header fields are two bytes each, low byte first.
    auto field = [&](int at) { return int(h[at] | h[at + 1] << 8); };
    if (network.kind != int16_t(field(0)) || network.hidden1 != field(8) || network.hidden2 != field(10)
        || network.hidden2 != 0 || network.kind < 536 || network.inputs != 1792 || network.extra_inputs != 32)
        return false;
    // The copied record still points at the engine's weights; bind_sections moves the pointers to
    // t's block before the weights are copied there.
    t->net = network;
    t->net.id = 0;
    bind_sections(t);
    std::memcpy(t->block.data(), network.weights, size_t(network.count) * sizeof(float));
    return true;
}

bool train_net_save(const TrainNet* t, const char* path)
{
    if (!train_net_has_shared_rows(t))
        return nn_write_file(&t->net, path);
    TrainNet file;
    file.net = t->net;
    file.net.inputs = TRAIN_FILE_INPUTS;
    bind_sections(&file);
    // Shared rows have no place in the file, so they map to -1 and are skipped; the extra rows
    // move back down by 896.
    copy_weights(t, &file, [](int f) {
        return f < TRAIN_FILE_INPUTS ? f : f < TRAIN_FILE_INPUTS + TRAIN_BUCKET_INPUTS ? -1 : f - TRAIN_BUCKET_INPUTS;
    });
    const int h1 = t->net.hidden1;
    for (int f = 0; f < TRAIN_FILE_INPUTS; f++) {
        float* row = file.net.W1 + int64_t(f) * h1;
        // Rows 104 and 1000 both take shared row 1792 + 104 = 1896, the same one train_sample_from
        // adds for those inputs.
        const float* shared = t->net.W1 + int64_t(TRAIN_FILE_INPUTS + f % TRAIN_BUCKET_INPUTS) * h1;
        for (int k = 0; k < h1; k++)
            row[k] = std::clamp(row[k] + shared[k], -TRAIN_WEIGHT_LIMIT, TRAIN_WEIGHT_LIMIT);
    }
    return nn_write_file(&file.net, path);
}

void train_net_use_encoding(const TrainNet* t)
{
    network.kind = t->net.kind;
    network.inputs = t->net.inputs;
    network.extra_inputs = t->net.extra_inputs;
}

void train_sample_from(const Position* pos, float score_cp, float result, float score_weight, TrainSample* s)
{
    int16_t bucket;
    int n = nn_encode(pos, s->features, &bucket);
    // men holds the encoder's count, so the loop does not go over the inputs it appends. Extra
    // inputs get no shared row. With inputs 1000 and 1800 in the list, only 1896 is added, for the
    // first.
    if (network.inputs == TRAIN_FILE_INPUTS + TRAIN_BUCKET_INPUTS)
        for (int i = 0, men = n; i < men; i++)
            if (s->features[i] < TRAIN_FILE_INPUTS)
                s->features[n++] = int16_t(TRAIN_FILE_INPUTS + s->features[i] % TRAIN_BUCKET_INPUTS);
    s->count = int16_t(n);
    int material = pos->non_pawn_material[WHITE] + pos->non_pawn_material[BLACK];
    s->pawn_ending = material == 0;
    // The phase grows with the material and stays at 1 from 62.5 upwards; a material of 40 gives
    // 0.64.
    s->phase = float(std::fmin(1.0, 0.016 * material));
    // With a weight of 0.75, a score of 0 and a result of 1 give 0.75 * 0.5 + 0.25 = 0.625.
    s->target = score_weight * train_sigmoid(float(score_cp / TRAIN_CP_PER_UNIT)) + (1 - score_weight) * result;
}

void train_sample_from_record(const TrainRecord* r, float score_weight, TrainSample* s)
{
    Position pos;
    pos.owner = nullptr;
    train_record_to_position(r, &pos);
    train_sample_from(&pos, r->score, train_result_value(r), score_weight, s);
}

// First-layer sums of units [k0, k1) of the sample: the bias, then the rows
// in list order, as the engine's full refresh adds them.
static void first_layer(const Network& n, const TrainSample* s, int k0, int k1, float* acc)
{
    const int h1 = n.hidden1;
    // 32 units at a time stay in registers while the rows go by; the rest
    // one at a time.
#ifdef __AVX__
    typedef float V __attribute__((vector_size(32)));
#else
    typedef float V __attribute__((vector_size(16)));
#endif
    // REGS vectors cover 32 units in either case: 4 of 8 lanes with AVX, 8 of 4 lanes without.
    constexpr int LANES = sizeof(V) / sizeof(float), REGS = 32 / LANES;
    int first = k0;
    for (; first + 32 <= k1; first += 32) {
        V r[REGS];
        for (V& x : r)
            x = V{} + n.params[1];
        for (int i = 0; i < s->count; i++) {
            const float* row = n.W1 + int64_t(s->features[i]) * h1 + first;
            for (int j = 0; j < REGS; j++) {
                V w;
                // memcpy loads the vector without requiring the row to be aligned, since a share
                // can start at any unit.
                std::memcpy(&w, row + LANES * j, sizeof w);
                r[j] += w;
            }
        }
        std::memcpy(acc + first, r, sizeof r);
    }
    // Fewer than 32 units are left here, and none when the range is a multiple of 32.
    for (int k = first; k < k1; k++)
        acc[k] = n.params[1];
    for (int i = 0; i < s->count; i++) {
        const float* row = n.W1 + int64_t(s->features[i]) * h1;
        for (int k = first; k < k1; k++)
            acc[k] += row[k];
    }
}

static float heads_output(const Network& n, const TrainSample* s, const float* h)
{
    const int h1 = n.hidden1;
    if (s->pawn_ending)
        return dot_f32(h, n.W2 + 2 * h1, h1);
    float o0 = dot_f32(h, n.W2, h1), o1 = dot_f32(h, n.W2 + h1, h1);
    return float(double(o0 * s->phase) + double(o1) * (1.0 - double(s->phase)));
}

// Rectifies in place, so acc no longer holds the raw sums afterwards and can't be given to the
// backward pass.
float train_net_output(const TrainNet* t, const TrainSample* s, float* acc)
{
    const Network& n = t->net;
    first_layer(n, s, 0, n.hidden1, acc);
    for (int k = 0; k < n.hidden1; k++)
        acc[k] = acc[k] < 0 ? acc[k] * TRAIN_LEAK : acc[k];
    return heads_output(n, s, acc);
}

// The rectified values of units [base, base + width) and the rectifier's
// slope at each; written without branches so that they vectorise.
static void rectify(const float* __restrict acc, int width, float* __restrict h, float* __restrict slope)
{
    for (int k = 0; k < width; k++) {
        const float x = acc[k], leaked = x * TRAIN_LEAK;
        const bool negative = x < 0;
        h[k] = negative ? leaked : x;
        slope[k] = negative ? TRAIN_LEAK : 1.0f;
    }
}

// acc is indexed by the absolute unit number and keeps the raw sums, because the backward pass
// needs their signs. Heads the sample does not use are left at 0, so callers can add up all three
// sums over the unit ranges without looking at the sample.
void train_net_forward_units(const Network& n, const TrainSample* s, int k0, int k1, float* acc, float sums[3])
{
    const int h1 = n.hidden1;
    first_layer(n, s, k0, k1, acc);
    // The heads over the rectified units, a block at a time (four lanes
    // wherever the block's width allows).
    sums[0] = sums[1] = sums[2] = 0;
    float h[TRAIN_UNIT_BLOCK];
    for (int base = k0; base < k1; base += TRAIN_UNIT_BLOCK) {
        const int width = std::min(k1 - base, TRAIN_UNIT_BLOCK);
        float slope[TRAIN_UNIT_BLOCK];
        rectify(acc + base, width, h, slope);
        for (int head = s->pawn_ending ? 2 : 0; head < (s->pawn_ending ? 3 : 2); head++) {
            const float* w = n.W2 + head * h1 + base;
            if (width % 4 == 0) {
                sums[head] += dot_f32(h, w, width);
            } else {
                for (int k = 0; k < width; k++)
                    sums[head] += h[k] * w[k];
            }
        }
    }
}

float train_net_blend(const TrainSample* s, const float sums[3])
{
    if (s->pawn_ending)
        return sums[2];
    // Rounds in the same places as heads_output: the first product in single precision, the rest
    // in double.
    return float(double(sums[0] * s->phase) + double(sums[1]) * (1.0 - double(s->phase)));
}

float train_loss_slope(const TrainSample* s, float out, double* loss)
{
    float p = train_sigmoid(out);
    float err = p - s->target;
    *loss = double(err) * err;
    // The chain rule through the sigmoid, whose derivative is p * (1 - p). For output 0 and target
    // 0.75, p is 0.5, the error -0.25, the loss 0.0625 and the slope -0.125, so a step against it
    // raises the output.
    return 2 * err * p * (1 - p);
}

// The weights must be the ones the forward pass used, as the head weights are read again here.
// Threads with separate unit ranges can add into one grad, since each writes only its own columns
// and head weights; the bias belongs to all units and is returned instead.
float train_net_backward_units(const Network& n, const TrainSample* s, float d_out, int k0, int k1,
                               const float* acc, float* grad)
{
    const int h1 = n.hidden1;
    const int64_t w2 = n.W2 - n.weights;
    // Head weights of each unit, then the gradient at its sum (through the
    // rectifier) into every active first-layer row.
    float h[TRAIN_UNIT_BLOCK], slope[TRAIN_UNIT_BLOCK], g[TRAIN_UNIT_BLOCK];
    float bias = 0;
    for (int base = k0; base < k1; base += TRAIN_UNIT_BLOCK) {
        const int width = std::min(k1 - base, TRAIN_UNIT_BLOCK);
        rectify(acc + base, width, h, slope);
        if (s->pawn_ending) {
            float* g2 = grad + w2 + 2 * h1 + base;
            const float* w = n.W2 + 2 * h1 + base;
            for (int k = 0; k < width; k++) {
                g2[k] += d_out * h[k];
                g[k] = d_out * w[k] * slope[k];
            }
        } else {
            // The phase splits the derivative between the two heads as train_net_blend weighted
            // them; a unit's sum gets the part of both.
            const float d0 = d_out * s->phase, d1 = d_out * (1 - s->phase);
            float* g0 = grad + w2 + base;
            float* g1 = grad + w2 + h1 + base;
            const float* w0 = n.W2 + base;
            const float* w1 = n.W2 + h1 + base;
            for (int k = 0; k < width; k++) {
                g0[k] += d0 * h[k];
                g1[k] += d1 * h[k];
                g[k] = (d0 * w0[k] + d1 * w1[k]) * slope[k];
            }
        }
        // The bias enters each unit's sum with factor 1, so its gradient is the sum of theirs.
        for (int k = 0; k < width; k++)
            bias += g[k];
        for (int i = 0; i < s->count; i++) {
            float* row = grad + int64_t(s->features[i]) * h1 + base;
            for (int k = 0; k < width; k++)
                row[k] += g[k];
        }
    }
    return bias;
}

double train_net_backward(const TrainNet* t, const TrainSample* s, float scale, float* grad, float* work)
{
    const Network& n = t->net;
    float sums[3];
    train_net_forward_units(n, s, 0, n.hidden1, work, sums);
    double loss;
    // Scaling the derivative scales every gradient that follows from it, while the returned loss
    // stays unscaled.
    float d_out = scale * train_loss_slope(s, train_net_blend(s, sums), &loss);
    grad[n.params + 1 - n.weights] += train_net_backward_units(n, s, d_out, 0, n.hidden1, work, grad);
    return loss;
}
