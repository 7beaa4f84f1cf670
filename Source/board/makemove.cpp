/*
 * Plays and takes back moves, updating board array, piece sets, sums and keys together. make_move
 * saves the state it cannot recompute in a history entry before changing it; unmake_move moves the
 * men back and copies the rest from that entry, so the two must be paired in last-in, first-out
 * order. Both work through the position's owner, which holds the history and ply, so a position
 * without an owner cannot be used here. make_game_move adds trimming of a long game line.
 */
#include "board/makemove.h"

#include <cstring>

#include "board/bitboard.h"
#include "board/movegen.h"
#include "frontend/settings.h"
#include "search/thread_data.h"

void (*make_move_trace_hook)(Position* pos, Move m);

// Men on and off squares, keeping board, sets, counts and material in step.
static inline void remove_man(Position* pos, int code, int sq)
{
    // The sums are running totals, so place_man must add from the same tables that are subtracted
    // here. Slot 8 * colour holds all men of that colour.
    int colour = piece_colour(code), type = piece_type(code);
    pos->board[sq] = EMPTY;
    pos->pieces[code] &= ~square_bit(sq);
    pos->pieces[8 * colour] &= ~square_bit(sq);
    pos->piece_counts[colour] -= material_step[type];
    pos->non_pawn_material[colour] -= npm_units[type];
}

static inline void place_man(Position* pos, int code, int sq)
{
    int colour = piece_colour(code), type = piece_type(code);
    pos->board[sq] = uint8_t(code);
    pos->pieces[code] |= square_bit(sq);
    pos->pieces[8 * colour] |= square_bit(sq);
    pos->piece_counts[colour] += material_step[type];
    pos->non_pawn_material[colour] += npm_units[type];
}

static inline void shift_man(Position* pos, int code, int from, int to)
{
    // The XOR clears from and sets to in one go. It is right only if the man stands on from and
    // its own side does not occupy to.
    uint64_t both = square_bit(from) | square_bit(to);
    pos->board[from] = EMPTY;
    pos->board[to] = uint8_t(code);
    pos->pieces[code] ^= both;
    pos->pieces[code & 8] ^= both;
}

void make_move(Position* pos, Move m)
{
    if (engine_state.trace && make_move_trace_hook)
        make_move_trace_hook(pos, m);
    ThreadData* td = pos->owner;
    int i = td->history_count;
    td->ply++;
    td->history_count++;

    int from = move_from(m), to = move_to(m);
    int mover = pos->board[from];
    int victim = pos->board[to];
    int flags = move_flags(m);
    int side = pos->side_to_move;
    // Flags on a king move mean castling; on a pawn move they name the promotion piece.
    bool castling = flags && piece_type(mover) == KING;
    if (castling) {
        // The king's target is rebuilt from its rank: from e8 (60), 56 + 6 gives g8 (62). The
        // victim is cleared because in Chess960 the target may hold the castling rook or the king
        // itself.
        to = (from & 56) | ((flags & FLAG_Q_OR_KINGSIDE) ? 6 : 2);
        victim = EMPTY;
        m = make_move_code(from, to, flags);
    } else if (piece_type(mover) == PAWN && !flags && (square_rank(to) == 0 || square_rank(to) == 7)) {
        // A pawn reaching the last rank without a flag becomes a queen. The flag is stored in the
        // move so that unmake_move recognises a promotion.
        m |= FLAG_Q_OR_KINGSIDE;
    }

    td->last_move = m;
    // This must be filled before the position changes. For en passant, captured stays 0 because
    // the target square is empty.
    HistoryEntry* h = &td->history[i];
    h->key = pos->key;
    h->pawn_key = pos->pawn_key;
    h->move = m;
    h->captured = uint8_t(piece_type(victim));
    h->ep_square = pos->ep_square;
    h->touched = pos->touched;
    h->rule50 = pos->rule50;
    h->castling_rights = pos->castling_rights;

    int old_ep = pos->ep_square;
    pos->ep_square = NO_SQUARE;
    // touched accumulates over the game, so a right is lost through a move from its squares or a
    // capture on them alike.
    pos->touched |= square_bit(from) | square_bit(to);
    int old_rights = pos->castling_rights;
    if (old_rights) {
        int rights = old_rights;
        for (int r = 0; r < 4; r++)
            if (pos->castle_touch[r] & pos->touched)
                rights &= ~(1 << r);
        if (rights != old_rights) {
            pos->castling_rights = uint8_t(rights);
            // Code 0 is shared by castling rights and en-passant squares. Four rights bits give 0
            // to 15, while en-passant squares lie in 16 to 23 or 40 to 47, so they do not collide.
            hash_toggle(pos, 0, old_rights);
            hash_toggle(pos, 0, rights);
        }
    }
    pos->side_to_move ^= 1;
    if (pos->rule50 < 255)
        pos->rule50++;
    if (old_ep != NO_SQUARE)
        hash_toggle(pos, 0, old_ep);

    if (castling) {
        bool king_side = flags & FLAG_Q_OR_KINGSIDE;
        int r = pos->castle_rook[2 * side + (king_side ? 0 : 1)];
        int rook_to = king_side ? to - 1 : to + 1;
        int rook = piece_code(side, ROOK);
        uint64_t* own = &pos->pieces[8 * side];
        // Both men are lifted before either is set down. With king f1 and rook g1 they swap
        // squares, and moving them one at a time would erase one.
        pos->board[r] = EMPTY;
        pos->pieces[rook] &= ~square_bit(r);
        *own &= ~square_bit(r);
        pos->board[from] = EMPTY;
        pos->pieces[mover] &= ~square_bit(from);
        *own &= ~square_bit(from);
        pos->board[to] = uint8_t(mover);
        pos->pieces[mover] |= square_bit(to);
        pos->board[rook_to] = uint8_t(rook);
        pos->pieces[rook] |= square_bit(rook_to);
        *own |= square_bit(to) | square_bit(rook_to);
        pos->rule50 = 0;
        hash_toggle(pos, mover, from);
        hash_toggle(pos, mover, to);
        hash_toggle(pos, rook, r);
        hash_toggle(pos, rook, rook_to);
        pos->king_square[side] = uint8_t(to);
    } else {
        if (victim) {
            // The victim goes first: remove_man empties the square, which would wipe the mover if
            // it had already arrived.
            remove_man(pos, victim, to);
            hash_toggle(pos, victim, to);
            pos->rule50 = 0;
        }
        shift_man(pos, mover, from, to);
        hash_toggle(pos, mover, from);
        hash_toggle(pos, mover, to);
        if (piece_type(mover) == KING)
            pos->king_square[side] = uint8_t(to);
        else if (piece_type(mover) == PAWN) {
            pos->rule50 = 0;
            int push = pawn_push[side];
            // e2 (12) to e4 (28) sets e3 (20), whether or not an enemy pawn can capture there.
            if (to == from + 2 * push) {
                pos->ep_square = uint8_t(from + push);
                hash_toggle(pos, 0, from + push);
            } else if (to == old_ep) {
                // In en passant the victim stands one step behind the target: White landing on e6
                // (44) removes the pawn on e5 (36).
                int enemy_pawn = piece_code(side ^ 1, PAWN);
                remove_man(pos, enemy_pawn, to - push);
                hash_toggle(pos, enemy_pawn, to - push);
            } else if (square_rank(to) == 0 || square_rank(to) == 7) {
                // Reads m, not flags, because m may have gained the queen flag above.
                int promoted = piece_code(side, promotion_type(move_flags(m)));
                remove_man(pos, mover, to);
                hash_toggle(pos, mover, to);
                place_man(pos, promoted, to);
                hash_toggle(pos, promoted, to);
            }
        }
    }
    // The bits of side_key[1] are replaced outright, whatever the toggles above did to them.
    pos->key = (pos->key & ~side_key[1]) | side_key[pos->side_to_move];
}

