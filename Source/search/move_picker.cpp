/*
 * Hands out a node's moves through a small state machine kept in the ply's stack entry. Each call
 * resumes at the saved stage, appends newly generated records to the ply's list when the previous
 * group runs out, and falls through to later stages until it has a move or finishes. The fast path
 * gives captures and optional quiet checks; the full path adds quiet moves and mixes the losing
 * captures among them. Before the first call the entry needs stage 0 with its option bits, and a
 * valid list pointer; between calls, current must stay on the record last returned.
 */
#include "search/move_picker.h"

#include <utility>

#include "board/bitboard.h"
#include "board/movegen.h"
#include "board/see.h"

// Stage numbers in the low bits of SearchStackEntry.picker_stage.
enum PickerStage : uint16_t {
    STAGE_HASH_MOVE = 0,
    STAGE_GENERATE_TACTICAL = 1,
    STAGE_CAPTURES = 2,      // MVV/LVA order, then the quiet checks when asked
    STAGE_GOOD_CAPTURES = 4, // exchange order while the score is above 150
    STAGE_SORTED = 6,        // quiet moves and losing captures by score
    STAGE_IN_ORDER = 7,      // the rest in list order
    STAGE_DONE = 8,
};
// One bit per stage that can still yield moves. Values without a bit, such as 3, 5 and 8, make
// next_move return null at once.
constexpr unsigned PICKING_STAGES = 1u << STAGE_HASH_MOVE | 1u << STAGE_GENERATE_TACTICAL | 1u << STAGE_CAPTURES |
                                    1u << STAGE_GOOD_CAPTURES | 1u << STAGE_SORTED | 1u << STAGE_IN_ORDER;

static void set_stage(SearchStackEntry* e, uint16_t stage)
{
    // Only the low four bits change, so the options chosen by the caller survive every stage.
    e->picker_stage = uint16_t((e->picker_stage & ~PICK_STAGE_MASK) | stage);
}

static MoveRecord* finish(SearchStackEntry* e)
{
    // Makes the end permanent: further calls return null without moving current past the end
    // marker.
    set_stage(e, STAGE_DONE);
    return nullptr;
}

// Ends the ply's list; the lists of the next two plies start behind it.
static void end_list(ThreadData* td, int ply, MoveRecord* end)
{
    end->move = MOVE_LIST_END;
    // Child lists must never overlap this one. When this list grows on a later call, they move
    // behind the new end and their old space is overwritten, so nothing below this ply may still
    // be using it. The bound keeps both indices inside the stack.
    if (ply + 2 < SEARCH_STACK_SIZE) {
        td->stack[ply + 1].moves = end + 1;
        td->stack[ply + 2].moves = end + 2;
    }
}

static MoveRecord* add_record(MoveRecord* cursor, int from, int to, int piece)
{
    cursor->move = make_move_code(from, to);
    cursor->piece = uint8_t(piece);
    cursor->captured = EMPTY;
    return cursor + 1;
}

static uint64_t push_squares(uint64_t pawns, int side)
{
    return side == WHITE ? pawns << 8 : pawns >> 8;
}

static int mvv_lva(const MoveRecord* rec)
{
    // The victim dominates: table steps of 10 mostly outweigh the mover's type. Type 0, no victim,
    // still starts from 210, which keeps promotions and pushes near the captures.
    return mvv_score[piece_type(rec->captured)] - piece_type(rec->piece);
}

// Captures, promotions and the pushes to the seventh rank.
static MoveRecord* gen_tactical(Position* pos, int side, int checker, int full, MoveRecord* cursor)
{
    cursor = gen_captures(pos, side, cursor, checker);
    cursor = gen_promotions(pos, side, full, cursor);
    int push = pawn_push[side];
    uint64_t pawns = pieces_of(pos, side, PAWN) & pre_promo_rank[side];
    while (pawns) {
        int from = pop_lsb(&pawns);
        if (!pos->board[from + push])
            cursor = add_record(cursor, from, from + push, piece_code(side, PAWN));
    }
    return cursor;
}

static MoveRecord* add_piece_checks(Position* pos, int side, int type, uint64_t checks, MoveRecord* cursor)
{
    uint64_t occ = occupancy(pos);
    uint64_t men = pieces_of(pos, side, type);
    while (men) {
        int from = pop_lsb(&men);
        uint64_t reach = type == KNIGHT ? knight_attacks[from]
                       : type == BISHOP ? bishop_attacks(from, occ)
                       : type == ROOK   ? rook_attacks(from, occ)
                                        : bishop_attacks(from, occ) | rook_attacks(from, occ);
        // The same check squares serve all men of the type; a man that cannot reach one adds
        // nothing.
        uint64_t targets = reach & checks;
        while (targets)
            cursor = add_record(cursor, from, pop_lsb(&targets), piece_code(side, type));
    }
    return cursor;
}

