// The perft test file ("FEN ;D1 n ;D2 n ...") and a leaf count over the plain
// generator and the legality test, shared by the board and picker tests.
#pragma once
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "support/engine_tables.h"

struct PerftLine {
    std::string fen;
    std::vector<uint64_t> counts;  // counts[d - 1] is the count at depth d
};

inline std::vector<PerftLine> read_perft_file()
{
    std::vector<PerftLine> out;
    std::ifstream in(testdata_path("perft.epd"));
    std::string line;
    while (std::getline(in, line)) {
        size_t semi = line.find(';');
        if (semi == std::string::npos)
            continue;
        PerftLine e;
        e.fen = line.substr(0, semi);
        std::istringstream ops(line.substr(semi));
        std::string field;
        while (std::getline(ops, field, ';')) {
            unsigned depth;
            unsigned long long n;
            if (std::sscanf(field.c_str(), " D%u %llu", &depth, &n) == 2)
                e.counts.push_back(n);
        }
        out.push_back(e);
    }
    return out;
}

inline uint64_t generator_perft(Position* pos, int depth)
{
    ThreadData* td = pos->owner;
    gen_all_moves(pos);
    uint64_t nodes = 0;
    int side = pos->side_to_move;
    for (MoveRecord* r = td->stack[td->ply].moves; r->move != MOVE_LIST_END; r++) {
        if (!is_legal(pos, side, r->move))
            continue;
        if (depth == 1) {
            nodes++;
            continue;
        }
        make_move(pos, r->move);
        nodes += generator_perft(pos, depth - 1);
        unmake_move(pos);
    }
    return nodes;
}
