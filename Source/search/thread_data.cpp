/*
 * Holds the table of search-thread blocks, and creates and frees the separate block that carries
 * the game's own position and history, from which each search takes its root.
 */
#include "search/thread_data.h"

#include <cstdlib>
#include <type_traits>

#include "eval/nn_eval.h"

static_assert(std::is_trivially_default_constructible_v<ThreadData> && std::is_trivially_destructible_v<ThreadData>,
              "blocks are allocated zeroed and freed as plain memory");
static_assert(std::is_trivially_copyable_v<Position>);

AcquireRelease<ThreadData*> thread_data[MAX_THREADS];
ThreadData* game_data;

void init_move_lists(ThreadData* td)
{
    td->stack[0].moves = &td->move_storage[0];
    td->stack[1].moves = &td->move_storage[1];
}

int alloc_game_data()
{
    game_data = static_cast<ThreadData*>(std::calloc(1, sizeof(ThreadData)));
    if (!game_data)
        return 1;
    game_data->thread_index = 255;
    game_data->pos.owner = game_data;
    game_data->history_count = 0;
    game_data->ply = 1;
    game_data->history[0].move = MOVE_NONE;
    init_move_lists(game_data);
    return 0;
}

void free_game_data()
{
    // The network buffers hang from the block, so they go first; the cleared pointer makes a
    // second call harmless.
    if (game_data)
        nn_free_buffers(&game_data->eval_work.net);
    std::free(game_data);
    game_data = nullptr;
}
