// Test helpers: FEN to TbPosition, the golden file, the test-data directory.
#pragma once
#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_tables.h"
#include "board/bitboard.h"
#include "board/fen.h"
#include "search/thread_data.h"
#include "search/zobrist.h"
#include "tablebase/tablebase.h"
#include "tablebase/tb_position.h"

inline std::string syzygy_dir() { return testdata_path("syzygy"); }

// Attack tables, keys and the game block, once.
inline void tb_test_init()
{
    init_board_tables();
}

// The tables of the test data (or of the given paths).
inline void tb_test_setup(const std::string& paths = syzygy_dir())
{
    tb_test_init();
    tb_setup_paths(paths.c_str());
}

// The game position set from a FEN; null when the engine refuses it.
inline Position* engine_position(const std::string& fen)
{
    tb_test_init();
    return position_from_fen(&game_data->pos, fen.c_str()) == 0 ? &game_data->pos : nullptr;
}

// Board, side and en-passant fields of a FEN; rule50 from the half-move field.
inline TbPosition tb_from_fen(const std::string& fen)
{
    TbPosition pos = {};
    std::istringstream in(fen);
    std::string board, side, castling, ep;
    int half = 0;
    in >> board >> side >> castling >> ep >> half;
    int sq = 56;
    for (char c : board) {
        if (c == '/')
            sq -= 16;
        else if (isdigit((unsigned char)c))
            sq += c - '0';
        else {
            uint64_t bit = 1ULL << sq++;
            (isupper((unsigned char)c) ? pos.white : pos.black) |= bit;
            switch (tolower(c)) {
            case 'k': pos.kings |= bit; break;
            case 'q': pos.queens |= bit; break;
            case 'r': pos.rooks |= bit; break;
            case 'b': pos.bishops |= bit; break;
            case 'n': pos.knights |= bit; break;
            default: pos.pawns |= bit; break;
            }
        }
    }
    pos.turn = side == "w";
    if (ep.size() == 2)
        pos.ep = uint8_t((ep[0] - 'a') + 8 * (ep[1] - '1'));
    pos.rule50 = uint8_t(half);
    return pos;
}

// The same position with colours swapped and ranks mirrored.
inline TbPosition flipped(const TbPosition& p)
{
    auto flip = [](uint64_t b) { return __builtin_bswap64(b); };
    TbPosition f = p;
    f.white = flip(p.black);
    f.black = flip(p.white);
    for (uint64_t TbPosition::*set : {&TbPosition::kings, &TbPosition::queens, &TbPosition::rooks,
                                       &TbPosition::bishops, &TbPosition::knights, &TbPosition::pawns})
        f.*set = flip(p.*set);
    f.turn = !p.turn;
    f.ep = p.ep ? uint8_t(p.ep ^ 56) : 0;
    return f;
}

struct GoldenEntry {
    std::string fen;
    int wdl;
    int dtz;
};

inline std::vector<GoldenEntry> read_golden()
{
    std::vector<GoldenEntry> out;
    std::ifstream in(std::string(ORMICK_ROOT) + "/../shared/testdata/syzygy-golden.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        out.push_back({line.substr(0, t1), std::stoi(line.substr(t1 + 1, t2 - t1 - 1)), std::stoi(line.substr(t2 + 1))});
    }
    return out;
}
