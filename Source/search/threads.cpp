#include "search/threads.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "eval/nn_eval.h"
#include "frontend/output.h"
#include "platform/control_wait.h"
#include "platform/sleep.h"
#include "search/iterate.h"
#include "search/search_control.h"
#include "search/thread_data.h"
#include "search/time_control.h"
#include "search/workers.h"

constexpr uint64_t NO_NODE_LIMIT = 1ULL << 62;
constexpr int KEPT_MASTER_THREADS = 8; // above this the master starts each search on a fresh block

// The game's root as it was when the search started: the threads copy this,
// so that a "position" command arriving meanwhile cannot change what they see.
struct RootSnapshot {
    Position pos;
    int history_count;
    Move last_move;
    HistoryEntry history[HISTORY_SIZE];
};
static RootSnapshot root_snapshot;

// Takes block i out of the table first, so that no reader finds it, then frees
// it with its network buffers.
void free_thread_block(int i)
{
    ThreadData* td = thread_data[i];
    thread_data[i] = nullptr;
    if (td) {
        nn_free_buffers(&td->eval_work.net);
        std::free(td);
    }
}

// Block i there, with network buffers for the loaded network; false when
// they cannot be had.
static bool block_ready(int i)
{
    ThreadData* td = thread_data[i];
    if (!td) {
        td = static_cast<ThreadData*>(std::calloc(1, sizeof(ThreadData)));
        if (!td)
            return false;
        thread_data[i] = td;
    }
    return nn_make_buffers(&td->eval_work.net);
}

// The block as a new one would be, its buffers kept: every threaded search
// starts its helpers on fresh blocks. Only the part before the position,
// which no other thread reads; prepare_block sets the rest.
static void renew_block(ThreadData* td)
{
    NetWork net = td->eval_work.net;
    std::memset(static_cast<void*>(td), 0, offsetof(ThreadData, pos));
    nn_keep_buffers(&td->eval_work.net, &net);
}

// The fields other threads read while a search runs, as a search starts.
static void reset_results(ThreadData* td)
{
    td->root_score = 0;
    for (Relaxed<uint64_t>* c : {&td->nodes, &td->tb_hits, &td->evals, &td->eval_cache_hits, &td->tt_probes,
                                 &td->tt_hits, &td->pawn_probes, &td->pawn_hits})
        *c = 0;
    // Other helpers read the iteration depth while this one starts.
    td->iteration_depth = 0;
    td->root_fail = 0;
    td->result_depth = 0;
    td->seldepth = 0;
}

// Block i ready for a search from the given root. Everything not reset here
// (ordering tables, caches, the rest of the stack) stays for the search start.
static void prepare_block(ThreadData* td, int i, const Position* pos, const HistoryEntry* history,
                          int history_count, Move last_move)
{
    td->thread_index = uint8_t(i);
    td->seed = uint32_t(i) * 123;
    td->pos = *pos;
    td->pos.owner = td;
    std::memcpy(td->history, history, sizeof(HistoryEntry) * size_t(history_count));
    td->history[history_count].move = MOVE_NONE;
    td->history_count = int16_t(history_count);
    td->last_move = last_move;
    td->node_limit = search_control.node_limit ? search_control.node_limit : NO_NODE_LIMIT;

    init_move_lists(td);
    for (int ply = 0; ply < 2; ply++) {
        td->stack[ply].current = td->stack[ply].moves;
        td->stack[ply].moves->move = MOVE_LIST_END;
        td->stack[ply].node_type = PV;
    }
    for (uint16_t& m : td->pv)
        m = MOVE_NONE;
    td->ply = 1;
    reset_results(td);
}

int init_thread_data(int i)
{
    if (!block_ready(i))
        return -1;
    prepare_block(thread_data[i], i, &game_data->pos, game_data->history, game_data->history_count,
                  game_data->last_move);
    return 0;
}

// In the search thread i itself: its block, which the pool made with it.
static void prepare_from_snapshot(int i)
{
    ThreadData* td = thread_data[i];
    if (i > 0 || search_control.threads > KEPT_MASTER_THREADS)
        renew_block(td);
    const RootSnapshot& r = root_snapshot;
    prepare_block(td, i, &r.pos, r.history, r.history_count, r.last_move);
}

static void end_last_search_thread()
{
    workers_remove_last();
    free_thread_block(workers_count());
}

int search_threads_set(int n)
{
    n = n < 1 ? 1 : n > MAX_THREADS ? MAX_THREADS : n;
    while (workers_count() > n)
        end_last_search_thread();
    int made = 0;
    while (made < n && block_ready(made) && (made < workers_count() || workers_add()))
        made++;
    while (workers_count() > made)
        end_last_search_thread();
    if (made < n) {
        char line[64];
        format_text(line, sizeof line, "info string using %d search threads", made);
        print_line(line);
    }
    search_control.threads = uint8_t(made ? made : 1);
    return made;
}

static void* master_job(void*)
{
    prepare_from_snapshot(0);
    const int threads = search_control.threads;
    workers_run(1, threads, helper_thread_entry);

    search_thread_main(0);

    workers_wait(1, threads);
    sum_thread_counters();
    // Last: everything published before is visible with this bit.
    search_control.state.set_bits(SEARCH_FINISHED);
    control_wake();
    return nullptr;
}

int start_search_thread(uint8_t mode)
{
    // Normally a no-op: the threads were made when their number was set.
    if (search_threads_set(search_control.threads) == 0) {
        search_control.state = SEARCH_IDLE; // nothing runs, so nobody may wait for it
        return -1;
    }
    RootSnapshot& r = root_snapshot;
    r.pos = game_data->pos;
    r.history_count = game_data->history_count;
    r.last_move = game_data->last_move;
    std::memcpy(r.history, game_data->history, sizeof(HistoryEntry) * size_t(r.history_count));
    // The blocks keep the last search's results until their threads prepare
    // them, while the other threads already read them.
    for (int i = 0; i < search_control.threads; i++)
        reset_results(thread_data[i]);

    search_control.stop = 0;
    search_control.state = mode;
    workers_run(0, 1, master_job);
    return 0;
}

void* helper_thread_entry(void* arg)
{
    int i = *static_cast<int*>(arg);
    prepare_from_snapshot(i);
    while (search_control.depth < 2 && !search_control.stop)
        sleep_ms(1);
    search_thread_main(i);
    return nullptr;
}

// Running, pondering and batch searches are the ones a master thread was started for.
static bool has_search_thread(uint8_t state)
{
    uint8_t kind = state & uint8_t(~SEARCH_FINISHED);
    return kind == SEARCH_RUNNING || kind == SEARCH_PONDERING || kind == SEARCH_BATCH;
}

void stop_search_and_wait()
{
    SearchControl& sc = search_control;
    uint8_t state = sc.state;
    if (state == SEARCH_IDLE)
        return;
    if (has_search_thread(state)) {
        sc.stop = 1;
        while (!(sc.state & SEARCH_FINISHED))
            sleep_ms(1);
    }
    sc.stop = 0;
    sc.state = SEARCH_IDLE;
}

int search_ponderhit()
{
    return search_control.state.replace_if(SEARCH_PONDERING, SEARCH_RUNNING);
}

int search_finished()
{
    return (search_control.state & SEARCH_FINISHED) != 0;
}
