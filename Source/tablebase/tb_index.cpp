/*
 * Turns the squares of a position into its index within a tablebase subtable. tb_init_index_tables
 * must run first, as both the sizes and the indexes read its tables. tb_setup_subtable checks a
 * subtable's piece order and works out a factor for each group of men. For a probe,
 * tb_begin_lookup settles colours and pawn file, the caller picks the subtable, and
 * tb_lookup_index fills in the remaining squares and calls tb_encode. UINT64_MAX means that the
 * position has no index.
 */
#include "tablebase/tbcore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/bitboard.h"

namespace {

constexpr uint64_t MAX_SUBTABLE_SIZE = 1ULL << 40;
// Sum of the four cases in tb_encode: 6*63*62 + 4*28*62 + 4*7*28 + 4*7*6 = 31332.
constexpr int LEAD_111_PLACEMENTS = 31332;
constexpr int LEAD_KK_PLACEMENTS = 462;

bool tables_built;
uint64_t binomial[65][TB_MAX_MEN + 1];  // [n][k] = C(n, k)
uint64_t pawn_index[TB_MAX_MEN][24];    // [other leading pawns][flap]
uint64_t pawn_factor[TB_MAX_MEN][4];    // [other leading pawns][file]
int16_t kk_index[10][64];               // [triangle number of the first king][second king]
uint8_t flap[64], ptwist[64], triangle[64], lower[64];

// The squares of the triangle numbers 0-9: b1 c1 d1 c2 d2 d3 off the diagonal, a1 b2 c3 d4 on it.
constexpr int quadrant_order[10] = {1, 2, 3, 10, 11, 19, 0, 9, 18, 27};

int file_of(int sq) { return sq & 7; }
int rank_of(int sq) { return sq >> 3; }
bool off_diagonal(int sq) { return file_of(sq) != rank_of(sq); }
bool above_diagonal(int sq) { return rank_of(sq) > file_of(sq); }
int transpose(int sq) { return ((sq >> 3) | (sq << 3)) & 63; }
int fold_file(int file) { return file < 4 ? file : 7 - file; }

void build_square_tables()
{
    for (int sq = 0; sq < 64; sq++) {
        int f = file_of(sq), r = rank_of(sq);
        // Numbers the leading pawn's square by folded file, then rank: a2 and h2 give 0, a7 gives
        // 5, b2 gives 6.
        flap[sq] = (r == 0 || r == 7) ? 0 : uint8_t(6 * fold_file(f) + r - 1);
        int twist_group = 3 - fold_file(f);  // 0 for d/e ... 3 for a/h
        // Runs against flap, from a2 = 47 down to e7 = 0. It also counts the squares left for
        // other pawns once the leading one stands here: for a3 it is 45, as a2, h2 and a3 itself
        // are out.
        ptwist[sq] = (r == 0 || r == 7) ? 0 : uint8_t(12 * twist_group + 2 * (6 - r) + (f < 4 ? 1 : 0));
    }
    // Triangle numbers of the a1-d4 quadrant on or below the diagonal, mirrored to the rest.
    for (int i = 0; i < 10; i++) {
        int sq = quadrant_order[i];
        for (int image : {sq, transpose(sq)})
            for (int flip : {0, 7, 56, 63})
                triangle[image ^ flip] = uint8_t(i);
    }
    int n = 0;
    // Numbers the 28 squares below the diagonal from b1 = 0 to h7 = 27; the others keep 0 and must
    // not be looked up.
    for (int sq = 0; sq < 64; sq++)
        lower[sq] = (rank_of(sq) < file_of(sq)) ? uint8_t(n++) : 0;
}

void build_pawn_tables()
{
    for (int t = 0; t < TB_MAX_MEN; t++)
        for (int file = 0; file < 4; file++) {
            uint64_t s = 0;
            for (int j = 0; j < 6; j++) {
                pawn_index[t][6 * file + j] = s;
                int sq = (j + 1) * 8 + file;  // the square whose flap is 6 * file + j
                // Adds the ways to place the t other pawns, so the next square's run starts where
                // this one ends. With t = 1 on file a the runs are 47, 45, 43, 41, 39 and 37 long,
                // 252 in all.
                s += t == 0 ? 1 : binomial[ptwist[sq]][t];
            }
            pawn_factor[t][file] = s;
        }
}

// Two kings, the first on a triangle square, the second not next to it. Numbered in three
// runs: first king off the diagonal; on it with the second below it; both on it. The
// second king goes by increasing square.
void build_kk_index()
{
    for (auto& row : kk_index)
        for (int16_t& v : row)
            v = -1;
    int16_t n = 0;
    for (int pass = 0; pass < 3; pass++)
        for (int i = 0; i < 10; i++) {
            int k1 = quadrant_order[i];
            // The first pass takes only kings off the diagonal, the other two only kings on it.
            if ((pass == 0) != off_diagonal(k1))
                continue;
            for (int k2 = 0; k2 < 64; k2++) {
                bool near = std::abs(file_of(k1) - file_of(k2)) <= 1 && std::abs(rank_of(k1) - rank_of(k2)) <= 1;
                bool allowed = pass == 0 || (pass == 1 ? rank_of(k2) < file_of(k2) : !off_diagonal(k2));
                if (allowed && !near)
                    kk_index[i][k2] = n++;
            }
        }
}

}  // namespace

