// The interior move loop: legality, move flags, late-move and exchange
// pruning, late-move reductions, principal-variation search, the ordering
// tables, mate and stalemate, and the transposition-table store.
#include <algorithm>

#include "board/bitboard.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/see.h"
#include "search/move_picker.h"
#include "search/search_control.h"
#include "search/search_node.h"
#include "search/search_tables.h"
#include "search/thread_data.h"
#include "search/tt.h"

// Both arrays are indexed by ply, so the child's line already sits in its final slots; the copy
// includes the closing MOVE_NONE and then stops.
void update_pv(uint16_t* pv, const uint16_t* child, uint16_t move, int ply)
{
    pv[ply] = move;
    for (int i = ply + 1; i < SEARCH_STACK_SIZE; i++) {
        pv[i] = child[i];
        if (child[i] == MOVE_NONE)
            break;
    }
}

// Must run before the move is made, as it reads the board with the mover on its old square. A
// result of 0 marks a plain quiet move, which late-move pruning relies on.
uint16_t search_move_flags(const Position* pos, int side, const MoveRecord* rec)
{
    Move m = rec->move;
    int to = move_to(m);
    uint16_t flags = 0;
    bool pawn = piece_type(rec->piece) == PAWN;
    if (rec->captured || (pawn && to == pos->ep_square))
        flags |= MOVE_FLAG_CAPTURE;
    if (move_gives_check(pos, side, rec))
        flags |= MOVE_FLAG_CHECK;
    if (pawn) {
        // Ranks run from 0 as the mover sees them, so 7 is promotion. An underpromotion shares the
        // pawn-push flag, and a pawn on rank 5 earns it with an empty square ahead and no enemy
        // pawn in its passed span.
        int rank = square_rank(to ^ rank_flip[side]);
        if (rank == 7)
            flags |= move_flags(m) == FLAG_Q_OR_KINGSIDE ? MOVE_FLAG_QUEEN_PROMO : MOVE_FLAG_PAWN_PUSH;
        else if (rank == 6)
            flags |= MOVE_FLAG_SEVENTH;
        else if (rank == 5 && !pos->board[to + pawn_push[side]]
                 && !(passed_pawn_span[side][to] & pieces_of(pos, side ^ 1, PAWN)))
            flags |= MOVE_FLAG_PAWN_PUSH;
    }
    return flags;
}

// A square of the enemy king's zone newly reached along lines of one kind
// (rays), through nothing but own men that move along them (through), and
// backed by another man of the side.
static bool zone_backed(const Position* pos, int side, int from, int to, uint64_t zone, uint64_t rays,
                        uint64_t through)
{
    uint64_t occ = occupancy(pos);
    uint64_t blockers = occ & ~through;
    // The mover still stands on its old square, so that square is taken out of the zone here and
    // out of the occupancy for the backing test. rays omits the lines held from there, so the
    // mover cannot count as its own backer.
    zone &= rays & ~square_bit(from);
    while (zone) {
        int z = pop_lsb(&zone);
        if (!(between_squares[to][z] & blockers) && is_square_attacked_occ(pos, z, side, occ & ~square_bit(from)))
            return true;
    }
    return false;
}

// An enemy man among targets newly reached along rays with a clear line.
static bool hits_target(const Position* pos, int to, uint64_t targets)
{
    // The mover's old square cannot block: a target behind it would lie on a line already held
    // from there and so be missing from targets.
    uint64_t occ = occupancy(pos);
    while (targets) {
        int t = pop_lsb(&targets);
        if (!(between_squares[to][t] & occ))
            return true;
    }
    return false;
}

