// Shared set-up of the network tests: thread blocks, positions and small
// network files written from the documented layout.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/engine_tables.h"
#include "board/bitboard.h"
#include "board/fen.h"
#include "eval/network.h"
#include "eval/nn_eval.h"
#include "frontend/settings.h"
#include "search/search_control.h"
#include "search/thread_data.h"
#include "search/zobrist.h"
#include "temp_dir.h"

namespace nn_test {

// The tables are built once per process, but the settings and search state return to their
// defaults on each call, so call this before setup().
inline void init_engine_tables()
{
    static bool done = false;
    if (!done) {
        init_board_tables();
        done = true;
    }
    settings_init_defaults();
    engine_state_init_defaults();
    search_control_init_defaults();
}

// A zeroed block with its network buffers, which this thread makes as the
// engine's control thread makes them for the search threads.
inline ThreadData* new_block()
{
    ThreadData* td = static_cast<ThreadData*>(std::calloc(1, sizeof(ThreadData)));
    td->pos.owner = td;
    td->ply = 1;
    init_move_lists(td);
    EXPECT_TRUE(nn_make_buffers(&td->eval_work.net));
    return td;
}

// The network's score of the block's position, the buffers made again first
// when a network of other sizes was loaded since (as the engine does for its
// blocks when it loads one).
inline int network_score(ThreadData* td)
{
    EXPECT_TRUE(nn_make_buffers(&td->eval_work.net));
    return nn_evaluate(td);
}

inline void free_block(ThreadData* td)
{
    // Must come before the free, because the record it works on lies inside the block.
    nn_free_buffers(&td->eval_work.net);
    std::free(td);
}

inline void set_fen(ThreadData* td, const char* fen)
{
    // A failed ASSERT returns only from this helper; the calling test carries on.
    ASSERT_EQ(position_from_fen(&td->pos, fen), 0) << fen;
}

// Runs nn_setup with the given NN_File and returns what it printed.
inline std::string setup(const std::string& source)
{
    set_text_field(settings.NN_File, source.c_str());
    testing::internal::CaptureStdout();
    nn_setup();
    return testing::internal::GetCapturedStdout();
}

struct Header {
    int kind, format, inputs, extra, hidden1, hidden2, outputs;
};

// Without a second hidden layer the heads read the first one directly: inputs 1792, extra 32,
// hidden1 4, hidden2 0, outputs 3 give 7296 + 12 + 0 + 3 + 8 = 7319.
inline int64_t count_of(const Header& h)
{
    int64_t total = h.inputs + h.extra;
    return total * h.hidden1 + (h.hidden2 ? h.hidden2 : h.outputs) * h.hidden1 + h.hidden2 * h.outputs
        + h.outputs + 8;
}

// The header and weights of a file byte by byte; the count field can be
// given wrong on purpose.
inline std::vector<uint8_t> file_bytes(const Header& h, const std::vector<int16_t>& w, int64_t count_field = -1)
{
    if (count_field < 0)
        count_field = count_of(h);
    std::vector<uint8_t> b;
    // Low byte first whatever the host's byte order; -2 becomes FE FF.
    auto put16 = [&](int v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    for (int v : {h.kind, h.format, h.inputs, h.extra, h.hidden1, h.hidden2, h.outputs})
        put16(v);
    // The 32-bit count goes out low half first: 7319 is 97 1C 00 00.
    put16(int(count_field));
    put16(int(count_field >> 16));
    for (int16_t v : w)
        put16(v);
    return b;
}

inline void write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

struct TempDir {
    std::string path;
    TempDir() : path(new_temp_dir("ormick_net")) {}
    ~TempDir()
    {
        // With an error code a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const char* name) const { return path + "/" + name; }
};

// A small network in file units (1 = 0.0002), one hidden layer.
struct SmallNet {
    // Must stay declared before w, whose size is computed from it.
    Header h;
    std::vector<int16_t> w;
    explicit SmallNet(int hidden1, int outputs = 3, int kind = 537, int extra = 32)
        : h{kind, 1, 1792, extra, hidden1, 0, outputs}, w(size_t(count_of(h)), 0) {}
    int16_t& w1(int input, int unit) { return w[size_t(input * h.hidden1 + unit)]; }
    // Heads follow the first-layer rows: with hidden1 4, head(2, 1) is 7296 + 8 + 1 = 7305.
    int16_t& head(int k, int unit) { return w[size_t((h.inputs + h.extra) * h.hidden1 + k * h.hidden1 + unit)]; }
    // Counted from the end, past the one value per output that stays zero here.
    int16_t& param(int i) { return w[w.size() - 8 + size_t(i)]; }
    // Writes the file and loads it.
    void load(const TempDir& dir, const char* name = "small.nn")
    {
        std::string path = dir.file(name);
        write_file(path, file_bytes(h, w));
        ASSERT_EQ(setup(path), "info string loaded " + path + "\n");
    }
};

// About 50 varied positions (FEN fields only): openings, tactics, strategy.
inline std::vector<std::string> test_positions()
{
    struct Source {
        const char* file;
        size_t take, step;  // every step-th line, spread over the file
    } sources[] = {{"openings.epd", 12, 4}, {"tactics.epd", 20, 15}, {"sts.epd", 18, 80}};
    std::vector<std::string> fens;
    for (const Source& s : sources) {
        std::ifstream in(testdata_path(s.file));
        std::string line;
        // n counts lines read and taken counts positions kept, so a missing or short file just
        // yields fewer.
        for (size_t taken = 0, n = 0; taken < s.take && std::getline(in, line); n++) {
            if (n % s.step)
                continue;
            size_t pos = 0;
            // Stops at the space after the fourth field; a line without one is skipped and does
            // not count as taken.
            for (int field = 0; field < 4 && pos != std::string::npos; field++)
                pos = line.find(' ', pos + 1);
            if (pos != std::string::npos) {
                fens.push_back(line.substr(0, pos));
                taken++;
            }
        }
    }
    return fens;
}

}  // namespace nn_test
