#include "search/diagnostics.h"

#include <cstdio>

#include "board/makemove.h"
#include "board/movetext.h"
#include "frontend/output.h"
#include "frontend/settings.h"
#include "platform/spin_lock.h"
#include "search/search_tables.h"
#include "search/thread_data.h"

// The parameter lines go through the line printer like every reply: they
// wait for a slow reader and reach the log.
static void print_by_depth(const char* name, int depth, const char* what, int (*value)(int))
{
    char line[512];
    int n = std::snprintf(line, sizeof line, "%s= %d, %s=", name, depth, what);
    for (int d = 1; d <= depth && n < int(sizeof line); d++)
        n += std::snprintf(line + n, sizeof line - size_t(n), " %d", value(d));
    print_line(line);
}

static void print_lmr_rows(const int8_t (*table)[LMR_TABLE_SIZE])
{
    for (int d = 3; d < LMR_TABLE_SIZE; d++) {
        char line[256];
        int n = std::snprintf(line, sizeof line, "%2d  ", d);
        for (int m = 0; m < LMR_TABLE_SIZE && n < int(sizeof line); m++)
            n += std::snprintf(line + n, sizeof line - size_t(n), "%d ", table[d][m]);
        print_line(line);
    }
}

static void print_value(const char* name, int value)
{
    char line[64];
    format_text(line, sizeof line, "%s= %d", name, value);
    print_line(line);
}

void print_search_params()
{
    init_search_tables();
    const SearchTables& t = search_tables;
    print_value("BP_margin", t.BP_margin);
    print_by_depth("FP_depth", t.FP_depth, "margins", futility_margin);
    print_by_depth("SEP_depth", t.SEP_depth, "margins", static_null_margin);
    print_value("NMP_depth", t.NMP_depth);
    print_by_depth("LMP_depth", t.LMP_depth, "count", late_move_count);
    print_value("LMR_depth", t.LMR_depth);
    print_line("LMR table:");
    print_lmr_rows(t.lmr_pv);
    print_line("");
    print_line("");
    print_lmr_rows(t.lmr_nonpv);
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
