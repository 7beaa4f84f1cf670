// The prober's own probes on TbPosition records. WDL values from the side to move's view:
// -2 loss, -1 blessed loss, 0 draw, 1 cursed win, 2 win. Success codes: 0 failed, 1 value
// from the table, 2 value reached by a capture or promotion.
#pragma once
#include <cstdint>

#include "tablebase/tb_position.h"

// Creates the lock held while a table loads on its first probe (once; the
// program ends when the system has no mutex to give).
void tb_create_load_lock();

uint64_t tb_material_key(const TbPosition* pos, bool mirror);
// Writes a name such as "KRPvKR"; White's men first, Black's when mirror is set.
void tb_material_name(const TbPosition* pos, char* out, bool mirror);

int tb_probe_wdl_captures(const TbPosition* pos, int alpha, int beta, int* success);
// The full WDL probe, en-passant captures included.
int tb_probe_wdl_ep(const TbPosition* pos, int* success);

// DTZ values: plies to the next zeroing move, signed like WDL; 101 and more for cursed
// wins (value + 100), the negatives for losses. Success 0 means failure (result 0).
int tb_probe_dtz_ep(const TbPosition* pos, int* success);

// The DTZ tables in use, most recent first. key1 is the key of the table's material,
// key2 that of the colour-swapped material; a null table means no usable file.
struct TbTable;
struct TbDtzCacheEntry {
    uint64_t key1;
    uint64_t key2;
    TbTable* table;
};
constexpr int TB_DTZ_CACHE_SIZE = 64;
extern TbDtzCacheEntry tb_dtz_cache[TB_DTZ_CACHE_SIZE];
// Frees every cached DTZ table.
void tb_dtz_cache_clear();
