/*
 * Generates pseudo-legal moves for the tablebase prober, plays them on a copied position, and
 * judges check, legality and mate. The generators append to a list supplied by the caller and
 * return its new end, so calls can be chained. They do not ask whether the mover's king is left
 * attacked: tb_make_move builds the next position and returns tb_is_legal on it, so a generated
 * move counts only when that result is true. Castling is not generated.
 */
#include "tablebase/tb_position.h"

#include <initializer_list>

#include "board/bitboard.h"

namespace {

// Both end ranks share one mask because a pawn can never move back onto its own first rank, so the
// test needs no colour.
constexpr uint64_t LAST_RANKS = 0xFF000000000000FFULL;

uint64_t us_of(const TbPosition* pos) { return pos->turn ? pos->white : pos->black; }
uint64_t them_of(const TbPosition* pos) { return pos->turn ? pos->black : pos->white; }

TbMove* add_targets(TbMove* list, int from, uint64_t targets)
{
    while (targets)
        *list++ = tb_make_tb_move(from, pop_lsb(&targets));
    return list;
}

// A pawn move onto the first or last rank is four moves: queen, knight, rook, bishop.
TbMove* add_pawn_move(TbMove* list, int from, int to)
{
    if ((1ULL << to) & LAST_RANKS) {
        *list++ = tb_make_tb_move(from, to, TB_PROMO_QUEEN);
        *list++ = tb_make_tb_move(from, to, TB_PROMO_KNIGHT);
        *list++ = tb_make_tb_move(from, to, TB_PROMO_ROOK);
        *list++ = tb_make_tb_move(from, to, TB_PROMO_BISHOP);
    } else
        *list++ = tb_make_tb_move(from, to);
    return list;
}

// King, then queens, rooks, bishops and knights, each onto the target mask.
TbMove* gen_piece_moves(const TbPosition* pos, TbMove* list, uint64_t mask)
{
    uint64_t us = us_of(pos);
    uint64_t occupied = pos->white | pos->black;
    // The guard keeps lsb_index from being asked for a bit of an empty set.
    if (pos->kings & us) {
        int k = lsb_index(pos->kings & us);
        list = add_targets(list, k, king_attacks[k] & mask);
    }
    for (uint64_t b = pos->queens & us; b;) {
        int sq = pop_lsb(&b);
        // A queen attacks what a rook and a bishop on her square would attack together. The mask
        // then drops own men, or keeps only enemy men when captures are wanted.
        list = add_targets(list, sq, (rook_attacks(sq, occupied) | bishop_attacks(sq, occupied)) & mask);
    }
    for (uint64_t b = pos->rooks & us; b;) {
        int sq = pop_lsb(&b);
        list = add_targets(list, sq, rook_attacks(sq, occupied) & mask);
    }
    for (uint64_t b = pos->bishops & us; b;) {
        int sq = pop_lsb(&b);
        list = add_targets(list, sq, bishop_attacks(sq, occupied) & mask);
    }
    for (uint64_t b = pos->knights & us; b;) {
        int sq = pop_lsb(&b);
        list = add_targets(list, sq, knight_attacks[sq] & mask);
    }
    return list;
}

// Places each kind of attacker on sq and looks for a real one at the other end, which works
// because these attacks are symmetric. Queens take part in both slider tests. white_attacks names
// the attacking side, whatever pos->turn says.
bool attacked_by(const TbPosition* pos, int sq, int white_attacks)
{
    uint64_t them = white_attacks ? pos->white : pos->black;
    uint64_t occupied = pos->white | pos->black;
    if (king_attacks[sq] & pos->kings & them)
        return true;
    if (rook_attacks(sq, occupied) & (pos->rooks | pos->queens) & them)
        return true;
    if (bishop_attacks(sq, occupied) & (pos->bishops | pos->queens) & them)
        return true;
    if (knight_attacks[sq] & pos->knights & them)
        return true;
    // a pawn of the attacker's colour attacks sq from the squares a pawn of the other colour on sq attacks
    return pawn_attacks[white_attacks ? 1 : 0][sq] & pos->pawns & them;
}

}  // namespace

