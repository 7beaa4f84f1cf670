/*
 * Zeroes the evaluation caches and pawn hashes of the thread blocks and of game_data, passing over
 * those not allocated, so that scores from outdated parameters cannot be reused.
 */
#include "eval/eval_cache.h"

#include <cstring>

#include "search/thread_data.h"

void eval_cache_clear_all()
{
    for (ThreadData* td : thread_data)
        if (td)
            std::memset(td->eval_cache, 0, sizeof td->eval_cache);
    if (game_data)
        std::memset(game_data->eval_cache, 0, sizeof game_data->eval_cache);
}

void pawn_hash_clear_all()
{
    for (ThreadData* td : thread_data)
        if (td)
            std::memset(td->pawn_hash, 0, sizeof td->pawn_hash);
    if (game_data)
        std::memset(game_data->pawn_hash, 0, sizeof game_data->pawn_hash);
}