void tb_init_index_tables()
{
    if (tables_built)
        return;
    // Pascal's triangle, with C(n, k) = 0 for k > n; the index sums rely on that zero for men on
    // the lowest squares.
    for (int n = 0; n <= 64; n++)
        for (int k = 0; k <= TB_MAX_MEN; k++)
            binomial[n][k] = k == 0 ? 1 : n == 0 ? 0 : binomial[n - 1][k - 1] + binomial[n - 1][k];
    // The pawn tables read both binomial and ptwist, so they are built after them.
    build_square_tables();
    build_pawn_tables();
    build_kk_index();
    tables_built = true;
}

bool tb_setup_subtable(const TbTable* table, TbSubtable* sub, int order, int order2, int file)
{
    int n = table->men;
    if (n > TB_MAX_MEN)
        return false;
    uint8_t seen[16] = {};
    for (int i = 0; i < n; i++) {
        int code = sub->pieces[i];
        bool run_start = i == 0 || code != sub->pieces[i - 1];
        if (run_start && seen[code])
            return false;  // like men must stand together
        seen[code]++;
    }
    // The men listed in the subtable must match the table's material, or lookups would ask for men
    // the position does not have.
    for (int code = 0; code < 16; code++)
        if (seen[code] != table->counts[code])
            return false;
    int lead;
    // tb_encode takes the leading pawns from the front and the other side's pawns right behind
    // them, so the piece list must have that order.
    if (table->has_pawns) {
        lead = table->pawns[0];
        for (int i = 0; i < n; i++)
            if (i < lead + table->pawns[1] && sub->pieces[i] != (i < lead ? table->lead_pawn : table->lead_pawn ^ 8))
                return false;
    } else {
        lead = table->kk_encoding ? 2 : 3;
        for (int i = 0; i < lead; i++)
            if (table->counts[sub->pieces[i]] != 1 || (table->kk_encoding && (sub->pieces[i] & 7) != 6))
                return false;
    }
    memset(sub->groups, 0, sizeof sub->groups);
    memset(sub->factor, 0, sizeof sub->factor);
    sub->groups[0] = uint8_t(lead);
    // A group's length is stored at the index of its first man. With the order K k R R and two
    // leading men, groups[0] = 2, groups[2] = 2 and slots = 2.
    int i = lead, slots = 1;
    bool second_pawns = table->has_pawns && table->pawns[1];
    if (second_pawns) {
        sub->groups[i] = table->pawns[1];
        i += table->pawns[1];
        slots++;
    }
    int first_other = i;
    for (; i < n; i += sub->groups[i], slots++) {
        int j = i;
        while (j < n && sub->pieces[j] == sub->pieces[i])
            j++;
        sub->groups[i] = uint8_t(j - i);
    }
    if (order >= slots || (second_pawns && (order2 >= slots || order2 == order)))
        return false;
    if (!second_pawns)
        order2 = -1;
    uint64_t lead_placements = table->has_pawns    ? pawn_factor[lead - 1][file]
                               : table->kk_encoding ? LEAD_KK_PLACEMENTS
                                                    : LEAD_111_PLACEMENTS;
    uint64_t f = 1;
    int free_squares = 64 - first_other;
    i = first_other;
    // Each factor is the product of the sizes handled before it, like the place values of a
    // number; order and order2 say when the two special groups take their turn. For K k R R with
    // order 0, factor[0] = 1, factor[2] = 462 and the size is 462 * C(62, 2) = 873642.
    for (int k = 0; k < slots; k++) {
        if (k == order) {
            sub->factor[0] = f;
            f *= lead_placements;
        } else if (k == order2) {
            sub->factor[lead] = f;
            f *= binomial[48 - lead][table->pawns[1]];
        } else {
            sub->factor[i] = f;
            f *= binomial[free_squares][sub->groups[i]];
            free_squares -= sub->groups[i];
            i += sub->groups[i];
        }
        if (f > MAX_SUBTABLE_SIZE)
            return false;
    }
    sub->size = f;
    return true;
}