TbMove* tb_gen_moves(const TbPosition* pos, TbMove* list)
{
    uint64_t us = us_of(pos), them = them_of(pos);
    uint64_t occupied = pos->white | pos->black;
    list = gen_piece_moves(pos, list, ~us);
    // pawn_attacks is indexed 0 for White and 1 for Black, the reverse of pos->turn.
    int colour = pos->turn ? 0 : 1;
    int forward = pos->turn ? 8 : -8;
    uint64_t start_rank = pos->turn ? 0xFF00ULL : 0xFF000000000000ULL;
    for (uint64_t b = pos->pawns & us; b;) {
        int sq = pop_lsb(&b);
        uint64_t attacks = pawn_attacks[colour][sq];
        // Zero can stand for no en passant because a1 is never such a target. The target square is
        // empty, so attacks & them does not list the same capture again.
        if (pos->ep && (attacks & (1ULL << pos->ep)))
            *list++ = tb_make_tb_move(sq, pos->ep);
        uint64_t targets = attacks & them;
        int ahead = sq + forward;
        if (ahead >= 0 && ahead < 64 && !(occupied & (1ULL << ahead))) {
            targets |= 1ULL << ahead;
            int ahead2 = ahead + forward;
            // The double push is tried only after the single push was found free, so a man
            // directly ahead blocks both. The start-rank test comes before the shift and keeps
            // ahead2 on the board: a white pawn on 12 gets 20 and 28.
            if (((1ULL << sq) & start_rank) && !(occupied & (1ULL << ahead2)))
                targets |= 1ULL << ahead2;
        }
        while (targets)
            list = add_pawn_move(list, sq, pop_lsb(&targets));
    }
    return list;
}

TbMove* tb_gen_ep_captures(const TbPosition* pos, TbMove* list)
{
    if (!pos->ep)
        return list;
    int colour = pos->turn ? 0 : 1;
    for (uint64_t b = pos->pawns & us_of(pos); b;) {
        int sq = pop_lsb(&b);
        if (pawn_attacks[colour][sq] & (1ULL << pos->ep))
            *list++ = tb_make_tb_move(sq, pos->ep);
    }
    return list;
}

// Pieces go only to enemy-held squares, while pawns also get promotions by a plain push, since
// those change the material too. En-passant captures are listed as well, and tb_probe_wdl_captures
// skips them.
TbMove* tb_gen_captures(const TbPosition* pos, TbMove* list)
{
    uint64_t us = us_of(pos), them = them_of(pos);
    uint64_t occupied = pos->white | pos->black;
    list = gen_piece_moves(pos, list, them);
    int colour = pos->turn ? 0 : 1;
    int forward = pos->turn ? 8 : -8;
    uint64_t seventh = pos->turn ? 0xFF000000000000ULL : 0xFF00ULL;
    for (uint64_t b = pos->pawns & us; b;) {
        int sq = pop_lsb(&b);
        uint64_t attacks = pawn_attacks[colour][sq];
        if (pos->ep && (attacks & (1ULL << pos->ep)))
            *list++ = tb_make_tb_move(sq, pos->ep);
        for (uint64_t targets = attacks & them; targets;)
            list = add_pawn_move(list, sq, pop_lsb(&targets));
        // A pawn on this rank has exactly one square left ahead, so sq + forward needs no range
        // test.
        if (((1ULL << sq) & seventh) && !(occupied & (1ULL << (sq + forward))))
            list = add_pawn_move(list, sq, sq + forward);
    }
    return list;
}