void unmake_move(Position* pos)
{
    ThreadData* td = pos->owner;
    td->ply--;
    int n = --td->history_count;
    const HistoryEntry* e = &td->history[n];
    td->last_move = n > 0 ? td->history[n - 1].move : MOVE_NONE;

    pos->ep_square = e->ep_square;
    pos->castling_rights = e->castling_rights;
    pos->touched = e->touched;
    pos->rule50 = e->rule50;
    // Flipped first, so side is the one that made the move.
    int side = pos->side_to_move ^= 1;

    Move m = e->move;
    int from = move_from(m), to = move_to(m), flags = move_flags(m);
    // For castling the king is found on to because make_move stored its final square, not the
    // text's.
    int man = pos->board[to];
    if (flags && piece_type(man) == KING) {
        bool king_side = flags & FLAG_Q_OR_KINGSIDE;
        int rook = piece_code(side, ROOK);
        int rook_to = king_side ? to - 1 : to + 1;
        int r = pos->castle_rook[2 * side + (king_side ? 0 : 1)];
        uint64_t* own = &pos->pieces[8 * side];
        pos->board[rook_to] = EMPTY;
        pos->pieces[rook] &= ~square_bit(rook_to);
        *own &= ~square_bit(rook_to);
        pos->board[to] = EMPTY;
        pos->pieces[man] &= ~square_bit(to);
        *own &= ~square_bit(to);
        pos->board[from] = uint8_t(man);
        pos->pieces[man] |= square_bit(from);
        pos->board[r] = uint8_t(rook);
        pos->pieces[rook] |= square_bit(r);
        *own |= square_bit(from) | square_bit(r);
        pos->king_square[side] = uint8_t(from);
    } else {
        // A flag on a move that is not castling marks a promotion, so the promoted man is replaced
        // by a pawn on from.
        if (flags) {
            remove_man(pos, man, to);
            man = piece_code(side, PAWN);
            place_man(pos, man, from);
        } else {
            shift_man(pos, man, to, from);
            if (piece_type(man) == KING)
                pos->king_square[side] = uint8_t(from);
        }
        if (e->captured) {
            int victim = piece_code(side ^ 1, e->captured);
            // Must follow the mover's departure, since leaving to writes EMPTY there.
            place_man(pos, victim, to);
            if (e->captured == KING)
                pos->king_square[side ^ 1] = uint8_t(to);
        } else if (piece_type(man) == PAWN && to == pos->ep_square) {
            // Relies on ep_square having been restored above: a pawn that moved onto it captured
            // en passant.
            place_man(pos, piece_code(side ^ 1, PAWN), to - pawn_push[side]);
        }
    }
    pos->key = e->key;
    pos->pawn_key = e->pawn_key;
}

void make_game_move(Position* pos, Move m)
{
    make_move(pos, m);
    ThreadData* td = pos->owner;
    if (td->history_count <= GAME_LINE_LIMIT)
        return;
    // Keeps one entry for each reversible move plus the one before them. With 801 entries and
    // rule50 at 30, 31 are kept and 770 dropped; memmove is used because the ranges can overlap.
    int keep = pos->rule50 + 1;
    int drop = td->history_count - keep;
    std::memmove(&td->history[0], &td->history[drop], sizeof(HistoryEntry) * size_t(keep));
    td->history_count = int16_t(keep);
}