void tb_begin_lookup(const TbTable* table, const TbPosition* pos, uint64_t key, TbLookup* l)
{
    // The table knows the material with one fixed colouring. flip swaps the colour of a piece
    // code, mirror turns the board top to bottom, and half is the side to move as the table sees
    // it. With equal material, Black to move is recast as White to move.
    if (table->symmetric) {
        l->flip = pos->turn ? 0 : 8;
        l->mirror = pos->turn ? 0 : 56;
        l->half = 0;
    } else if (key != table->key) {
        l->flip = 8;
        l->mirror = 56;
        l->half = pos->turn ? 1 : 0;
    } else {
        l->flip = 0;
        l->mirror = 0;
        l->half = pos->turn ? 0 : 1;
    }
    l->filled = 0;
    l->file = 0;
    if (!table->has_pawns)
        return;
    // The leading pawns are collected ahead of the other men because their file decides which
    // subtable applies, and only the subtable gives the order of the rest.
    for (uint64_t b = tb_piece_bitboard(pos, table->lead_pawn ^ l->flip); b && l->filled < table->pawns[0];)
        l->squares[l->filled++] = uint8_t(pop_lsb(&b) ^ l->mirror);
    if (l->filled == table->pawns[0])
        l->file = tb_pawn_file(table, l->squares);
}

uint64_t tb_lookup_index(const TbTable* table, const TbSubtable* sub, const TbPosition* pos, TbLookup* l)
{
    // Pawns on the first or last rank have no index.
    if (pos->pawns & 0xFF000000000000FFULL)
        return UINT64_MAX;
    // Continues behind any pawns already collected. Like men stand together in the piece order, so
    // taking all of one kind leaves filled at the start of the next.
    while (l->filled < table->men) {
        uint64_t b = tb_piece_bitboard(pos, sub->pieces[l->filled] ^ l->flip);
        if (!b)
            return UINT64_MAX;
        while (b && l->filled < table->men)
            l->squares[l->filled++] = uint8_t(pop_lsb(&b) ^ l->mirror);
    }
    uint64_t index = tb_encode(table, sub, l->squares);
    return index < sub->size ? index : UINT64_MAX;
}

int tb_pawn_file(const TbTable* table, uint8_t* squares)
{
    // Brings the pawn with the lowest flap to the front. tb_encode counts the other pawns from
    // that one, so it relies on this swap.
    for (int i = 1; i < table->pawns[0]; i++)
        if (flap[squares[0]] > flap[squares[i]])
            std::swap(squares[0], squares[i]);
    return fold_file(file_of(squares[0]));
}

