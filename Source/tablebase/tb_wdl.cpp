/*
 * Finds the win, draw or loss value of a position by combining a search of captures and promotions
 * with the table of its own material. tb_probe_wdl_ep is the full probe: it calls
 * tb_probe_wdl_captures, which recurses until probe_table supplies a value, and then weighs
 * en-passant captures separately. Tables are loaded under a lock on first use, and a zero in
 * success travels up through every level and voids the result.
 */
#include "tablebase/tb_probe.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "board/bitboard.h"
#include "platform/threads.h"
#include "tablebase/tbcore.h"

namespace {

// Held while a table is mapped and prepared on its first probe.
ProcessMutex tb_load_lock;

// Maps and prepares the table under the load lock; every failure is reported once and
// leaves the table failed until the next set-up.
void load_wdl(TbTable* table)
{
    TbMapResult mapped = tb_map_file(table->name, ".rtbw", &table->file);
    if (mapped == TB_MAP_OK && tb_init_wdl(table)) {
        // The release store comes after the table is filled in, so a thread that reads TB_READY
        // with acquire also sees its contents.
        table->state.store(TB_READY, std::memory_order_release);
        return;
    }
    if (mapped == TB_MAP_MISSING)
        fprintf(stderr, "Could not find %s.rtbw\n", table->name);
    else
        fprintf(stderr, "Corrupted table.\n");
    tb_free_table(table);
    table->state.store(TB_FAILED, std::memory_order_release);
}

bool table_ready(TbTable* table)
{
    uint8_t state = table->state.load(std::memory_order_acquire);
    if (state == TB_UNLOADED) {
        process_mutex_lock(tb_load_lock);
        // Another thread may have loaded the table while this one waited for the lock, so the
        // state is tested again. A failed table is not retried.
        if (table->state.load(std::memory_order_acquire) == TB_UNLOADED)
            load_wdl(table);
        process_mutex_unlock(tb_load_lock);
        state = table->state.load(std::memory_order_acquire);
    }
    return state == TB_READY;
}

// The value stored for pos in the WDL table of its own material.
int probe_table(const TbPosition* pos, int* success)
{
    uint64_t key = tb_material_key(pos, false);
    // Kings add nothing to the key, so zero means bare kings, a draw that needs no table. success
    // is left as the caller set it and must therefore be non-zero on entry.
    if (key == 0)
        return 0;
    TbTable* table = tb_find(key);
    if (!table || !table_ready(table)) {
        *success = 0;
        return 0;
    }
    TbLookup lookup;
    tb_begin_lookup(table, pos, key, &lookup);
    const TbSubtable* sub = &table->sub[lookup.file][lookup.half];
    uint64_t index = tb_lookup_index(table, sub, pos, &lookup);
    int value = index == UINT64_MAX ? -1 : tb_decode(sub->pairs, index);
    if (value < 0 || value > 4) {
        *success = 0;
        return 0;
    }
    // Stored values 0 to 4 become -2 to 2, so a stored 4 is a win.
    return value - 2;
}

bool is_ep_capture(const TbPosition* pos, TbMove move)
{
    // The pawn test matters because another piece may move to the same square without capturing en
    // passant.
    return pos->ep && tb_move_to(move) == pos->ep && (pos->pawns & (1ULL << tb_move_from(move)));
}

}  // namespace

void tb_create_load_lock()
{
    if (!process_mutex_create(tb_load_lock)) {
        fprintf(stderr, "CreateMutex() failed.\n");
        exit(1);
    }
}

uint64_t tb_material_key(const TbPosition* pos, bool mirror)
{
    uint64_t key = 0;
    // Flipping bit 3 of the code exchanges the colours, so mirror gives the key of the same
    // material with sides swapped.
    for (int code = 1; code < 16; code++)
        if (tb_key_multiplier[code])
            key += popcount64(tb_piece_bitboard(pos, code ^ (mirror ? 8 : 0))) * tb_key_multiplier[code];
    return key;
}

void tb_material_name(const TbPosition* pos, char* out, bool mirror)
{
    // The letters run in the same order as in the names that register_all builds, so both spell a
    // material alike.
    static const char letters[] = "QRBNP";
    static const int types[] = {5, 4, 3, 2, 1};
    for (int side = 0; side < 2; side++) {
        int colour = (side ^ mirror) ? 8 : 0;
        if (side)
            *out++ = 'v';
        *out++ = 'K';
        for (int k = 0; k < 5; k++)
            for (int n = popcount64(tb_piece_bitboard(pos, types[k] | colour)); n > 0; n--)
                *out++ = letters[k];
    }
    *out = 0;
}

// A negamax search with an alpha-beta window. It ends because each step removes a man or turns a
// pawn into a piece, and an illegal move is dropped when tb_make_move returns false.
int tb_probe_wdl_captures(const TbPosition* pos, int alpha, int beta, int* success)
{
    TbMove moves[TB_MAX_MOVES];
    TbMove* end = tb_gen_captures(pos, moves);
    for (TbMove* m = moves; m < end; m++) {
        // En passant is left to tb_probe_wdl_ep. It can arise only at the root, since captures and
        // promotions clear ep.
        if (is_ep_capture(pos, *m))
            continue;
        TbPosition next;
        if (!tb_make_move(&next, pos, *m))
            continue;
        int v = -tb_probe_wdl_captures(&next, -beta, -alpha, success);
        if (*success == 0)
            return 0;
        if (v > alpha) {
            if (v >= beta) {
                *success = 2;
                return v;
            }
            alpha = v;
        }
    }
    int v = probe_table(pos, success);
    if (*success == 0)
        return 0;
    // The table decides only when it beats the best capture; otherwise alpha stands, and success
    // is 2 only if that value is a win or cursed win.
    if (v > alpha) {
        *success = 1;
        return v;
    }
    *success = alpha > 0 ? 2 : 1;
    return alpha;
}

int tb_probe_wdl_ep(const TbPosition* pos, int* success)
{
    *success = 1;
    int v = tb_probe_wdl_captures(pos, -2, 2, success);
    if (*success == 0)
        return 0;
    if (!pos->ep)
        return v;
    TbMove moves[TB_MAX_MOVES];
    TbMove* end = tb_gen_ep_captures(pos, moves);
    // -3 lies below every real value and so means that no legal en-passant capture was found.
    int v_ep = -3;
    for (TbMove* m = moves; m < end; m++) {
        TbPosition next;
        if (!tb_make_move(&next, pos, *m))
            continue;
        int w = -tb_probe_wdl_captures(&next, -2, 2, success);
        if (*success == 0)
            return 0;
        v_ep = std::max(v_ep, w);
    }
    if (v_ep == -3)
        return v;
    if (v_ep >= v)
        return v_ep;
    if (v != 0)
        return v;
    // A drawn position whose en-passant capture loses: the capture counts only when forced.
    end = tb_gen_moves(pos, moves);
    // The value v takes no account of en passant, so its draw may be a stalemate that the capture
    // lifts. Any other legal move keeps the draw; without one the losing capture has to be played.
    for (TbMove* m = moves; m < end; m++) {
        TbPosition next;
        if (!is_ep_capture(pos, *m) && tb_make_move(&next, pos, *m))
            return 0;
    }
    return v_ep;
}
