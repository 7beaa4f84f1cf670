/*
 * Fills the position key table from a generator with fixed seeds, so the keys are the same in
 * every run, and redraws candidates with fewer than 24 set bits.
 */
#include "search/zobrist.h"

#include "board/bitboard.h"
#include "frontend/output.h"

uint64_t zobrist[16][64];

static bool zobrist_ready;

// A pair of 16-bit multiply-with-carry generators.
struct KeyGenerator {
    uint32_t z = 1, w = 1;
    uint32_t draw()
    {
        z = 36969 * (z & 0xFFFF) + (z >> 16);
        w = 18000 * (w & 0xFFFF) + (w >> 16);
        return (z << 16) + w;
    }
};

int zobrist_generate(uint64_t keys[16][64])
{
    KeyGenerator gen;
    uint64_t* flat = &keys[0][0];
    int discarded = 0;
    bool reported = false;
    for (int i = 0; i < 1024; i++) {
        uint64_t key;
        for (;;) {
            // The high half is drawn in a statement of its own, since two draws in one expression
            // would leave their order open, and the keys with it.
            uint64_t high = gen.draw();
            key = (high << 32) | gen.draw();
            if (popcount64(key) >= 24)
                break;
            discarded++;
        }
        flat[i] = key;
        for (int j = 0; j < i && !reported; j++) {
            if (popcount64(key ^ flat[j]) <= 5) {
                print_line("bad hashcode");
                reported = true;
            }
        }
    }
    return discarded;
}

void zobrist_init()
{
    if (zobrist_ready)
        return;
    zobrist_ready = true;
    zobrist_generate(zobrist);
}
