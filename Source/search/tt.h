// The transposition table shared by all search threads.
#pragma once
#include <cstdint>

#include "board/position.h"
#include "search/shared_value.h"

enum Bound : uint8_t { BOUND_UPPER = 1, BOUND_LOWER = 2, BOUND_EXACT = 3 };

// One entry as read out of the table.
struct HashEntry {
    uint32_t lock;  // upper half of the position key
    uint32_t check; // binds the other fields to the key
    Move move;
    int16_t score;  // mate scores relative to the node
    int8_t depth;
    uint8_t bound;
    uint8_t age;    // search generation when written
    uint8_t rule50;
};

// Storage of one entry: two words written and read whole, so that another
// thread sees each word either old or new. word[0] = lock | check << 32,
// word[1] = move | score << 16 | depth << 32 | bound << 40 | age << 48 | rule50 << 56.
struct HashSlot {
    Relaxed<uint64_t> word[2];
};
static_assert(sizeof(HashSlot) == 16, "sixteen bytes an entry: the size rule counts on it");

constexpr int HASH_BUCKET = 4;  // entries tried per key
constexpr int HASH_SPARES = 16; // entries past the last bucket start
constexpr uint32_t HASH_ENTRIES_PER_MB = 65536;

extern HashSlot* hash_table;  // hash_entries + HASH_SPARES slots, or null
extern uint32_t hash_entries; // N: buckets start at key mod N
extern uint64_t hash_mask;    // N - 1 when N is a power of two, else 0

// A hit of hash_probe, the score converted for the probing node.
struct HashHit {
    Move move;
    int score;
    int depth;
    int bound;
};

// (Re)allocates the table for search_control.hash_mb. When that size cannot
// be had, says so and takes the largest of its halves that can, down to the
// size of the table in force, which otherwise stays with its contents.
// search_control.hash_mb becomes the size in force. 1, or 0 when no table is
// in force (there was none and not even 1 MB could be had).
int hash_init();
// Zeroes the table in search_control.threads shares: the calling thread
// takes the first, the parked search threads the others.
void hash_clear();
// Job of one clearing worker; the argument points to its index.
void* hash_clear_slice(void* arg);
// 1 and the hit for a usable entry of the position; sets the ply's hash move.
int hash_probe(Position* pos, int ply, HashHit* hit);
void hash_store(Position* pos, int ply, int depth, int score, Move move, int bound);
// 1 when a stored move can be made in the position without harm; whether it
// leaves the own king attacked is left to is_legal.
int hash_move_is_pseudo_legal(const Position* pos, int side, Move move);
// Follows the stored moves from the position into pv[ply], pv[ply + 1], ...
void hash_pv(Position* pos, int ply, uint16_t* pv);
// Samples the fill of the table into search_control.hash_fill.
void estimate_hashfull();

// The first slot of the key's bucket; the table must hold entries.
inline HashSlot* hash_bucket(uint64_t key)
{
    return &hash_table[hash_mask ? key & hash_mask : key % hash_entries];
}

inline void hash_prefetch(uint64_t key)
{
    if (hash_entries)
        __builtin_prefetch(hash_bucket(key));
}
