/*
 * Turns a network image, whether built in, read from a file or freshly filled with random numbers,
 * into one block of floats and publishes it in the global network. The image paths check the
 * header and the data length before anything is replaced, so a refused image leaves the current
 * network in use. Every successful path ends in install, which swaps the block, raises the id and
 * refreshes what depended on the old network. nn_write_file goes the other way, back to 16-bit
 * weights behind the same header layout.
 */
#include "eval/network.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/eval_cache.h"
#include "eval/nn_eval.h"
#include "frontend/output.h"
#include "frontend/settings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/random.h"

// The image (eval/network_image.bin) is assembled into the program.
extern "C" const uint8_t ormick_nn_image[];
extern "C" const uint8_t ormick_nn_image_end[];

const uint8_t* const nn_builtin_image = ormick_nn_image;
const size_t nn_builtin_image_size = size_t(ormick_nn_image_end - ormick_nn_image);

Network network;

struct NetHeader {
    int16_t kind, format;
    int32_t inputs, extra_inputs, hidden1, hidden2, outputs;
};

// Assembled byte by byte, low byte first, so neither the host's byte order nor the alignment of p
// matters; FF FF reads as -1.
static int16_t read_i16(const uint8_t* p)
{
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

static uint16_t read_u16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

static NetHeader read_header(const uint8_t* p)
{
    return {read_i16(p), read_i16(p + 2), read_u16(p + 4), read_u16(p + 6),
            read_u16(p + 8), read_u16(p + 10), read_u16(p + 12)};
}

// With hidden2 zero the second matrix leads straight to the outputs. Sizes 1792, 32, 768, 0, 5
// give 1824 * 768 + 5 * 768 + 0 + 5 + 8 = 1404685. The sum is 64-bit because two large hidden
// layers alone can exceed 32 bits.
int64_t nn_weight_count(int inputs, int extra_inputs, int hidden1, int hidden2, int outputs)
{
    int64_t total = int64_t(inputs) + extra_inputs;
    int64_t w2_rows = hidden2 ? hidden2 : outputs;
    return total * hidden1 + w2_rows * hidden1 + int64_t(hidden2) * outputs + outputs + 8;
}

static int64_t header_weight_count(const NetHeader& h)
{
    return nn_weight_count(h.inputs, h.extra_inputs, h.hidden1, h.hidden2, h.outputs);
}

// The sizes the evaluation pass relies on: the input layout, four-float
// blocks in every dot product, and heads 0 to 2.
static bool header_is_usable(const NetHeader& h)
{
    return h.inputs >= 896 && h.inputs + h.extra_inputs <= 1840
        && (h.kind < 536 || h.extra_inputs >= 31)
        && h.hidden1 >= 4 && h.hidden1 % 4 == 0
        && (h.hidden2 == 0 || (h.hidden2 > 3 && h.hidden2 % 4 == 0))
        && h.outputs >= 3
        && header_weight_count(h) <= INT32_MAX;
}

static float* allocate_weights(int64_t count)
{
    // Four bytes a weight, rounded up to whole 64-byte units: 1404685 weights take 5618740 bytes,
    // allocated as 5618752.
    float* block = static_cast<float*>(aligned_block_alloc(64, size_t((count * 4 + 63) & ~63)));
    if (!block) {
        print_line("allocating memory for net failed!");
        std::exit(1);
    }
    return block;
}

// Replaces the loaded network by the header and weight block given.
static void install(const NetHeader& h, float* block)
{
    // The old block must go before the reset below, which drops the only pointer to it; the id is
    // carried across so that each install gets a new one.
    aligned_block_free(network.weights);
    uint32_t id = network.id;
    network = Network{};
    network.format = h.format;
    network.kind = h.kind;
    network.inputs = h.inputs;
    network.extra_inputs = h.extra_inputs;
    network.outputs = h.outputs;
    network.hidden1 = h.hidden1;
    network.hidden2 = h.hidden2;
    network.count = int32_t(header_weight_count(h));
    network.weights = block;
    // The parts lie back to back in the order of the file. With hidden2 zero W3 is empty and
    // shares its address with output_values; the last eight floats are params.
    network.W1 = block;
    network.W2 = network.W1 + int64_t(h.inputs + h.extra_inputs) * h.hidden1;
    network.W3 = network.W2 + int64_t(h.hidden2 ? h.hidden2 : h.outputs) * h.hidden1;
    network.output_values = network.W3 + int64_t(h.hidden2) * h.outputs;
    network.params = network.output_values + h.outputs;
    network.id = id + 1;
    eval_cache_clear_all();  // cached scores belong to the old network
    nn_make_all_buffers();   // the blocks' buffers were made for the old sizes
}

// Header and weights from a file image; false (nothing changed) when the
// sizes are unusable or the data ends before the last weight.
static bool load_image(const uint8_t* data, size_t size)
{
    // Tested first, because the unsigned subtraction below would wrap for a shorter image.
    if (size < size_t(NN_HEADER_BYTES))
        return false;
    NetHeader h = read_header(data);
    if (!header_is_usable(h))
        return false;
    int64_t count = header_weight_count(h);
    // Two bytes per weight; extra bytes after the last weight are accepted.
    if (size - NN_HEADER_BYTES < size_t(count) * 2)
        return false;
    float* block = allocate_weights(count);
    const uint8_t* p = data + NN_HEADER_BYTES;
    for (int64_t i = 0; i < count; i++, p += 2)
        block[i] = float(read_i16(p) * NN_WEIGHT_UNIT);
    install(h, block);
    return true;
}

static void setup_embedded()
{
    load_image(nn_builtin_image, nn_builtin_image_size);
    print_line("info string using embedded network");
}

static void setup_new()
{
    NetHeader h = {540, 1, 1792, 32, 768, 0, 5};
    int64_t count = header_weight_count(h);
    float* block = allocate_weights(count);
    engine_srand(unsigned(wall_clock_seconds()));
    // Steps of 0.0001: remainder 0 gives -1.0, remainder 19999 gives 0.9999. The final eight
    // values, the params, start at 2.0 instead.
    for (int64_t i = 0; i < count - 8; i++)
        block[i] = float((engine_rand() % 20000) * 0.0001 - 1.0);
    for (int64_t i = count - 8; i < count; i++)
        block[i] = 2.0f;
    // Installed before writing, since the file is written from the global network.
    install(h, block);
    nn_write_file(&network, "nn.bin");
    print_line("info string created new NN");
}

// Reads the header and as many weight bytes as it asks for (no more than the
// file holds); nullptr when the file cannot be opened.
static uint8_t* read_file(const char* name, size_t* size)
{
    FILE* f = open_file(name, "rb");
    if (!f)
        return nullptr;
    uint8_t header[NN_HEADER_BYTES];
    size_t got = std::fread(header, 1, sizeof header, f);
    int64_t want = 0;
    // The header is still unchecked here, so the size it asks for is capped by the file's length
    // before allocating. A file shorter than a header comes back with its short size, and
    // load_image refuses it.
    if (got == sizeof header) {
        int64_t end = file_length(f);
        want = header_weight_count(read_header(header)) * 2;
        if (want > end - NN_HEADER_BYTES)
            want = end < NN_HEADER_BYTES ? 0 : end - NN_HEADER_BYTES;
    }
    uint8_t* data = static_cast<uint8_t*>(std::malloc(size_t(NN_HEADER_BYTES + want)));
    if (!data) {
        std::fclose(f);
        print_line("allocating memory for net failed!");
        std::exit(1);
    }
    std::memcpy(data, header, got);
    *size = got + (want ? std::fread(data + got, 1, size_t(want), f) : 0);
    std::fclose(f);
    return data;
}

static void setup_file(const char* name)
{
    char line[FILE_NAME_BYTES + 64];
    size_t size = 0;
    uint8_t* data = read_file(name, &size);
    if (!data) {
        format_text(line, sizeof line, "info string can't open %s", name);
        print_line(line);
        if (!network.weights)
            std::exit(1);  // at start-up a missing network is fatal
        return;
    }
    // The weights are converted into a block of their own, so the file data can be freed at once.
    bool loaded = load_image(data, size);
    std::free(data);
    format_text(line, sizeof line, loaded ? "info string loaded %s" : "info string can't load %s", name);
    print_line(line);
    // An unusable file at start-up falls back to the built-in network; later on, the loaded one
    // simply stays.
    if (!loaded && !network.weights)
        setup_embedded();
}

void nn_setup()
{
    if (std::strcmp(settings.NN_File, "new") == 0)
        setup_new();
    else if (std::strcmp(settings.NN_File, "embedded") == 0)
        setup_embedded();
    else
        setup_file(settings.NN_File);
}

static void put16(uint8_t* p, int v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

bool nn_write_file(const Network* net, const char* path)
{
    FILE* f = open_file(path, "wb");
    if (!f)
        return false;
    uint8_t buf[4096];
    put16(buf, net->kind);
    put16(buf + 2, net->format);
    put16(buf + 4, net->inputs);
    put16(buf + 6, net->extra_inputs);
    put16(buf + 8, net->hidden1);
    put16(buf + 10, net->hidden2);
    put16(buf + 12, net->outputs);
    // The count is split into two halves, low one first. read_header ignores it and the loader
    // recomputes it from the sizes.
    put16(buf + 14, net->count);
    put16(buf + 16, net->count >> 16);
    bool ok = std::fwrite(buf, 1, NN_HEADER_BYTES, f) == size_t(NN_HEADER_BYTES);
    // Goes out in pieces of up to 2048 weights and stops at the first failed write.
    for (int32_t i = 0; ok && i < net->count; i += int32_t(sizeof buf / 2)) {
        int32_t n = net->count - i < int32_t(sizeof buf / 2) ? net->count - i : int32_t(sizeof buf / 2);
        for (int32_t j = 0; j < n; j++) {
            // A weight of 2.0 is stored as 10000; anything outside -6.5536 to 6.5534 is clamped to
            // the 16-bit limits.
            double w = std::round(double(net->weights[i + j]) * 5000.0);  // half away from zero
            put16(buf + 2 * j, int(w < -32768 ? -32768 : w > 32767 ? 32767 : w));
        }
        ok = std::fwrite(buf, 2, size_t(n), f) == size_t(n);
    }
    // fclose stands first so that the file is closed even after a failed write, and its result
    // counts because buffered data may only reach the disk then.
    return std::fclose(f) == 0 && ok;
}
