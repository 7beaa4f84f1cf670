/*
 * Finds the signed distance in plies to the next zeroing move, positive for a win and beyond 100
 * either way when the fifty-move rule turns the result into a draw. tb_probe_dtz_ep takes the
 * value without en passant from dtz_without_ep, then weighs the en-passant captures.
 * dtz_without_ep tries captures, winning pawn pushes, the table, and last a one-ply search that
 * calls tb_probe_dtz_ep for the children. Success 0 means failure, and the value then has no
 * meaning. Loaded tables stay in one global cache, the latest used in front.
 */
#include "tablebase/tb_probe.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/bitboard.h"
#include "tablebase/tbcore.h"

TbDtzCacheEntry tb_dtz_cache[TB_DTZ_CACHE_SIZE];

namespace {

// Value-map section and plies flag by WDL value -2..2.
constexpr int MAP_SECTION[5] = {1, 3, 0, 2, 0};
constexpr int PLIES_FLAG[5] = {TB_DTZ_LOSS_PLIES, 0, 0, 0, TB_DTZ_WIN_PLIES};
// DTZ of a zeroing move by the WDL value it reaches.
constexpr int ZEROING_DTZ[5] = {-1, -101, 0, 101, 1};

void free_entry(TbDtzCacheEntry* entry)
{
    if (entry->table) {
        tb_free_table(entry->table);
        delete entry->table;
    }
    *entry = {};
}

TbTable* load_dtz(const TbTable* wdl, const char* name)
{
    TbTable* table = tb_new_dtz_table(wdl);
    TbMapResult mapped = tb_map_file(name, ".rtbz", &table->file);
    if (mapped == TB_MAP_OK && tb_init_dtz(table))
        return table;
    if (mapped != TB_MAP_MISSING)
        fprintf(stderr, "Corrupted table.\n");
    tb_free_table(table);
    delete table;
    return nullptr;
}

// Brings the material's entry to the front of the cache, loading its file when new.
TbTable* cached_dtz_table(const TbPosition* pos, uint64_t key)
{
    if (tb_dtz_cache[0].key1 == key || tb_dtz_cache[0].key2 == key)
        return tb_dtz_cache[0].table;
    for (int i = 1; i < TB_DTZ_CACHE_SIZE; i++)
        if (tb_dtz_cache[i].key1 == key) {
            TbDtzCacheEntry entry = tb_dtz_cache[i];
            // Shifts entries 0 to i - 1 up by one over slot i, which was copied out first.
            // Ownership of the tables only moves, so nothing is freed here.
            memmove(&tb_dtz_cache[1], &tb_dtz_cache[0], i * sizeof(TbDtzCacheEntry));
            tb_dtz_cache[0] = entry;
            return entry.table;
        }
    const TbTable* wdl = tb_find(key);
    if (!wdl)
        return nullptr;
    bool mirror = key != wdl->key;
    char name[16];
    tb_material_name(pos, name, mirror);
    // The last entry is about to be overwritten, so its table is freed first. After the shift slot
    // 1 owns what slot 0 held, and slot 0 can be assigned without freeing.
    free_entry(&tb_dtz_cache[TB_DTZ_CACHE_SIZE - 1]);
    memmove(&tb_dtz_cache[1], &tb_dtz_cache[0], (TB_DTZ_CACHE_SIZE - 1) * sizeof(TbDtzCacheEntry));
    // A failed load is cached too, as a null table under its keys, so the file is not tried again
    // until the entry drops out.
    tb_dtz_cache[0] = {tb_material_key(pos, mirror), tb_material_key(pos, !mirror), load_dtz(wdl, name)};
    return tb_dtz_cache[0].table;
}

// The stored distance of pos, before the +1/+101 of the caller; success -1 when the
// table stores the other side to move.
int probe_dtz_table(const TbPosition* pos, int wdl, int* success)
{
    uint64_t key = tb_material_key(pos, false);
    TbTable* table = cached_dtz_table(pos, key);
    if (!table) {
        *success = 0;
        return 0;
    }
    TbLookup lookup;
    tb_begin_lookup(table, pos, key, &lookup);
    const TbSubtable* sub = &table->sub[lookup.file][0];
    // A DTZ table stores one side to move. Without pawns and with equal material on both sides,
    // swapping the colours turns one side's position into the other's, so the stored half serves
    // both.
    if ((sub->dtz_flags & TB_DTZ_STORES_BLACK) != lookup.half && (table->has_pawns || !table->symmetric)) {
        *success = -1;
        return 0;
    }
    uint64_t index = tb_lookup_index(table, sub, pos, &lookup);
    int value = index == UINT64_MAX ? -1 : tb_decode(sub->pairs, index);
    // In a mapped table the decoded number is only a position within the section for this WDL
    // value; one past the section's end counts as a failed probe.
    if (value >= 0 && (sub->dtz_flags & TB_DTZ_MAPPED)) {
        int section = MAP_SECTION[wdl + 2];
        value = value < sub->map_length[section] ? table->dtz_map[sub->map_start[section] + value] : -1;
    }
    if (value < 0) {
        *success = 0;
        return 0;
    }
    // Without the plies flag the table counts in moves, so the value is doubled: a stored 7 for a
    // plain win becomes 14, and dtz_without_ep makes it 15. Cursed wins and blessed losses are
    // doubled in every case.
    if (!(sub->dtz_flags & PLIES_FLAG[wdl + 2]) || (wdl & 1))
        value *= 2;
    return value;
}

// A winning pawn push that keeps the win makes the position's DTZ 1 (101 when cursed).
bool pawn_push_keeps_win(const TbPosition* pos, int w, int* success)
{
    uint64_t us = pos->turn ? pos->white : pos->black;
    uint64_t occupied = pos->white | pos->black;
    int forward = pos->turn ? 8 : -8;
    uint64_t start_rank = pos->turn ? 0xFF00ULL : 0xFF000000000000ULL;
    TbMove moves[TB_MAX_MOVES];
    TbMove* end = moves;
    for (uint64_t b = pos->pawns & us; b;) {
        int sq = pop_lsb(&b);
        int ahead = sq + forward;
        if (ahead < 0 || ahead > 63 || (occupied & (1ULL << ahead)))
            continue;
        if (ahead < 8 || ahead > 55) {
            for (int promotion : {TB_PROMO_QUEEN, TB_PROMO_KNIGHT, TB_PROMO_ROOK, TB_PROMO_BISHOP})
                *end++ = tb_make_tb_move(sq, ahead, promotion);
            continue;
        }
        *end++ = tb_make_tb_move(sq, ahead);
        // The square ahead is known to be empty here, so only the second one is left to test.
        if (((1ULL << sq) & start_rank) && !(occupied & (1ULL << (ahead + forward))))
            *end++ = tb_make_tb_move(sq, ahead + forward);
    }
    for (TbMove* m = moves; m < end; m++) {
        TbPosition next;
        if (!tb_make_move(&next, pos, *m))
            continue;
        // A double push may leave an en-passant right, which needs the full probe. Otherwise the
        // window need only tell whether the child reaches -w: for w = 2 it runs from -2 to -1.
        int v = next.ep ? -tb_probe_wdl_ep(&next, success) : -tb_probe_wdl_captures(&next, -2, -w + 1, success);
        if (*success == 0)
            return false;
        if (v == w)
            return true;
    }
    return false;
}

// One ply of search when the table stores the other side to move.
int dtz_by_search(const TbPosition* pos, int w, int* success)
{
    TbMove moves[TB_MAX_MOVES];
    TbMove* end = tb_gen_moves(pos, moves);
    // A winner looks for the smallest distance. A loser looks for the most negative one, the
    // longest defence, and starts at -1, which stands when there is no legal move.
    int best = w > 0 ? 0xFFFF : -1;
    for (TbMove* m = moves; m < end; m++) {
        TbPosition next;
        if (!tb_make_move(&next, pos, *m))
            continue;
        bool zeroing = next.rule50 == 0;
        int v;
        if (w > 0) {
            // Zeroing moves that keep the win were settled before the table was probed, so those
            // still met here do not keep it.
            if (zeroing)
                continue;
            v = tb_probe_dtz_ep(&next, success);
            if (*success == 0)
                return 0;
            // a mate is one ply away, not the two that 1 - v gives for the mated side's -1
            if (v < 0)
                best = std::min(best, v == -1 && tb_is_mate(&next) ? 1 : 1 - v);
            continue;
        }
        // A quiet move adds a ply: a child won in 12 gives -13. For a blessed loss, a zeroing move
        // that hands over a full win gives 0, which cannot lower best and so is ignored; other
        // zeroing moves give -101.
        if (!zeroing)
            v = -tb_probe_dtz_ep(&next, success) - 1;
        else if (w == -2)
            v = -1;
        else
            v = tb_probe_wdl_captures(&next, 1, 2, success) == 2 ? 0 : -101;
        if (*success == 0)
            return 0;
        best = std::min(best, v);
    }
    if (best == 0xFFFF) {
        // no winning move to rank: inconsistent data
        *success = 0;
        return 0;
    }
    return best;
}

int dtz_without_ep(const TbPosition* pos, int* success)
{
    *success = 1;
    int w = tb_probe_wdl_captures(pos, -2, 2, success);
    if (w == 0 || *success == 0)
        return 0;
    // Success 2 means that a zeroing move already reaches w, so the distance follows without the
    // table: 1 for a win, 101 for a cursed one.
    if (*success == 2)
        return ZEROING_DTZ[w + 2];
    if (w > 0) {
        if (pawn_push_keeps_win(pos, w, success))
            return ZEROING_DTZ[w + 2];
        if (*success == 0)
            return 0;
    }
    *success = 1;
    int v = probe_dtz_table(pos, w, success);
    if (*success == -1)
        return dtz_by_search(pos, w, success);
    if (*success == 0)
        return 0;
    // The table counts from the ply after this one and leaves out the cursed offset: w = 2 with v
    // = 14 gives 15, w = -1 with v = 20 gives -121.
    return w > 0 ? ZEROING_DTZ[w + 2] + v : ZEROING_DTZ[w + 2] - v;
}

}  // namespace

