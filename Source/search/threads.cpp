#include "search/threads.h"

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>

#include "eval/nn_eval.h"
#include "platform/control_wait.h"
#include "platform/sleep.h"
#include "platform/threads.h"
#include "search/iterate.h"
#include "search/search_control.h"
#include "search/thread_data.h"
#include "search/time_control.h"
#include "search/workers.h"

SpinLock thread_blocks_lock;

constexpr uint64_t NO_NODE_LIMIT = 1ULL << 62;
constexpr int KEPT_MASTER_THREADS = 8; // above this the master's block is freed after each search

// The game's root as it was when the search started: the threads copy this,
// so that a "position" command arriving meanwhile cannot change what they see.
struct RootSnapshot {
    Position pos;
    int history_count;
    Move last_move;
    HistoryEntry history[HISTORY_SIZE];
};
static RootSnapshot root_snapshot;

static void install_block(int i, ThreadData* td)
{
    spin_lock_acquire(thread_blocks_lock);
    thread_data[i] = td;
    spin_lock_release(thread_blocks_lock);
}

// Takes block i out of the table first, so that no reader finds it, then frees
// it with its network buffers.
void free_thread_block(int i)
{
    spin_lock_acquire(thread_blocks_lock);
    ThreadData* td = thread_data[i];
    thread_data[i] = nullptr;
    spin_lock_release(thread_blocks_lock);
    if (td) {
        nn_free_buffers(&td->eval_work.net);
        std::free(td);
    }
}

// Block i ready for a search from the given root. Everything not reset here
// (ordering tables, caches, the rest of the stack) stays for the search start.
static int prepare_block(int i, const Position* pos, const HistoryEntry* history, int history_count, Move last_move)
{
    ThreadData* td = thread_data[i];
    if (!td) {
        td = static_cast<ThreadData*>(std::calloc(1, sizeof(ThreadData)));
        if (!td)
            return -1;
        install_block(i, td);
    }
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
    td->root_score = 0;
    for (Relaxed<uint64_t>* c : {&td->nodes, &td->tb_hits, &td->evals, &td->eval_cache_hits, &td->tt_probes,
                                 &td->tt_hits, &td->pawn_probes, &td->pawn_hits})
        *c = 0;
    // Other helpers read the iteration depth while this one starts.
    td->iteration_depth = 0;
    td->root_fail = 0;
    td->result_depth = 0;
    td->seldepth = 0;
    return 0;
}

int init_thread_data(int i)
{
    return prepare_block(i, &game_data->pos, game_data->history, game_data->history_count, game_data->last_move);
}

static int init_from_snapshot(int i)
{
    const RootSnapshot& r = root_snapshot;
    return prepare_block(i, &r.pos, r.history, r.history_count, r.last_move);
}

// The master thread stays between searches, waiting for the next request:
// a thread that wakes from a wait gets a processor at once, where a new one
// on a busy machine waits for a scheduler tick (several milliseconds a move).
struct MasterWake {
    std::mutex mutex;
    std::condition_variable cv;
    uint32_t requests = 0;
};
// Never destroyed: the master may still wait on it while the process ends.
static MasterWake* master_wake = nullptr;

static void run_master_search()
{
    if (init_from_snapshot(0) < 0)
        std::exit(-1);
    const int threads = search_control.threads;
    // Parked between searches, the helpers wake at once instead of each
    // being started again.
    static WorkerGroup helpers;
    static int indexes[MAX_THREADS];
    if (workers_start(helpers, helper_thread_entry, indexes, threads))
        std::exit(-1);

    search_thread_main(0);

    workers_wait(helpers, threads);
    sum_thread_counters();
    for (int i = 1; i < threads; i++)
        free_thread_block(i);
    if (threads > KEPT_MASTER_THREADS)
        free_thread_block(0);
    // Last: everything published and freed before is visible with this bit.
    search_control.state.set_bits(SEARCH_FINISHED);
    control_wake();
}

static void* search_master_entry(void*)
{
    uint32_t served = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(master_wake->mutex);
            master_wake->cv.wait(lock, [&] { return master_wake->requests != served; });
            served = master_wake->requests;
        }
        run_master_search();
    }
}

int start_search_thread(uint8_t mode)
{
    RootSnapshot& r = root_snapshot;
    r.pos = game_data->pos;
    r.history_count = game_data->history_count;
    r.last_move = game_data->last_move;
    std::memcpy(r.history, game_data->history, sizeof(HistoryEntry) * size_t(r.history_count));

    search_control.stop = 0;
    search_control.state = mode;
    if (!master_wake) {
        master_wake = new MasterWake;
        ThreadHandle master;
        if (int rc = thread_start(&master, search_master_entry, nullptr, true)) {
            delete master_wake;
            master_wake = nullptr;
            search_control.state = SEARCH_IDLE; // nothing runs, so nobody may wait for it
            return rc;
        }
    }
    {
        std::lock_guard<std::mutex> lock(master_wake->mutex);
        master_wake->requests++;
    }
    master_wake->cv.notify_one();
    return 0;
}

void* helper_thread_entry(void* arg)
{
    int i = *static_cast<int*>(arg);
    if (init_from_snapshot(i) < 0)
        return nullptr;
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