// 1 when a quiet move past its move-count limit still makes a threat worth a
// search: an attack on a bigger enemy piece or on the enemy king's zone.
static bool makes_threat(const Position* pos, int side, const MoveRecord* rec)
{
    int opp = side ^ 1;
    int from = move_from(rec->move), to = move_to(rec->move);
    const uint64_t* enemy = &pos->pieces[8 * opp];
    const uint64_t* own = &pos->pieces[8 * side];
    uint64_t zone = king_attacks[pos->king_square[opp]];
    // New lines are those of the new square minus those of the old. A rook going from a1 to a4
    // keeps the a-file, so just the fourth rank counts.
    uint64_t diagonal = bishop_rays[to] & ~bishop_rays[from];
    uint64_t straight = rook_rays[to] & ~rook_rays[from];
    switch (piece_type(rec->piece)) {
    case PAWN:
        return pawn_attacks[side][to] & (enemy[KNIGHT] | enemy[BISHOP] | enemy[ROOK] | enemy[QUEEN] | zone);
    case KNIGHT:
        return knight_attacks[to] & (enemy[ROOK] | enemy[QUEEN] | zone);
    case BISHOP:
        return hits_target(pos, to, diagonal & (enemy[ROOK] | enemy[QUEEN]))
            || zone_backed(pos, side, from, to, zone, diagonal, own[BISHOP] | own[QUEEN]);
    case ROOK:
        return hits_target(pos, to, straight & enemy[QUEEN])
            || zone_backed(pos, side, from, to, zone, straight, own[ROOK] | own[QUEEN]);
    case QUEEN: {
        uint64_t fresh = (bishop_rays[to] | rook_rays[to]) & ~(bishop_rays[from] | rook_rays[from]);
        return zone_backed(pos, side, from, to, zone, fresh & rook_rays[to], own[ROOK] | own[QUEEN])
            || zone_backed(pos, side, from, to, zone, fresh & bishop_rays[to], own[BISHOP] | own[QUEEN]);
    }
    default:
        return false;
    }
}

// 1 when the mover outweighs what it takes and the exchange loses over 70.
static bool loses_exchange(const Position* pos, int side, const MoveRecord* rec)
{
    int from = move_from(rec->move), to = move_to(rec->move);
    int mover = piece_type(rec->piece);
    if (piece_units[mover] <= piece_units[piece_type(pos->board[to])])
        return false;
    if (mover == PAWN && to == pos->ep_square)
        return false;
    return see_move(pos, side, from, to) < -70;
}

// Rewards a quiet move that raised alpha in the history, killer,
// counter-move and follow-up tables.
static void reward_quiet_move(ThreadData* td, SearchStackEntry* e, int ply, Move m)
{
    if (!e->in_check) {
        if (m != e->killer[0]) {
            e->killer[1] = e->killer[0];
            e->killer[0] = m;
        }
    } else {
        e->evasion_killer = m;
    }
    const MoveRecord* previous = td->stack[ply - 1].current;
    if (previous->move == MOVE_NONE)
        return;
    uint16_t* c = &td->counter_move[previous->piece & 15][move_to(previous->move)];
    if (m != *c) {
        td->counter_move2[previous->piece & 15][move_to(previous->move)] = *c;
        *c = m;
    }
    // The root searches its children at ply 2, so the lowest entry read here is 0.
    const MoveRecord* before = td->stack[ply - 2].current;
    if (before->move != MOVE_NONE)
        td->followup_move[before->piece & 15][move_to(before->move)] = m;
}