// The move is taken as pseudo-legal without a check. next must be a different object from pos,
// because the old turn, ep and pawns are still read after next has changed. next is filled in even
// when the result is false.
bool tb_make_move(TbPosition* next, const TbPosition* pos, TbMove move)
{
    int from = tb_move_from(move), to = tb_move_to(move), promotion = tb_move_promotion(move);
    uint64_t from_bit = 1ULL << from, to_bit = 1ULL << to;
    bool capture = (pos->white | pos->black) & to_bit;
    bool pawn_move = pos->pawns & from_bit;
    *next = *pos;
    next->turn = !pos->turn;
    next->ep = 0;
    for (uint64_t* set : {&next->white, &next->black, &next->kings, &next->queens, &next->rooks, &next->bishops,
                          &next->knights, &next->pawns}) {
        // Membership is read before both squares are cleared. Clearing the target in all eight
        // sets removes a captured man whatever its kind and colour, and only the sets that held
        // the mover get the target bit.
        bool held = *set & from_bit;
        *set &= ~(from_bit | to_bit);
        if (held)
            *set |= to_bit;
    }
    // The loop has already carried the pawn to its target, so only the kind changes here; the
    // colour set is already right.
    if (promotion) {
        next->pawns &= ~to_bit;
        uint64_t* dest = promotion == TB_PROMO_QUEEN    ? &next->queens
                         : promotion == TB_PROMO_ROOK   ? &next->rooks
                         : promotion == TB_PROMO_BISHOP ? &next->bishops
                                                        : &next->knights;
        *dest |= to_bit;
        next->rule50 = 0;
    } else if (pawn_move) {
        next->rule50 = 0;
        // The en-passant square is recorded only when an enemy pawn can reach it. After 12 to 28,
        // next->ep becomes 20 only if a black pawn stands on 27 or 29, the squares a white pawn on
        // 20 would attack.
        if (pos->turn && to == from + 16) {
            if (pawn_attacks[0][from + 8] & pos->pawns & pos->black)
                next->ep = uint8_t(from + 8);
        } else if (!pos->turn && to == from - 16) {
            if (pawn_attacks[1][from - 8] & pos->pawns & pos->white)
                next->ep = uint8_t(from - 8);
        } else if (pos->ep && to == pos->ep) {
            // The captured pawn is not on the target square but one rank behind it: White
            // capturing onto 44 removes the pawn on 36.
            uint64_t victim = 1ULL << (pos->turn ? to - 8 : to + 8);
            next->pawns &= ~victim;
            if (pos->turn)
                next->black &= ~victim;
            else
                next->white &= ~victim;
        }
    } else
        next->rule50 = capture ? 0 : uint8_t(pos->rule50 + 1);
    return tb_is_legal(next);
}

bool tb_is_legal(const TbPosition* pos)
{
    // The turn has already passed on, so the king to test belongs to the side not to move, and the
    // side to move is the attacker.
    uint64_t mover = pos->turn ? pos->black : pos->white;
    uint64_t king = pos->kings & mover;
    return king && !attacked_by(pos, lsb_index(king), pos->turn);
}

bool tb_in_check(const TbPosition* pos)
{
    uint64_t king = pos->kings & (pos->turn ? pos->white : pos->black);
    return king && attacked_by(pos, lsb_index(king), !pos->turn);
}

bool tb_is_mate(const TbPosition* pos)
{
    // Leaving here when there is no check keeps stalemate from counting as mate.
    if (!tb_in_check(pos))
        return false;
    TbMove moves[TB_MAX_MOVES];
    TbMove* end = tb_gen_moves(pos, moves);
    for (TbMove* m = moves; m < end; m++) {
        TbPosition next;
        if (tb_make_move(&next, pos, *m))
            return false;
    }
    return true;
}

uint64_t tb_piece_bitboard(const TbPosition* pos, int code)
{
    // Bit 3 gives the colour and the low three bits the kind: 12 is 8 + 4, Black's rooks. Codes 0,
    // 7, 8 and 15 give an empty set.
    uint64_t colour = code & 8 ? pos->black : pos->white;
    switch (code & 7) {
    case 1: return pos->pawns & colour;
    case 2: return pos->knights & colour;
    case 3: return pos->bishops & colour;
    case 4: return pos->rooks & colour;
    case 5: return pos->queens & colour;
    case 6: return pos->kings & colour;
    default: return 0;
    }
}
