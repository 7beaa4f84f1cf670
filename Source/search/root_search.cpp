#include "search/root_search.h"

#include <algorithm>
#include <cstring>

#include "board/makemove.h"
#include "board/see.h"
#include "frontend/pv_line.h"
#include "frontend/settings.h"
#include "search/move_picker.h"
#include "search/search_control.h"
#include "search/search_node.h"

// Ordering scores the loop leaves in the records: a move being searched
// keeps ROOT_SEARCHING - (its place in this call) unless it earns a true
// score; the moves after the loop ended get ROOT_UNSEARCHED - n in list order.
constexpr int ROOT_SEARCHING = -11000;
constexpr int ROOT_UNSEARCHED = -11500;

// Progress lines appear once a search is this old (seconds).
constexpr float PROGRESS_DELAY = 3.5f;

// Quiet late moves lose a ply while the best score holds against the previous
// depth's result less this margin.
constexpr int ROOT_REDUCTION_MARGIN = 50;

static int root_reduction(const Position* pos, const SearchStackEntry* ss, int side, int depth, int searched,
                          int best)
{
    if (depth <= 5 || searched < 5 || ss->in_check || ss->move_flags)
        return 0;
    int previous = search_control.score_by_depth[depth - 1];
    int floor = previous < -9749 ? -9800 : previous - ROOT_REDUCTION_MARGIN;
    int pawns = pos->piece_counts[side] & 15;
    return best > floor && pos->non_pawn_material[side] && pawns ? 1 : 0;
}

// The record's search from the child's view, with principal-variation search
// after the first move.
static int search_root_move(Position* pos, SearchStackEntry* ss, MoveRecord* rec, int side, int depth, int a,
                            int alpha0, int beta, int full_window, int r, uint16_t* child_pv)
{
    const int opponent = side ^ 1;
    if (full_window) {
        int v = -search_node(pos, opponent, 2, depth - 1, -beta, -alpha0, PV, child_pv);
        rec->score = int16_t(v);
        return v;
    }
    int v = -search_node(pos, opponent, 2, depth - r - 1, -a - 1, -a, CUT, child_pv);
    if (v > a && !search_control.stop) {
        ss->reduction = 0;
        v = -search_node(pos, opponent, 2, depth - 1, -beta, -alpha0, PV, child_pv);
        if (v > alpha0)
            rec->score = int16_t(v);
    }
    return v;
}

int search_root(Position* pos, int side, int depth, int alpha, int beta, int k)
{
    ThreadData* td = pos->owner;
    SearchStackEntry* ss = &td->stack[1];
    const int alpha0 = alpha;
    const bool master = td->thread_index == 0;
    const bool first_line = master && k == 0;
    int best = -SCORE_INFINITE, a = alpha;

    int checker = square_attacker(pos, pos->king_square[side], side ^ 1, occupancy(pos));
    ss->depth = int16_t(depth);
    ss->checker = uint8_t(checker);
    ss->in_check = checker != NO_SQUARE;
    ss->move_count = 0;

    uint16_t child_pv[SEARCH_STACK_SIZE];
    int searched = 0;
    MoveRecord* list = ss->moves;
    int last = k - 1;
    for (int i = k; list[i].move != MOVE_LIST_END; i++) {
        MoveRecord* rec = &list[i];
        pick_best(rec);
        ss->current = rec;
        ss->move_flags = search_move_flags(pos, side, rec);
        rec->score = int16_t(ROOT_SEARCHING - searched);

        float elapsed = search_control.elapsed;
        if (first_line && engine_state.uci_mode && elapsed > PROGRESS_DELAY && elapsed > engine_state.noise)
            print_root_progress(searched == 0, rec->move, searched + 1);

        int r = master ? root_reduction(pos, ss, side, depth, searched, best) : 0;
        ss->reduction = int8_t(r);
        int full_window = searched == 0 || (depth <= 1 && search_control.nps_limit > 1000);
        Move move = rec->move;
        make_move(pos, move);
        int v = search_root_move(pos, ss, rec, side, depth, a, alpha0, beta, full_window, r, child_pv);
        unmake_move(pos);
        if (search_control.stop)
            return 0;
        ss->move_count = int16_t(++searched);
        last = i;

        if (v > best) {
            td->root_score = int16_t(v);
            a = std::max(a, v);
            td->result_depth = int8_t(depth);
            update_pv(td->pv, child_pv, move, 1);
            best = v;
            if (first_line)
                publish_root_pv(td);
        }
        if (best <= alpha0) {
            td->root_fail = 1;
        } else if (best >= beta) {
            td->root_fail = 2;
            break;
        } else {
            td->root_fail = 0;
        }
    }

    // The searched records are sorted by their new scores (against the old
    // scores of the rest, which are renumbered only after them).
    int n = 0;
    for (int i = k; list[i].move != MOVE_LIST_END; i++) {
        if (i <= last)
            pick_best(&list[i]);
        else
            list[i].score = int16_t(ROOT_UNSEARCHED - n++);
    }
    return best;
}

void publish_root_pv(ThreadData* td)
{
    SearchControl& sc = search_control;
    int depth = td->result_depth;
    if (td->pv[1] != sc.pv[1])
        sc.best_change_depth = int8_t(depth);
    sc.score = td->root_score;
    sc.result_depth = int8_t(depth);
    std::memcpy(sc.pv, td->pv, sizeof sc.pv);
    // A tablebase move played at once has the result depth 99, beyond the table.
    if (depth >= 0 && depth < SEARCH_STACK_SIZE)
        sc.score_by_depth[depth] = sc.score;
    if (depth > 1 && sc.multipv == 1)
        print_pv_line(td->thread_index, 0, depth, sc.score, td->pv);
}
