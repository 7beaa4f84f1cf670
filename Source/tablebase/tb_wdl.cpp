#include <algorithm>
#include <cstdio>

#include "platform/threads.h"
#include "board/bitboard.h"
#include "tablebase/tb_probe.h"
#include "tablebase/tbcore.h"

namespace {

constexpr uint32_t WDL_MAGIC = 0x5D23E871;

// Held while a table is mapped and prepared on its first probe.
ProcessMutex tb_load_lock;

uint32_t read_magic(const MappedFile* file)
{
    const uint8_t* p = file->data;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// Maps and prepares the table under the load lock; every failure is reported once and
// leaves the table failed until the next set-up.
void load_wdl(TbTable* table)
{
    TbMapResult mapped = tb_map_file(table->name, ".rtbw", &table->file);
    if (mapped == TB_MAP_MISSING)
        fprintf(stderr, "Could not find %s.rtbw\n", table->name);
    else if (mapped == TB_MAP_FAILED || table->file.size < 4 || read_magic(&table->file) != WDL_MAGIC ||
             !tb_init_wdl(table)) {
        fprintf(stderr, "Corrupted table.\n");
        tb_free_table(table);
    } else {
        table->state.store(TB_READY, std::memory_order_release);
        return;
    }
    table->state.store(TB_FAILED, std::memory_order_release);
}

bool table_ready(TbTable* table)
{
    uint8_t state = table->state.load(std::memory_order_acquire);
    if (state == TB_UNLOADED) {
        process_mutex_lock(tb_load_lock);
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
    if (key == 0)
        return 0;
    TbTable* table = tb_find(key);
    // Pawns on the first or last rank have no index.
    if (!table || !table_ready(table) || (pos->pawns & 0xFF000000000000FFULL)) {
        *success = 0;
        return 0;
    }
    int flip, mirror, half;
    if (table->symmetric) {
        flip = pos->turn ? 0 : 8;
        mirror = pos->turn ? 0 : 56;
        half = 0;
    } else if (key != table->key) {
        flip = 8;
        mirror = 56;
        half = pos->turn ? 1 : 0;
    } else {
        flip = 0;
        mirror = 0;
        half = pos->turn ? 0 : 1;
    }
    uint8_t squares[TB_MAX_MEN];
    int i = 0;
    const TbSubtable* sub = &table->sub[0][half];
    if (table->has_pawns) {
        for (uint64_t b = tb_piece_bitboard(pos, table->lead_pawn ^ flip); b && i < table->pawns[0];)
            squares[i++] = uint8_t(pop_lsb(&b) ^ mirror);
        sub = &table->sub[tb_pawn_file(table, squares)][half];
    }
    while (i < table->men) {
        uint64_t b = tb_piece_bitboard(pos, sub->pieces[i] ^ flip);
        if (!b)
            break;
        while (b && i < table->men)
            squares[i++] = uint8_t(pop_lsb(&b) ^ mirror);
    }
    uint64_t index = i == table->men ? tb_encode(table, sub, squares) : UINT64_MAX;
    int value = index < sub->size ? tb_decode(sub->pairs, index) : -1;
    if (value < 0 || value > 4) {
        *success = 0;
        return 0;
    }
    return value - 2;
}

bool is_ep_capture(const TbPosition* pos, TbMove move)
{
    return pos->ep && tb_move_to(move) == pos->ep && (pos->pawns & (1ULL << tb_move_from(move)));
}

}  // namespace

uint64_t tb_material_key(const TbPosition* pos, bool mirror)
{
    uint64_t key = 0;
    for (int code = 1; code < 16; code++)
        if (tb_key_multiplier[code])
            key += popcount64(tb_piece_bitboard(pos, code ^ (mirror ? 8 : 0))) * tb_key_multiplier[code];
    return key;
}

void tb_material_name(const TbPosition* pos, char* out, bool mirror)
{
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

int tb_probe_wdl_captures(const TbPosition* pos, int alpha, int beta, int* success)
{
    TbMove moves[TB_MAX_MOVES];
    TbMove* end = tb_gen_captures(pos, moves);
    for (TbMove* m = moves; m < end; m++) {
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
    for (TbMove* m = moves; m < end; m++) {
        TbPosition next;
        if (!is_ep_capture(pos, *m) && tb_make_move(&next, pos, *m))
            return 0;
    }
    return v_ep;
}