void tb_dtz_cache_clear()
{
    for (TbDtzCacheEntry& entry : tb_dtz_cache)
        free_entry(&entry);
}

int tb_probe_dtz_ep(const TbPosition* pos, int* success)
{
    int d = dtz_without_ep(pos, success);
    if (*success == 0)
        return 0;
    if (!pos->ep)
        return d;
    TbMove moves[TB_MAX_MOVES];
    TbMove* end = tb_gen_ep_captures(pos, moves);
    // -3 lies below every WDL value, so it still stands after the loop only if no en-passant
    // capture was legal.
    int e = -3;
    for (TbMove* m = moves; m < end; m++) {
        TbPosition next;
        if (!tb_make_move(&next, pos, *m))
            continue;
        int x = -tb_probe_wdl_captures(&next, -2, 2, success);
        if (*success == 0)
            return 0;
        e = std::max(e, x);
    }
    if (e == -3)
        return d;
    int d1 = ZEROING_DTZ[e + 2];
    // The capture zeroes the counter, so d1 is 0, 1, 101 or their negatives, and it replaces d
    // only when it helps the mover. With d = -7 a capture worth -101 is taken, since it turns the
    // loss into a blessed one, while one worth -1 is not.
    if (d < -100)
        return d1 >= 0 ? d1 : d;
    if (d < 0)
        return (d1 >= 0 || d1 < -100) ? d1 : d;
    if (d > 100)
        return d1 > 0 ? d1 : d;
    if (d > 0)
        return d1 == 1 ? 1 : d;
    if (d1 >= 0)
        return d1;
    // a drawn position whose en-passant capture loses: the capture counts only when forced
    end = tb_gen_moves(pos, moves);
    for (TbMove* m = moves; m < end; m++) {
        TbPosition next;
        bool ep_capture = tb_move_to(*m) == pos->ep && (pos->pawns & (1ULL << tb_move_from(*m)));
        if (!ep_capture && tb_make_move(&next, pos, *m))
            return 0;
    }
    // No other legal move exists, so what looked like stalemate without en passant is a forced
    // capture, and its value is the position's.
    return d1;
}
