#include "search/node_pruning.h"

#include <algorithm>

#include "board/bitboard.h"
#include "board/see.h"
#include "eval/see_values.h"
#include "frontend/settings.h"
#include "search/diagnostics.h"
#include "search/search_control.h"
#include "search/search_node.h"
#include "search/search_tables.h"
#include "search/thread_data.h"

// A colour's relative sixth and seventh ranks.
constexpr uint64_t advanced_pawn_ranks[2] = {RANK_6 | RANK_7, RANK_2 | RANK_3};

static int pawn_count(const Position* pos, int colour) { return pos->piece_counts[colour] & 15; }

// The static null-move test with the network, where no threat values are
// known: 1 when no advanced enemy pawn and no capture of a piece at stake
// takes the evaluation below beta.
static int position_holds(const Position* pos, int side, int eval, int beta)
{
    int opp = side ^ 1;
    uint64_t occ = occupancy(pos);
    uint64_t advanced = pieces_of(pos, opp, PAWN) & advanced_pawn_ranks[opp];
    uint64_t free_ahead = (opp == WHITE ? advanced << 8 : advanced >> 8) & ~occ;
    if (eval - 350 * popcount64(free_ahead) < beta)
        return 0;

    // Only the pieces whose loss the margin could not absorb.
    uint64_t at_stake = pieces_of(pos, side, QUEEN);
    if (eval <= beta + 499)
        at_stake |= pieces_of(pos, side, ROOK);
    if (eval <= beta + 299)
        at_stake |= pieces_of(pos, side, KNIGHT) | pieces_of(pos, side, BISHOP);
    if (eval <= beta + 99)
        at_stake |= pieces_of(pos, side, PAWN);
    while (at_stake) {
        int sq = pop_lsb(&at_stake);
        int a = least_valuable_attacker(pos, sq, opp, occ);
        if (a == NO_SQUARE)
            continue;
        int loss = see_value[piece_type(pos->board[sq])]
                 - see_recursive(pos, side, sq, piece_type(pos->board[a]), occ & ~square_bit(a));
        if (eval - std::max(0, loss) < beta)
            return 0;
    }
    return 1;
}

// Passes the move to the opponent for a reduced search of the full window.
static int null_move_search(Position* pos, int side, int ply, int depth, int alpha, int beta, uint16_t* pv)
{
    ThreadData* td = pos->owner;
    SearchStackEntry* e = &td->stack[ply];

    // A move record of its own, so the child sees a null move that captured
    // nothing and carries no flags.
    MoveRecord* rec = e->moves;
    rec[0].move = MOVE_NONE;
    rec[0].piece = rec[0].captured = EMPTY;
    rec[1].move = MOVE_LIST_END;
    e->current = rec;
    td->stack[ply + 1].moves = rec + 2;
    td->stack[ply + 2].moves = rec + 3;
    e->move_count = 0;
    e->move_flags = 0;
    if (engine_state.trace)
        trace_search_move(pos, MOVE_NONE);

    HistoryEntry* h = &td->history[td->history_count];
    h->key = pos->key;
    h->move = MOVE_NONE;
    h->captured = 0;
    h->ep_square = pos->ep_square;
    h->rule50 = pos->rule50;
    td->history_count++;
    td->ply++;
    pos->side_to_move ^= 1;
    td->last_move = MOVE_NONE;
    if (pos->ep_square != NO_SQUARE) {
        hash_toggle(pos, 0, pos->ep_square);
        pos->ep_square = NO_SQUARE;
    }
    pos->key = (pos->key & ~side_key[1]) | side_key[pos->side_to_move];

    int v = -search_node(pos, side ^ 1, ply + 1, depth, -beta, -alpha, ALL, pv);

    td->history_count--;
    td->ply--;
    pos->side_to_move ^= 1;
    pos->ep_square = h->ep_square;
    pos->rule50 = h->rule50;
    pos->key = h->key;
    td->last_move = td->history_count > 0 ? td->history[td->history_count - 1].move : MOVE_NONE;
    return v;
}

int search_pruned_node(Position* pos, int side, int ply, int d, int alpha, int beta, int node_type, uint16_t* pv,
                       NodeHints hints)
{
    ThreadData* td = pos->owner;
    SearchStackEntry* e = &td->stack[ply];
    const SearchTables& st = search_tables;
    int eval = e->eval;
    int opp = side ^ 1;

    // Razoring: far below alpha, only the tactical moves may save the node.
    if (d <= st.FP_depth && eval <= alpha - futility_margin(d) && !hints.fail_high && alpha <= 9798
        && node_type != PV) {
        int v = quiescence_search(pos, side, ply, d, alpha, beta, node_type, pv);
        return v < alpha ? alpha : std::min(v, beta);
    }

    int material_balance = 100 * (pawn_count(pos, side) - pawn_count(pos, opp))
                         + 128 * (pos->non_pawn_material[side] - pos->non_pawn_material[opp]);
    if (eval >= beta + st.BP_margin && material_balance >= beta - 150 && node_type == CUT && !hints.fail_low
        && pawn_count(pos, side) && pos->non_pawn_material[side] && beta >= -9799) {
        if (d <= st.SEP_depth && eval - e->threat[side] >= beta + static_null_margin(d)) {
            if (!engine_state.Use_NN_eval || position_holds(pos, side, eval, beta))
                return beta;
        }
        if (d >= st.NMP_depth && td->stack[ply - 1].current->move != MOVE_NONE
            && td->stack[ply - 2].current->move != MOVE_NONE) {
            int r = d > 9 && pos->non_pawn_material[side] > 3 ? 4 : 3;
            if (d - r <= 0)
                r--;
            e->reduction = int8_t(r);
            int v = null_move_search(pos, side, ply, d - r - 1, alpha, beta, pv);
            e->reduction = 0;
            if (v >= beta) {
                if (d <= 5)
                    return beta;
                d -= 5;
            }
        }
    }

    // Internal deepening: a shallow search of the node finds a move to start with.
    int i = node_type == PV ? d - 3 : d > 8 ? d - 5 : d - 4;
    if (hints.stored_depth < i) {
        e->iid = 1;
        search_moves(pos, side, ply, i, alpha, beta, 0, node_type, pv);
        e->iid = 0;
        e->hash_move = pv[ply];
    }
    return search_moves(pos, side, ply, d, alpha, beta, 0, node_type, pv);
}