int search_moves(Position* pos, int side, int ply, int depth, int alpha, int beta, int in_check, int node_type,
                 uint16_t* pv)
{
    ThreadData* td = pos->owner;
    SearchStackEntry* e = &td->stack[ply];
    const SearchTables& st = search_tables;
    int opp = side ^ 1;
    uint16_t child_pv[SEARCH_STACK_SIZE];
    child_pv[ply + 1] = MOVE_NONE;

    pv[ply] = MOVE_NONE;
    bool may_prune = depth <= st.LMP_depth && !in_check && node_type != PV && !e->iid;
    e->move_count = 0;
    e->picker_stage = PICK_HASH_MOVE | PICK_FULL;

    int best = -SCORE_INFINITE;
    Move best_move = MOVE_NONE;
    int a = alpha;
    int hash_move_seen = 0;
    MoveRecord* rec;
    while ((rec = next_move(pos))) {
        Move m = rec->move;
        // The hash move may turn up again among the generated moves; a second appearance is
        // dropped.
        if (m == e->hash_move && hash_move_seen++)
            continue;
        if (!is_legal(pos, side, m))
            continue;
        uint16_t flags = search_move_flags(pos, side, rec);
        e->move_flags = flags;
        e->reduction = 0;

        int r = 0;
        // Nothing is pruned or reduced until a searched move has avoided a lost score. So the
        // first legal move is always searched, and best_move stays empty only when there is no
        // legal move.
        if (best > -SCORE_TB_WIN) {
            int count = e->move_count;
            int losing = -1; // the exchange test, worked out at most once
            if (may_prune && (!flags || depth <= 1)) {
                // A good ordering score buys more moves: 40 raises the limit for this depth by 10,
                // and -40 lowers it by 10.
                if (!flags && count >= rec->score / 4 + late_move_count(depth) && !makes_threat(pos, side, rec))
                    continue;
                losing = loses_exchange(pos, side, rec);
                if (losing)
                    continue;
            }
            if (depth >= st.LMR_depth) {
                // Moves with flags or a good ordering score are reduced like the first late move.
                // After 10 moves the bar is 50: a quiet move scoring 60 reads column 1, one
                // scoring 40 reads column 10.
                int n = std::min(flags || rec->score >= 2 * count + 30 ? 1 : count, 30);
                int dd = std::clamp(depth, 0, 30);
                r = node_type == PV ? st.lmr_pv[dd][n] : st.lmr_nonpv[dd][n];
                if (losing < 0)
                    losing = loses_exchange(pos, side, rec);
                // A losing exchange adds a ply. The cap keeps the child from dropping below depth
                // 0: at depth 5, r is at most 4, and 5 - 4 - 1 = 0.
                r = std::min(r + losing, dd - 1);
                e->reduction = int8_t(r);
            }
        }

        make_move(pos, m);
        int score;
        if (e->move_count == 0 || depth <= 1) {
            score = -search_node(pos, opp, ply + 1, depth - 1, -beta, -a, -node_type, child_pv);
        } else {
            // A later move need only be shown not to beat a, so a null window is enough; a score
            // above a is checked again at full depth with the open window.
            score = -search_node(pos, opp, ply + 1, depth - r - 1, -a - 1, -a, CUT, child_pv);
            if (score > a) {
                e->reduction = 0;
                score = -search_node(pos, opp, ply + 1, depth - 1, -beta, -a, node_type == PV ? PV : ALL, child_pv);
            }
        }
        unmake_move(pos);
        if (search_control.stop)
            return 0;
        e->move_count++;

        if (!rec->captured && depth > 0) {
            int16_t* h = &td->history_score[rec->piece & 15][move_to(m)];
            // History moves by a share of its distance to 0 or to 16384. With a value of 8000 and
            // a weight of 128, a failure gives 7000 and a success 9048.
            if (score <= a) {
                *h = int16_t(*h - *h * st.history_malus[depth] / 1024);
                // A move that fails low can still become the best one, so the returned score may
                // lie below alpha and the table still gets a move.
                if (score > best) {
                    best_move = m;
                    pv[ply] = m;
                    pv[ply + 1] = MOVE_NONE;
                    best = score;
                }
                continue;
            }
            *h = int16_t(*h + (16384 - *h) * st.history_bonus[depth] / 1024);
            reward_quiet_move(td, e, ply, m);
        } else {
            if (score <= best)
                continue;
            best_move = m;
            pv[ply] = m;
            pv[ply + 1] = MOVE_NONE;
            best = score;
            if (score <= a)
                continue;
        }
        best_move = m;
        pv[ply] = m;
        pv[ply + 1] = MOVE_NONE;
        best = score;
        if (score >= beta)
            break;
        update_pv(pv, child_pv, m, ply);
        a = score;
    }

    int store_alpha = alpha, store_beta = beta;
    // Without a legal move the node is mate, scored by its distance from the root, or stalemate.
    // The window is widened so that the result is stored as exact.
    if (best_move == MOVE_NONE) {
        best = in_check ? ply - SCORE_MATE : 0;
        store_alpha = -SCORE_INFINITE;
        store_beta = SCORE_INFINITE;
    }
    if (depth >= 0) {
        // The bound is judged against the window on entry, since a may have risen. For a window of
        // 10 to 50, a best of 10 is an upper bound, 30 is exact and 50 is a lower bound.
        int bound = best <= store_alpha ? BOUND_UPPER : best < store_beta ? BOUND_EXACT : BOUND_LOWER;
        hash_store(pos, ply, depth, best, best_move, bound);
    }
    return best;
}
