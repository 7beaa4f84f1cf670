// Shared set-up for the book tests: tables, the game block, book files.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "support/engine_tables.h"
#include "board/bitboard.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "search/thread_data.h"
#include "search/zobrist.h"

inline const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
inline const uint64_t START_KEY = 0x463B96181691FC9CULL;

// The position lives in the shared game block, so a second call overwrites the first and both
// pointers show the new position. A FEN that fails to parse is reported as a test failure, but the
// pointer is returned all the same.
inline Position* game_position(const char* fen)
{
    init_board_tables();
    Position* pos = &game_data->pos;
    EXPECT_EQ(position_from_fen(pos, fen), 0) << fen;
    return pos;
}

// Takes from-to pairs without a flag, so castling and promotions cannot be expressed here.
inline void play(Position* pos, std::initializer_list<std::pair<int, int>> moves)
{
    for (auto [from, to] : moves)
        make_move(pos, make_move_code(from, to));
}

// Polyglot move code, written out here independently of the engine's encoder.
inline uint16_t pg_move(int from, int to, int promotion = 0)
{
    // Six bits for the target, six for the origin, the promotion from bit 12 up: e2e4 is 28 | 12
    // << 6 = 796 = 0x031C.
    return uint16_t(to | (from << 6) | (promotion << 12));
}

// The last four bytes of a 16-byte entry have no field here: they are written as zero and dropped
// on reading.
struct RawEntry {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
};

// The 16 bytes of one entry, big-endian, written out here independently of
// the engine's writer.
inline std::string raw_entry_bytes(const RawEntry& e)
{
    std::string b(16, '\0');
    for (int i = 0; i < 8; i++)
        b[i] = char(e.key >> (56 - 8 * i));
    b[8] = char(e.move >> 8);
    b[9] = char(e.move);
    b[10] = char(e.weight >> 8);
    b[11] = char(e.weight);
    return b;
}

// A book file written byte by byte, in the order given.
inline void write_raw_book(const std::string& path, const std::vector<RawEntry>& entries, int extra_bytes = 0)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    for (const RawEntry& e : entries)
        std::fwrite(raw_entry_bytes(e).data(), 1, 16, f);
    for (int i = 0; i < extra_bytes; i++)
        std::fputc(0x55, f);
    std::fclose(f);
}

// A missing file gives an empty list, just as an empty one does; a partial entry at the end is
// dropped.
inline std::vector<RawEntry> read_raw_book(const std::string& path)
{
    std::vector<RawEntry> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return out;
    unsigned char b[16];
    while (std::fread(b, 1, 16, f) == 16) {
        RawEntry e = {};
        for (int i = 0; i < 8; i++)
            e.key = (e.key << 8) | b[i];
        e.move = uint16_t(b[8] << 8 | b[9]);
        e.weight = uint16_t(b[10] << 8 | b[11]);
        out.push_back(e);
    }
    std::fclose(f);
    return out;
}

// A fresh folder per test (the tests run in parallel processes), removed
// again at the end of the test.
struct ScratchDir {
    std::string path;
    ScratchDir()
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("ormick_book_") + std::to_string(::getpid()) + "_" + info->test_suite_name()
            + "_" + info->name();
        // Names of parameterized tests contain slashes, which would otherwise act as path
        // separators.
        for (char& c : name)
            if (c == '/')
                c = '_';
        path = (std::filesystem::temp_directory_path() / name).string();
        std::filesystem::create_directories(path);
    }
    ~ScratchDir()
    {
        // The overload with an error code does not throw on a failed removal, which inside a
        // destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// A final newline adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b".
inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}