// Quiet moves onto the squares from which the man would attack the enemy
// king; discovered checks, king moves and castling are not looked for.
static MoveRecord* gen_quiet_checks(Position* pos, int side, MoveRecord* cursor)
{
    int king = pos->king_square[side ^ 1];
    if (king == NO_SQUARE)
        return cursor;
    uint64_t occ = occupancy(pos);
    uint64_t empty = ~occ;
    uint64_t queens = pieces_of(pos, side, QUEEN);
    // Looks backwards from the king: the squares from which our pawn attacks it are those an enemy
    // pawn standing on the king's square would attack. Masking with the empty squares keeps
    // captures out, as they were generated earlier.
    uint64_t pawn_checks = pawn_attacks[side ^ 1][king] & empty;
    uint64_t knight_checks = knight_attacks[king] & empty;
    uint64_t bishop_checks = (pieces_of(pos, side, BISHOP) | queens) ? bishop_attacks(king, occ) & empty : 0;
    uint64_t rook_checks = (pieces_of(pos, side, ROOK) | queens) ? rook_attacks(king, occ) & empty : 0;

    int push = pawn_push[side];
    int pawn = piece_code(side, PAWN);
    uint64_t pawns = pieces_of(pos, side, PAWN);
    uint64_t single = push_squares(pawns, side) & empty;
    uint64_t targets = single & pawn_checks;
    while (targets) {
        int to = pop_lsb(&targets);
        cursor = add_record(cursor, to - push, to, pawn);
    }
    uint64_t second_rank = side == WHITE ? RANK_2 : RANK_7;
    // Both squares must be empty. A white pawn on e2 passes e3 and lands on e4, which counts if
    // the king is on d5 or f5.
    targets = push_squares(push_squares(pawns & second_rank, side) & empty, side) & empty & pawn_checks;
    while (targets) {
        int to = pop_lsb(&targets);
        cursor = add_record(cursor, to - 2 * push, to, pawn);
    }
    cursor = add_piece_checks(pos, side, KNIGHT, knight_checks, cursor);
    cursor = add_piece_checks(pos, side, BISHOP, bishop_checks, cursor);
    cursor = add_piece_checks(pos, side, ROOK, rook_checks, cursor);
    return add_piece_checks(pos, side, QUEEN, bishop_checks | rook_checks, cursor);
}

static void score_by_mvv_lva(MoveRecord* rec, const MoveRecord* end)
{
    for (; rec < end; rec++)
        rec->score = int16_t(mvv_lva(rec));
}

// Losing exchanges drop below the quiet moves' bonuses; even ones lose a little.
static void score_by_exchange(Position* pos, int side, MoveRecord* rec, const MoveRecord* end)
{
    for (; rec < end; rec++) {
        // For a victim of type 5 and a mover of type 1 the base is 249. An exchange of 50 or more
        // keeps it, one of 0 gives 243, and one of -100 gives 9. This gap is what lets next_move
        // separate the groups at 150.
        int e = see_move(pos, side, move_from(rec->move), move_to(rec->move));
        if (e < -49)
            rec->score = int16_t(piece_type(rec->captured) + 4);
        else
            rec->score = int16_t(mvv_lva(rec) - (e < 50 ? 6 : 0));
    }
}

// The (piece, to) index of a record's move, or null for none or a null move.
static const uint16_t* move_slot(const uint16_t (*table)[64], const MoveRecord* rec)
{
    if (!rec || rec->move == MOVE_NONE)
        return nullptr;
    return &table[rec->piece & 15][move_to(rec->move)];
}

static void score_quiet(ThreadData* td, int ply, int side, MoveRecord* rec, const MoveRecord* end)
{
    // Also keeps the lookups at ply - 1 and ply - 2 below from indexing before the stack.
    if (ply <= 1) {
        // Only perft asks at the root: keep the generation order.
        for (; rec < end; rec++)
            rec->score = 0;
        return;
    }
    const SearchStackEntry* e = &td->stack[ply];
    const MoveRecord* previous = td->stack[ply - 1].current;
    const uint16_t* c1 = move_slot(td->counter_move, previous);
    const uint16_t* c2 = move_slot(td->counter_move2, previous);
    const uint16_t* f = move_slot(td->followup_move, td->stack[ply - 2].current);
    Move counter1 = c1 ? *c1 : MOVE_NONE;
    Move counter2 = c2 ? *c2 : MOVE_NONE;
    Move followup = f ? *f : MOVE_NONE;

    for (; rec < end; rec++) {
        Move m = rec->move;
        int to = move_to(m);
        // The starting history of 2048 becomes 8, so an untested first killer scores 68. The whole
        // int16_t range shrinks to -128 to 127, leaving room for the bonuses.
        int s = td->history_score[rec->piece & 15][to] / 256;
        if (!e->in_check) {
            // At most one bonus applies, the highest that matches: a killer that is also a counter
            // move gets 60, not 110.
            if (m == e->killer[0])
                s += 60;
            else if (m == e->killer[1])
                s += 55;
            else if (m == counter1)
                s += 50;
            else if (m == counter2)
                s += 45;
            else if (m == followup)
                s += 40;
            else if (piece_type(rec->piece) == PAWN && square_rank(to ^ rank_flip[side]) >= 5)
                s += 30;
        } else {
            // In check the ordinary killers, the follow-up move and advanced pawns earn nothing;
            // the evasion killer takes first place instead.
            if (m == e->evasion_killer)
                s += 60;
            else if (m == counter1)
                s += 55;
            else if (m == counter2)
                s += 50;
        }
        rec->score = int16_t(s);
    }
}

