// King and pawn against king, solved once by retrograde analysis.
#include <initializer_list>

#include "eval/hce.h"
#include "eval/hce_stages.h"

// The first index is 0 with the pawn's side to move and 1 with the defender to move. Only pawn
// files 0 to 3 are ever filled.
uint8_t kpk_bitbase[2][KPK_SIZE];

// Working values; 2 and 1 are also the final ones.
enum : uint8_t { KPK_IMPOSSIBLE = 0, KPK_DRAW = 1, KPK_WIN = 2, KPK_UNKNOWN = 4 };

static void mark_initial(uint8_t* strong_to_move, uint8_t* weak_to_move)
{
    for (int p = 0; p < 64; p++) {
        if (square_file(p) > 3)
            continue;
        for (int k = 0; k < 64; k++)
            for (int w = 0; w < 64; w++) {
                int i = kpk_index(p, k, w);
                strong_to_move[i] = weak_to_move[i] = KPK_UNKNOWN;
                // KPK_IMPOSSIBLE has no bits set, so the sweeps can OR in illegal king steps and
                // blocked pushes without testing them; they simply add nothing.
                if (p == k || p == w || k == w || square_distance(k, w) <= 1) {
                    strong_to_move[i] = weak_to_move[i] = KPK_IMPOSSIBLE;
                } else if (w == p + 9 || (w == p + 7 && square_file(p) != 0)) {
                    // With the defender to move the same placement is a check and stays open. The
                    // file test on p + 7 stops a wrap round the board edge, such as from 8 to 15.
                    strong_to_move[i] = KPK_IMPOSSIBLE; // the pawn would take the king
                } else if (square_rank(p) == 7) {
                    // Promoted: won unless the defender can take the new queen.
                    strong_to_move[i] = KPK_WIN;
                    // Otherwise the defender takes the queen. That entry stays KPK_UNKNOWN, so
                    // sweep_strong never sees this promotion as a win.
                    if (square_distance(w, p) > 1 || square_distance(k, p) == 1)
                        weak_to_move[i] = KPK_WIN;
                }
            }
    }
}

// One sweep over the strong side's moves; returns the entries it settled.
static int sweep_strong(uint8_t* strong_to_move, const uint8_t* weak_to_move)
{
    int resolved = 0;
    for (int p = 8; p < 56; p++) {
        if (square_file(p) > 3)
            continue;
        for (int k = 0; k < 64; k++)
            for (int w = 0; w < 64; w++) {
                uint8_t* entry = &strong_to_move[kpk_index(p, k, w)];
                if (*entry != KPK_UNKNOWN)
                    continue;
                int r = weak_to_move[kpk_index(p + 8, k, w)];
                // The entry for p + 8 is impossible here just when a king stands on that square,
                // so this also keeps the double step from jumping over one.
                if (square_rank(p) == 1 && r != KPK_IMPOSSIBLE)
                    r |= weak_to_move[kpk_index(p + 16, k, w)];
                for (uint64_t b = king_attacks[k]; b;)
                    r |= weak_to_move[kpk_index(p, pop_lsb(&b), w)];
                // One winning move settles the entry at once, but a draw needs every move to be
                // resolved. No legal move leaves r at 0, also a draw.
                if (r & KPK_WIN)
                    *entry = KPK_WIN;
                else if (!(r & KPK_UNKNOWN))
                    *entry = KPK_DRAW;
                else
                    continue;
                resolved++;
            }
    }
    return resolved;
}

// One sweep over the defender's moves, taking an unprotected pawn included.
static int sweep_weak(const uint8_t* strong_to_move, uint8_t* weak_to_move)
{
    int resolved = 0;
    for (int p = 8; p < 56; p++) {
        if (square_file(p) > 3)
            continue;
        for (int k = 0; k < 64; k++)
            for (int w = 0; w < 64; w++) {
                uint8_t* entry = &weak_to_move[kpk_index(p, k, w)];
                if (*entry != KPK_UNKNOWN)
                    continue;
                int r = 0;
                for (uint64_t b = king_attacks[w]; b;) {
                    int t = pop_lsb(&b);
                    r |= strong_to_move[kpk_index(p, k, t)];
                    // The table holds KPK_IMPOSSIBLE when the defender stands on the pawn's
                    // square, so the capture has to add its draw bit here.
                    if (t == p && square_distance(k, p) > 1)
                        r |= KPK_DRAW;
                }
                // The mirror of sweep_strong: one drawing move is enough, while a loss needs all
                // legal moves resolved as wins. With no legal move r is 0 and the entry becomes a
                // draw.
                if (r & KPK_DRAW)
                    *entry = KPK_DRAW;
                else if (!(r & KPK_UNKNOWN))
                    *entry = (r & KPK_WIN) ? KPK_WIN : KPK_DRAW;
                else
                    continue;
                resolved++;
            }
    }
    return resolved;
}

void kpk_bitbase_init()
{
    uint8_t* strong_to_move = kpk_bitbase[0];
    uint8_t* weak_to_move = kpk_bitbase[1];
    mark_initial(strong_to_move, weak_to_move);
    int resolved;
    // A settled entry is never reopened, so the loop ends once a full round settles nothing.
    do {
        resolved = sweep_strong(strong_to_move, weak_to_move);
        resolved += sweep_weak(strong_to_move, weak_to_move);
    } while (resolved);
    // What is not proven won is not won.
    for (int p = 8; p < 56; p++) {
        if (square_file(p) > 3)
            continue;
        // The 64 * 64 king placements of one pawn square are contiguous. Impossible entries become
        // draws too, so this must wait until the sweeps no longer need their zero.
        for (int i = kpk_index(p, 0, 0); i < kpk_index(p, 0, 0) + 4096; i++)
            for (uint8_t* table : {strong_to_move, weak_to_move})
                if (table[i] != KPK_WIN)
                    table[i] = KPK_DRAW;
    }
}
