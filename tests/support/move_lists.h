// The moves of a position as the tests compare them: generated into a local
// list, as at game level, where the owner's ply can pass the search stack.
#pragma once
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"

// Pseudo-legal moves of the side to move, in generation order.
inline std::vector<MoveRecord> generated(Position* pos)
{
    MoveRecord list[MAX_MOVES_PER_PLY];
    gen_moves_into(pos, list);
    std::vector<MoveRecord> out;
    for (MoveRecord* r = list; r->move != MOVE_LIST_END; r++)
        out.push_back(*r);
    return out;
}

// The legal ones among them, in the same order.
inline std::vector<Move> legal_moves(Position* pos)
{
    std::vector<Move> out;
    for (const MoveRecord& r : generated(pos))
        if (is_legal(pos, pos->side_to_move, r.move))
            out.push_back(r.move);
    return out;
}
