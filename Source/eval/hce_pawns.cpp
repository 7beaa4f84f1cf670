// Pawn structure, cached per thread in the pawn hash, and blocked pawns.
#include "eval/hce_stages.h"
#include "search/thread_data.h"

// The pawn tables depend on the kings' wings, so the key carries them.
constexpr uint64_t WHITE_QUEEN_WING_SALT = 0x6C43EB52AULL;
constexpr uint64_t BLACK_QUEEN_WING_SALT = 0x3E2571CB4ULL;

// Depends only on the pawns and the kings' wings, which is what allows the result to be cached
// under the salted key. Anything that reads other pieces must stay outside.
static PackedScore pawn_structure_of(const EvalWork* ew, int c)
{
    const Position* pos = ew->pos;
    uint64_t own = pos->pieces[piece_code(c, PAWN)];
    EvalParam* const* table = ew->same_wing ? PST_P1 : PST_P2;
    uint32_t s = 0;
    for (uint64_t b = own; b;) {
        int sq = pop_lsb(&b);
        int m = sq ^ ew->pst_mirror[c];
        s += uint32_t(mtl_pawn->packed) + uint32_t(table[m]->packed);
        if (ew->pawn_control[c] & square_bit(sq))
            s += uint32_t(PST_DP[m]->packed);
        // An own pawn controlling the square ahead means the pawn can advance with support.
        uint64_t stop = c == WHITE ? square_bit(sq) << 8 : square_bit(sq) >> 8;
        if (ew->pawn_control[c] & stop)
            s += uint32_t(PST_CP[m]->packed);
    }
    // Adjacent-file pawns anywhere, and those level with or behind the pawn.
    uint64_t front = c == WHITE ? north_fill_ahead(own) : south_fill_ahead(own);
    uint64_t span = beside_files(front);
    // Filling the span backwards completes the neighbouring files, so a pawn outside the result
    // has no own pawn beside it on any rank.
    uint64_t neighbours = span | (c == WHITE ? south_fill_ahead(span) : north_fill_ahead(span));
    uint64_t isolated = own & ~neighbours;
    // Shifting the span back one rank includes level neighbours. With white pawns on d4 and e3, d4
    // has support from e3, while e3 has none level or behind and counts as weak.
    uint64_t weak = own & ~isolated & ~(c == WHITE ? span >> 8 : span << 8);
    // The front pawn of a pair is the one counted, so three on a file count twice.
    uint64_t doubled = own & front;
    s += uint32_t(popcount64(isolated)) * uint32_t(pawn_isolated->packed);
    s += uint32_t(popcount64(weak)) * uint32_t(pawn_weak->packed);
    s += uint32_t(popcount64(doubled)) * uint32_t(pawn_doubled->packed);
    return PackedScore(s);
}

void hce_pawn_structure(EvalWork* ew)
{
    const Position* pos = ew->pos;
    ThreadData* td = ew->td;
    uint64_t key = pos->pawn_key;
    if (square_file(pos->king_square[WHITE]) < 4)
        key ^= WHITE_QUEEN_WING_SALT;
    if (square_file(pos->king_square[BLACK]) < 4)
        key ^= BLACK_QUEEN_WING_SALT;
    PawnHashEntry* slot = &td->pawn_hash[key & (PAWN_HASH_SIZE - 1)];
    // At the root the entry is rebuilt even on a match.
    if (slot->key == key && ew->ply >= 2) {
        td->pawn_hits++;
    } else {
        slot->key = key;
        slot->white = pawn_structure_of(ew, WHITE);
        slot->black = pawn_structure_of(ew, BLACK);
    }
    // The scores are assigned, not added to, so this stage must come first.
    ew->score[WHITE] = slot->white;
    ew->score[BLACK] = slot->black;

    uint64_t wp = pos->pieces[W_PAWN], bp = pos->pieces[B_PAWN];
    // A man of either colour directly ahead blocks the pawn. This depends on all pieces, so it is
    // computed outside the cached part.
    plain_add_n(ew, WHITE, popcount64(wp & (ew->occupied >> 8)), pawn_blocked);
    plain_add_n(ew, BLACK, popcount64(bp & (ew->occupied << 8)), pawn_blocked);
}
