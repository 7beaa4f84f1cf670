// What every test program needs before it touches a position: the attack
// tables, the position keys and the game block, built once per process.
#pragma once
#include <string>

#include "board/bitboard.h"
#include "search/thread_data.h"
#include "search/zobrist.h"

inline void init_board_tables()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    init_attack_tables();
    zobrist_init();
    if (!game_data)
        alloc_game_data();
}

// A file of the shared test data, by name.
inline std::string testdata_path(const std::string& name)
{
    return std::string(ORMICK_ROOT) + "/../shared/testdata/" + name;
}
