// Table access for Syzygy files (".rtbw" WDL, ".rtbz" DTZ): registration, mapping,
// decoder set-up with validation against the mapped size, index encoding, decoding.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/file_map.h"
#include "tablebase/tb_position.h"

constexpr int TB_MAX_MEN = 6;
constexpr int TB_HASH_BUCKETS = 1024;
constexpr int TB_HASH_SLOTS = 5;

// One pair decoder: canonical prefix codes over a Re-Pair dictionary, values in blocks.
struct TbPairs {
    const uint8_t* index_table;  // sparse index: u32 block, u16 offset per entry
    const uint8_t* size_table;   // u16 per block: values in the block minus 1
    const uint8_t* data;         // the blocks
    const uint8_t* symbols;      // 3 bytes per symbol
    const uint8_t* file_end;     // reads past the last block stop here
    uint64_t index_entries;
    uint32_t blocks;       // entries of the size table
    uint32_t real_blocks;  // blocks stored in the data part
    uint32_t symbol_count;
    uint8_t block_bits, index_bits, min_len, max_len;
    uint8_t single;  // every position holds the same value
    uint8_t value;   // that value
    uint16_t first_symbol[65];       // by code length
    uint64_t base[65];               // by code length: smallest left-aligned code of that length
    std::vector<uint8_t> expansion;  // by symbol: values it stands for, minus 1
};

// The piece order and index factors of one side to move of one sub-table.
struct TbSubtable {
    uint8_t pieces[TB_MAX_MEN];   // piece codes in the table's order
    uint8_t groups[TB_MAX_MEN];   // size of the group starting at each position, 0 inside one
    uint64_t factor[TB_MAX_MEN];  // by group start
    uint64_t size;                // number of indices
    uint8_t dtz_flags;            // DTZ only: stored side, value maps, plies flags
    uint16_t map_start[4];        // DTZ value maps by section (w = 2, -2, 1, -1): offset and length
    uint8_t map_length[4];
    TbPairs* pairs;
};

enum TbLoadState : uint8_t { TB_UNLOADED, TB_READY, TB_FAILED };

enum { TB_DTZ_STORES_BLACK = 1, TB_DTZ_MAPPED = 2, TB_DTZ_WIN_PLIES = 4, TB_DTZ_LOSS_PLIES = 8 };

struct TbTable {
    char name[16];
    uint64_t key;         // key of the material as the name writes it
    uint64_t mirror_key;  // the same with the colours swapped
    uint8_t men;
    uint8_t symmetric;
    uint8_t has_pawns;
    uint8_t pawns[2];     // pawns of the leading colour, of the other colour
    uint8_t kk_encoding;  // pawnless with only the two kings unique
    uint8_t lead_pawn;    // piece code of the leading pawns
    uint8_t counts[16];   // men by piece code
    std::atomic<uint8_t> state;
    MappedFile file;
    const uint8_t* dtz_map;
    TbSubtable sub[4][2];  // [leading-pawn file][side]; pawnless tables use file 0
};

struct TbHashSlot {
    uint64_t key;
    TbTable* table;
};

extern TbHashSlot tb_hash[TB_HASH_BUCKETS][TB_HASH_SLOTS];
extern std::vector<TbTable*> tb_piece_tables;
extern std::vector<TbTable*> tb_pawn_tables;
extern std::vector<const char*> tb_directories;
extern uint32_t tb_max_pieces;

// Material-key multipliers by piece code; kings and unused codes are 0.
extern const uint64_t tb_key_multiplier[16];

inline uint16_t tb_read_le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t tb_read_le32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// Binomial coefficients, pawn index tables and the two-king numbering; idempotent.
void tb_init_index_tables();
// Registers the table when some directory holds name + ".rtbw"; returns whether it did.
bool tb_register(const char* name);
TbTable* tb_find(uint64_t key);
// Frees every registered table and empties the hash.
void tb_clear_registry();

enum TbMapResult { TB_MAP_MISSING, TB_MAP_FAILED, TB_MAP_OK };
// Maps the first file name + suffix found in the directory list.
TbMapResult tb_map_file(const char* name, const char* suffix, MappedFile* out);

// Prepares the decoders of a mapped file; false when it is corrupt (wrong magic number
// included), in which case nothing stays allocated.
bool tb_init_wdl(TbTable* table);
bool tb_init_dtz(TbTable* table);
// A DTZ record with the material of a WDL table, not yet mapped.
TbTable* tb_new_dtz_table(const TbTable* wdl);
// Unmaps the file and frees the decoders; the record stays.
void tb_free_table(TbTable* table);

// A position seen from a table: colour flip (8 swaps the colours), square flip (56 mirrors
// the ranks), the half (side to move) of the table, and the leading pawn's file.
struct TbLookup {
    int flip, mirror, half, file;
    int filled;  // squares placed so far
    uint8_t squares[TB_MAX_MEN];
};
// Orients pos (whose material key is key) to the table and places its leading pawns.
void tb_begin_lookup(const TbTable* table, const TbPosition* pos, uint64_t key, TbLookup* lookup);
// Places the other men in the sub-table's order and returns the index, or UINT64_MAX.
uint64_t tb_lookup_index(const TbTable* table, const TbSubtable* sub, const TbPosition* pos, TbLookup* lookup);

// Sets up groups, factors and size of a sub-table from its pieces and order nibbles;
// false when they do not fit the table's material.
bool tb_setup_subtable(const TbTable* table, TbSubtable* sub, int order, int order2, int file);
// Puts the leading pawn (lowest in the format's pawn order) first; returns its folded file.
int tb_pawn_file(const TbTable* table, uint8_t* squares);
// Index of the squares (in the sub-table's piece order; reordered in place),
// or UINT64_MAX for a placement the encoding has no number for.
uint64_t tb_encode(const TbTable* table, const TbSubtable* sub, uint8_t* squares);
// The value stored at an index, or -1 when the data is inconsistent.
int tb_decode(const TbPairs* pairs, uint64_t index);
// Reads one pair-decoder header at p (at most end); returns the byte after it or null
// when it is corrupt. parts receives the sizes of its index, size-table and data parts.
const uint8_t* tb_setup_pairs(TbPairs* pairs, const uint8_t* p, const uint8_t* end, uint64_t positions,
                              bool wdl, uint64_t parts[3]);
