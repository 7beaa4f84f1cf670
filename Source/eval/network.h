// The process-wide evaluation network, its file format and its loader.
#pragma once
#include <cstddef>
#include <cstdint>

struct Network {
    int16_t format;        // second header field; 1 in every network we make
    int16_t kind;          // 537 built in, 540 new; >= 536 uses piece-count inputs
    int32_t inputs;        // piece-square inputs (1792)
    int32_t extra_inputs;  // inputs after them (32)
    int32_t outputs;       // output heads (5)
    int32_t hidden1;       // first hidden layer width
    int32_t hidden2;       // optional second hidden layer; 0 = none
    int32_t count;         // floats in the weight block
    float* weights;        // the block, owned here
    float* W1;             // (inputs + extra_inputs) rows of hidden1
    float* W2;             // (hidden2 ? hidden2 : outputs) rows of hidden1
    float* W3;             // outputs rows of hidden2 (empty without a second layer)
    float* output_values;  // outputs floats, unused
    float* params;         // 8 floats: [1] first-layer bias, [2] second-layer bias
    uint32_t id;           // changes with every load; saved accumulators compare it
};

extern Network network;

// File layout: 18-byte little-endian header, then count i16 weights (w * 0.0002).
constexpr int NN_HEADER_BYTES = 18;
constexpr double NN_WEIGHT_UNIT = 0.0002;

// The network image compiled into the program.
extern const uint8_t* const nn_builtin_image;
extern const size_t nn_builtin_image_size;

// Builds `network` from settings.NN_File: "embedded", "new" (also written to
// "nn.bin") or a network file name.
void nn_setup();

// Writes a network in the file format; false when the file cannot be created.
bool nn_write_file(const Network* net, const char* path);

// Number of floats a network of these sizes holds.
int64_t nn_weight_count(int inputs, int extra_inputs, int hidden1, int hidden2, int outputs);
