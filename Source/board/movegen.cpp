/*
 * Generates pseudo-legal moves as records appended at a cursor, which is handed from one generator
 * to the next. Captures, promotions and quiet moves are separate kinds that do not repeat each
 * other's moves, and these generators write no terminator. gen_moves_into chains them, adds the
 * pushes to the seventh rank that they leave out, and ends the list. Whether the king is left in
 * check is decided later by is_legal.
 */
#include "board/movegen.h"

#include "board/bitboard.h"
#include "board/makemove.h"

static inline MoveRecord* add_move(MoveRecord* cursor, int from, int to, int flags, int piece, int captured)
{
    cursor->move = make_move_code(from, to, flags);
    cursor->piece = uint8_t(piece);
    cursor->captured = uint8_t(captured);
    return cursor + 1;
}

// Moves of every knight, bishop, rook and queen of the side onto targets.
static MoveRecord* gen_piece_moves(const Position* pos, int side, MoveRecord* cursor, uint64_t targets)
{
    uint64_t occ = occupancy(pos);
    for (int type = KNIGHT; type <= QUEEN; type++) {
        int code = piece_code(side, type);
        for (uint64_t men = pos->pieces[code]; men;) {
            int from = pop_lsb(&men);
            // Slider attacks include the nearest blocker of either colour; the mask with targets
            // below is what keeps own men from being captured.
            uint64_t a = type == KNIGHT ? knight_attacks[from]
                : type == BISHOP        ? bishop_attacks(from, occ)
                : type == ROOK          ? rook_attacks(from, occ)
                                        : bishop_attacks(from, occ) | rook_attacks(from, occ);
            for (a &= targets; a;) {
                int to = pop_lsb(&a);
                cursor = add_move(cursor, from, to, 0, code, pos->board[to]);
            }
        }
    }
    return cursor;
}

MoveRecord* gen_captures(const Position* pos, int side, MoveRecord* cursor, int checker)
{
    uint64_t enemy = pos->pieces[8 * (side ^ 1)];
    uint64_t targets = checker == NO_SQUARE ? enemy : square_bit(checker);
    // Captures on the last rank belong to gen_promotions and would otherwise be listed twice.
    uint64_t pawn_targets = targets & ~(RANK_1 | RANK_8);
    // Added even when a checker is given, because en passant can remove a checking pawn that does
    // not stand on the target square.
    if (pos->ep_square != NO_SQUARE)
        pawn_targets |= square_bit(pos->ep_square);

    int pawn = piece_code(side, PAWN);
    uint64_t pawns = pos->pieces[pawn];
    // Towards the a-file, then towards the h-file.
    uint64_t west = side == WHITE ? (pawns & ~FILE_A) << 7 : (pawns & ~FILE_A) >> 9;
    // The masks drop pawns that would wrap round the board: h2 (15) shifted by 9 would land on a4
    // (24).
    uint64_t east = side == WHITE ? (pawns & ~FILE_H) << 9 : (pawns & ~FILE_H) >> 7;
    // Subtracting the step from the target recovers the origin: a black pawn taking from e5 to d4
    // has 27 + 9 = 36.
    int west_step = side == WHITE ? 7 : -9, east_step = side == WHITE ? 9 : -7;
    for (west &= pawn_targets; west;) {
        int to = pop_lsb(&west);
        // For en passant the target is empty, so the record shows no captured man.
        cursor = add_move(cursor, to - west_step, to, 0, pawn, pos->board[to]);
    }
    for (east &= pawn_targets; east;) {
        int to = pop_lsb(&east);
        cursor = add_move(cursor, to - east_step, to, 0, pawn, pos->board[to]);
    }

    cursor = gen_piece_moves(pos, side, cursor, targets);

    int king = pos->king_square[side];
    if (king != NO_SQUARE) {
        // Uses enemy, not targets: in check the king may also escape by taking a man other than
        // the checker.
        for (uint64_t a = king_attacks[king] & enemy; a;) {
            int to = pop_lsb(&a);
            cursor = add_move(cursor, king, to, 0, piece_code(side, KING), pos->board[to]);
        }
    }
    return cursor;
}

static inline MoveRecord* add_promotions(MoveRecord* cursor, int from, int to, int with_under, int pawn, int captured)
{
    cursor = add_move(cursor, from, to, FLAG_Q_OR_KINGSIDE, pawn, captured);
    if (with_under) {
        cursor = add_move(cursor, from, to, FLAG_N_OR_QUEENSIDE, pawn, captured);
        cursor = add_move(cursor, from, to, FLAG_B, pawn, captured);
        cursor = add_move(cursor, from, to, FLAG_R, pawn, captured);
    }
    return cursor;
}