uint64_t tb_encode(const TbTable* table, const TbSubtable* sub, uint8_t* sq)
{
    int n = table->men;
    uint64_t idx;
    int i;
    if (!table->has_pawns) {
        // Moves the first man into the a1-d4 quadrant, applying the same reflection to every man:
        // e8 (60) becomes d8 (59), then d1 (3).
        if (sq[0] & 0x04)
            for (int k = 0; k < n; k++)
                sq[k] ^= 0x07;
        if (sq[0] & 0x20)
            for (int k = 0; k < n; k++)
                sq[k] ^= 0x38;
        int lead = table->kk_encoding ? 2 : 3;
        // The first leading man off the diagonal decides whether the board is transposed; men on
        // it are unchanged by that and cannot decide.
        for (i = 0; i < lead; i++)
            if (off_diagonal(sq[i]))
                break;
        if (i < lead && above_diagonal(sq[i]))
            for (int k = 0; k < n; k++)
                sq[k] = uint8_t(transpose(sq[k]));
        if (table->kk_encoding) {
            int v = kk_index[triangle[sq[0]]][sq[1]];
            if (v < 0)
                return UINT64_MAX;
            idx = uint64_t(v);
        } else {
            int s0 = sq[0], s1 = sq[1], s2 = sq[2];
            // Squares held by earlier men are skipped, leaving 63 choices for the second man and
            // 62 for the third: with b1, a1, c1 the terms are 0, 0 - 0 and 2 - 2, so the index is
            // 0.
            int i1 = s1 > s0, i2 = (s2 > s0) + (s2 > s1);
            if (off_diagonal(s0))
                idx = triangle[s0] * 63 * 62 + (s1 - i1) * 62 + (s2 - i2);
            else if (off_diagonal(s1))
                idx = 6 * 63 * 62 + file_of(s0) * 28 * 62 + lower[s1] * 62 + (s2 - i2);
            else if (off_diagonal(s2))
                idx = 6 * 63 * 62 + 4 * 28 * 62 + file_of(s0) * 7 * 28 + (file_of(s1) - i1) * 28 + lower[s2];
            else
                idx = 6 * 63 * 62 + 4 * 28 * 62 + 4 * 7 * 28 + file_of(s0) * 7 * 6 + (file_of(s1) - i1) * 6 +
                      (file_of(s2) - i2);
        }
        idx *= sub->factor[0];
        i = lead;
    } else {
        // This must come before the sort, because ptwist tells a file from its mirror image.
        if (sq[0] & 0x04)
            for (int k = 0; k < n; k++)
                sq[k] ^= 0x07;
        int lead = table->pawns[0];
        std::sort(sq + 1, sq + lead, [](uint8_t a, uint8_t b) { return ptwist[a] > ptwist[b]; });
        int t = lead - 1;
        idx = pawn_index[t][flap[sq[0]]];
        // With the pawns in falling ptwist order, each set of squares gets one number of its own:
        // two others with ptwist 10 and 4 add C(10, 2) + C(4, 1) = 49.
        for (int j = 1; j <= t; j++)
            idx += binomial[ptwist[sq[j]]][t - j + 1];
        idx *= sub->factor[0];
        i = lead;
        if (table->pawns[1]) {
            int end = lead + table->pawns[1];
            std::sort(sq + i, sq + end);
            uint64_t s = 0;
            for (int m = i; m < end; m++) {
                int below = 0;
                for (int k = 0; k < lead; k++)
                    below += sq[m] > sq[k];
                // Leaves out the first rank and the leading pawns, giving 0 to 47 - lead. With one
                // leading pawn on a2 (8), a pawn on b2 (9) becomes 9 - 1 - 8 = 0.
                int reduced = sq[m] - below - 8;
                if (reduced < 0)
                    return UINT64_MAX;
                s += binomial[reduced][m - i + 1];
            }
            idx += s * sub->factor[i];
            i = end;
        }
    }
    for (; i < n; i += sub->groups[i]) {
        int end = i + sub->groups[i];
        std::sort(sq + i, sq + end);
        uint64_t s = 0;
        for (int m = i; m < end; m++) {
            // Only men of earlier groups are subtracted. Like men are told apart by their sorted
            // order instead: reduced squares 3 and 7 give C(3, 1) + C(7, 2) = 24, whichever was
            // read first.
            int below = 0;
            for (int k = 0; k < i; k++)
                below += sq[m] > sq[k];
            s += binomial[sq[m] - below][m - i + 1];
        }
        idx += s * sub->factor[i];
    }
    return idx;
}
