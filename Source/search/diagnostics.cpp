#include "search/diagnostics.h"

#include <cstdio>

#include "board/makemove.h"
#include "board/movetext.h"
#include "frontend/output.h"
#include "frontend/settings.h"
#include "platform/spin_lock.h"
#include "search/search_tables.h"
#include "search/thread_data.h"

static void print_by_depth(const char* name, int depth, const char* what, int (*value)(int))
{
    std::printf("%s= %d, %s=", name, depth, what);
    for (int d = 1; d <= depth; d++)
        std::printf(" %d", value(d));
    std::printf("\n");
}

static void print_lmr_rows(const int8_t (*table)[LMR_TABLE_SIZE])
{
    for (int d = 3; d < LMR_TABLE_SIZE; d++) {
        std::printf("%2d  ", d);
        for (int m = 0; m < LMR_TABLE_SIZE; m++)
            std::printf("%d ", table[d][m]);
        std::printf("\n");
    }
}

void print_search_params()
{
    init_search_tables();
    const SearchTables& t = search_tables;
    std::printf("BP_margin= %d\n", t.BP_margin);
    print_by_depth("FP_depth", t.FP_depth, "margins", futility_margin);
    print_by_depth("SEP_depth", t.SEP_depth, "margins", static_null_margin);
    std::printf("NMP_depth= %d\n", t.NMP_depth);
    print_by_depth("LMP_depth", t.LMP_depth, "count", late_move_count);
    std::printf("LMR_depth= %d\n", t.LMR_depth);
    std::printf("LMR table:\n");
    print_lmr_rows(t.lmr_pv);
    std::printf("\n\n");
    print_lmr_rows(t.lmr_nonpv);
    std::fflush(stdout);
}

// The search trace: one line per branch, deeper plies to the right.
static SpinLock trace_lock;
static FILE* trace_file;
static int trace_last_ply = 0;
static int trace_last_depth = -1;

void trace_search_move(Position* pos, Move move)
{
    if (!engine_state.trace)
        return;
    spin_lock_acquire(trace_lock);
    if (!trace_file) {
        trace_file = std::fopen("trace.txt", "w");
        if (!trace_file) {
            engine_state.trace = 0;
            spin_lock_release(trace_lock);
            print_line("info string can't create trace.txt");
            return;
        }
    }
    // The game block's ply follows the console's moves and takes-back, and
    // can leave the search stack on either side: only its plies are traced.
    ThreadData* td = pos->owner;
    int p = td->ply;
    if (p >= 1 && p <= engine_state.trace && p < SEARCH_STACK_SIZE) {
        int t = td->iteration_depth;
        if (trace_last_depth < t)
            std::fprintf(trace_file, "\n\nSEARCH DEPTH= %d\n", t);
        char text[MOVE_TEXT_SIZE];
        move_to_coord(pos, pos->side_to_move, move, text);
        if (p <= trace_last_ply)
            std::fprintf(trace_file, "\n%*s", (p - 1) * 9, "");
        std::fprintf(trace_file, "(%2d)%s ", td->stack[p].depth, text);
        trace_last_ply = p;
        trace_last_depth = t;
    }
    spin_lock_release(trace_lock);
}

// make_move reports every move to the trace through this hook.
[[maybe_unused]] static const bool trace_hook_installed = (make_move_trace_hook = trace_search_move, true);