static MoveRecord* list_end(MoveRecord* rec)
{
    while (rec->move != MOVE_LIST_END)
        rec++;
    return rec;
}

void pick_best(MoveRecord* rec)
{
    if (rec->move == MOVE_LIST_END)
        return;
    // One step of a selection sort. Records before rec are already handed out and stay put, and an
    // early cut-off saves ordering the rest.
    MoveRecord* best = rec;
    for (MoveRecord* r = rec + 1; r->move != MOVE_LIST_END; r++) {
        if (r->score > best->score)
            best = r;
    }
    if (best != rec)
        std::swap(*best, *rec);
}

MoveRecord* next_move(Position* pos)
{
    ThreadData* td = pos->owner;
    int ply = td->ply;
    SearchStackEntry* e = &td->stack[ply];
    int side = pos->side_to_move;
    uint16_t options = e->picker_stage & ~PICK_STAGE_MASK;
    uint16_t stage = e->picker_stage & PICK_STAGE_MASK;
    if (!(PICKING_STAGES >> stage & 1))
        return nullptr;
    int checker = e->in_check ? int(e->checker) : int(NO_SQUARE);

    MoveRecord* rec;
    if (stage == STAGE_HASH_MOVE) {
        rec = e->current = e->moves;
        Move hash = e->hash_move;
        if (hash != MOVE_NONE && (options & PICK_HASH_MOVE)) {
            // The hash move is a one-record list of its own. The next call steps onto its end
            // marker and generates there. The picker does not filter the move out of the later
            // groups.
            rec->move = hash;
            rec->score = 255;
            rec->piece = pos->board[move_from(hash)];
            rec->captured = pos->board[move_to(hash)];
            end_list(td, ply, rec + 1);
            set_stage(e, STAGE_GENERATE_TACTICAL);
            return rec;
        }
        stage = STAGE_GENERATE_TACTICAL;
    } else {
        // Steps past the record returned last time, either to the next candidate or to the end
        // marker, where the next group can be appended.
        rec = ++e->current;
    }

    if (stage == STAGE_GENERATE_TACTICAL) {
        MoveRecord* end = gen_tactical(pos, side, checker, options & PICK_FULL, rec);
        end_list(td, ply, end);
        if (options & PICK_FULL) {
            score_by_exchange(pos, side, rec, end);
            stage = STAGE_GOOD_CAPTURES;
        } else {
            score_by_mvv_lva(rec, end);
            stage = STAGE_CAPTURES;
        }
        set_stage(e, stage);
    }

    if (stage == STAGE_CAPTURES) {
        if (rec->move != MOVE_LIST_END) {
            pick_best(rec);
            return rec;
        }
        if (!(options & PICK_QUIET_CHECKS))
            return finish(e);
        // The captures are used up, so rec is the end marker and the checks overwrite it.
        MoveRecord* end = gen_quiet_checks(pos, side, rec);
        end_list(td, ply, end);
        if (end == rec)
            return finish(e);
        // Equal scores, since the in-order stage hands these out without comparing them.
        for (MoveRecord* r = rec; r < end; r++)
            r->score = 100;
        set_stage(e, STAGE_IN_ORDER);
        return rec;
    }

    if (stage == STAGE_GOOD_CAPTURES) {
        MoveRecord* quiet = rec;
        if (rec->move != MOVE_LIST_END) {
            pick_best(rec);
            // Non-losing moves score well above 150 and losing ones at most 11, so once the best
            // fails this test only losing ones remain.
            if (rec->score > 150)
                return rec;
            // Keeps the losing captures in front and appends the quiet moves at their end marker.
            // With none left, quiet is rec itself.
            quiet = list_end(rec);
        }
        // Captures scored 150 or less are now ordered among the quiet moves.
        MoveRecord* end = gen_quiet_moves(pos, side, quiet, checker);
        end_list(td, ply, end);
        // Only the new records are scored; the losing captures keep their exchange scores and
        // compete with them in the next stage.
        score_quiet(td, ply, side, quiet, end);
        stage = STAGE_SORTED;
        set_stage(e, stage);
    }

    if (stage == STAGE_SORTED) {
        if (rec->move == MOVE_LIST_END)
            return finish(e);
        pick_best(rec);
        // This was the best one left, so all the others score 2 or less too. They are returned in
        // list order from the next call on, which saves a scan per move.
        if (rec->score <= 2)
            set_stage(e, STAGE_IN_ORDER);
        return rec;
    }

    // STAGE_IN_ORDER
    if (rec->move == MOVE_LIST_END)
        return finish(e);
    return rec;
}