MoveRecord* gen_promotions(const Position* pos, int side, int with_underpromotions, MoveRecord* cursor)
{
    int pawn = piece_code(side, PAWN);
    uint64_t enemy = pos->pieces[8 * (side ^ 1)];
    // With pawns limited to this rank, the square ahead is on the board and needs no range test.
    for (uint64_t pawns = pos->pieces[pawn] & promo_rank[side]; pawns;) {
        int from = pop_lsb(&pawns);
        int ahead = from + pawn_push[side];
        if (pos->board[ahead] == EMPTY)
            cursor = add_promotions(cursor, from, ahead, with_underpromotions, pawn, 0);
        // The file test stops a wrap: for a7 (48), ahead - 1 is 55, which is h7.
        if (square_file(from) != 0 && (enemy & square_bit(ahead - 1)))
            cursor = add_promotions(cursor, from, ahead - 1, with_underpromotions, pawn, pos->board[ahead - 1]);
        if (square_file(from) != 7 && (enemy & square_bit(ahead + 1)))
            cursor = add_promotions(cursor, from, ahead + 1, with_underpromotions, pawn, pos->board[ahead + 1]);
    }
    return cursor;
}

MoveRecord* gen_quiet_moves(const Position* pos, int side, MoveRecord* cursor, int target)
{
    uint64_t occ = occupancy(pos);
    uint64_t empty = ~occ;
    int king = pos->king_square[side];
    uint64_t dests = empty;
    // An adjacent checker or a knight leaves nothing between, so pawns and pieces then get no
    // quiet moves.
    if (target != NO_SQUARE)
        dests &= between_squares[king][target];

    int pawn = piece_code(side, PAWN);
    uint64_t pawns = pos->pieces[pawn];
    int push = pawn_push[side];
    uint64_t single = (side == WHITE ? pawns << 8 : pawns >> 8) & empty;
    // Doubles start from single before dests is applied: in check, the second square may block
    // even though the first does not. The third or sixth rank mask admits pawns from their
    // starting rank.
    uint64_t doubles = (side == WHITE ? (single & RANK_3) << 8 : (single & RANK_6) >> 8) & empty;
    // Pushes to the seventh rank are left to the caller and pushes to the last rank to
    // gen_promotions. Both colours' ranks can be masked at once, as a pawn push cannot end on its
    // own side's first two ranks.
    for (uint64_t a = single & dests & ~(RANK_1 | RANK_2 | RANK_7 | RANK_8); a;) {
        int to = pop_lsb(&a);
        cursor = add_move(cursor, to - push, to, 0, pawn, 0);
    }
    for (uint64_t a = doubles & dests; a;) {
        int to = pop_lsb(&a);
        cursor = add_move(cursor, to - 2 * push, to, 0, pawn, 0);
    }

    cursor = gen_piece_moves(pos, side, cursor, dests);

    if (king == NO_SQUARE)
        return cursor;
    int king_code = piece_code(side, KING);
    // The king steps to any empty square, not just dests, since leaving the line also answers a
    // check.
    for (uint64_t a = king_attacks[king] & empty; a;) {
        int to = pop_lsb(&a);
        cursor = add_move(cursor, king, to, 0, king_code, 0);
    }
    int base = king & 56;
    for (int right = 2 * side; right <= 2 * side + 1; right++) {
        // Only the right and the empty squares are tested here; attacks on the king's path are
        // left to is_legal.
        if ((pos->castling_rights & (1 << right)) && !(pos->castle_empty[right] & occ)) {
            bool king_side = right == 2 * side;
            cursor = add_move(cursor, king, base + (king_side ? 6 : 2), king_side ? FLAG_Q_OR_KINGSIDE : FLAG_N_OR_QUEENSIDE,
                king_code, 0);
        }
    }
    return cursor;
}

MoveRecord* gen_moves_into(const Position* pos, MoveRecord* list)
{
    int side = pos->side_to_move;
    MoveRecord* cursor = gen_captures(pos, side, list, NO_SQUARE);
    cursor = gen_promotions(pos, side, 1, cursor);
    int pawn = piece_code(side, PAWN);
    // These pawns stand one rank short of promotion range, and gen_quiet_moves skips their pushes.
    for (uint64_t pawns = pos->pieces[pawn] & pre_promo_rank[side]; pawns;) {
        int from = pop_lsb(&pawns);
        int to = from + pawn_push[side];
        if (pos->board[to] == EMPTY)
            cursor = add_move(cursor, from, to, 0, pawn, 0);
    }
    cursor = gen_quiet_moves(pos, side, cursor, NO_SQUARE);
    cursor->move = MOVE_LIST_END;
    return cursor;
}

void gen_all_moves(Position* pos)
{
    ThreadData* td = pos->owner;
    SearchStackEntry* ss = &td->stack[td->ply];
    ss->current = ss->moves;
    MoveRecord* end = gen_moves_into(pos, ss->moves);
    // Lists lie end to end, so the next ply starts just past this terminator. The start for the
    // ply after that is provisional: generating at the next ply sets it again.
    ss[1].moves = end + 1;
    ss[2].moves = end + 2;
}

int no_legal_moves(const Position* pos)
{
    // A local list leaves the stacked lists of the search untouched. The scan stops at the first
    // legal move.
    MoveRecord list[MAX_MOVES_PER_PLY];
    gen_moves_into(pos, list);
    for (MoveRecord* r = list; r->move != MOVE_LIST_END; r++)
        if (is_legal(pos, pos->side_to_move, r->move))
            return 0;
    return 1;
}
