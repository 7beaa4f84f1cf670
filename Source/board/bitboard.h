// Bit helpers on 64-bit square sets (bit s = square s) and the attack tables.
#pragma once
#include <cstdint>

#include "board/types.h"

struct Position;

constexpr uint64_t FILE_A = 0x0101010101010101ULL;
constexpr uint64_t FILE_H = 0x8080808080808080ULL;
constexpr uint64_t RANK_1 = 0x00000000000000FFULL;
constexpr uint64_t RANK_2 = 0x000000000000FF00ULL;
constexpr uint64_t RANK_3 = 0x0000000000FF0000ULL;
constexpr uint64_t RANK_6 = 0x0000FF0000000000ULL;
constexpr uint64_t RANK_7 = 0x00FF000000000000ULL;
constexpr uint64_t RANK_8 = 0xFF00000000000000ULL;

inline uint64_t square_bit(int sq) { return 1ULL << sq; }

// Every table indexed by a square has a 65th, empty entry for NO_SQUARE, so a
// missing king looks up "attacks nothing, attacked by nothing".
extern uint64_t knight_attacks[65];
extern uint64_t king_attacks[65];
extern uint64_t pawn_attacks[2][65];
extern uint64_t rank_neighbours[65];
extern uint64_t passed_pawn_span[2][65];
extern uint64_t ray_east[65], ray_west[65], ray_north[65], ray_south[65];
extern uint64_t ray_north_east[65], ray_north_west[65], ray_south_east[65], ray_south_west[65];
extern uint64_t rook_rays[65];
extern uint64_t bishop_rays[65];
extern uint64_t between_squares[65][65];
extern uint64_t adjacent_files[8];
extern uint64_t ranks_above[8];
extern uint64_t ranks_below[8];

// A square XOR rank_flip[c] is that square seen from colour c's side.
constexpr uint8_t rank_flip[2] = {0, 56};

// Lowest set square; the set must not be empty. The generic build asks for
// bsf itself: the compiler's own scan would be tzcnt, outside its instruction set.
inline int lsb_index(uint64_t b)
{
#ifdef __BMI__
    return __builtin_ctzll(b);
#else
    uint64_t sq;
    asm("bsfq %1, %0" : "=r"(sq) : "rm"(b) : "cc");
    return int(sq);
#endif
}

// Highest set square; the set must not be empty.
inline int msb_index(uint64_t b) { return 63 ^ __builtin_clzll(b); }

inline int pop_lsb(uint64_t* b)
{
    int sq = lsb_index(*b);
    *b &= *b - 1;
    return sq;
}

inline int popcount64(uint64_t b)
{
#ifdef __POPCNT__
    return __builtin_popcountll(b);
#else
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((b * 0x0101010101010101ULL) >> 56);
#endif
}

// Slider attacks from the nearest blocker on each ray; the blocker is included.
inline uint64_t bishop_attacks(int sq, uint64_t occ)
{
    uint64_t a = bishop_rays[sq];
    a ^= ray_north_east[lsb_index((ray_north_east[sq] & occ) | square_bit(H8))];
    a ^= ray_north_west[lsb_index((ray_north_west[sq] & occ) | square_bit(H8))];
    a ^= ray_south_east[msb_index((ray_south_east[sq] & occ) | square_bit(A1))];
    a ^= ray_south_west[msb_index((ray_south_west[sq] & occ) | square_bit(A1))];
    return a;
}

inline uint64_t rook_attacks(int sq, uint64_t occ)
{
    uint64_t a = rook_rays[sq];
    a ^= ray_north[lsb_index((ray_north[sq] & occ) | square_bit(H8))];
    a ^= ray_east[lsb_index((ray_east[sq] & occ) | square_bit(H8))];
    a ^= ray_south[msb_index((ray_south[sq] & occ) | square_bit(A1))];
    a ^= ray_west[msb_index((ray_west[sq] & occ) | square_bit(A1))];
    return a;
}

// 1 when a man of the colour attacks the square, with the position's men.
int is_square_attacked(const Position* pos, int sq, int colour);
// The same over a given occupancy (men outside it neither attack nor block).
int is_square_attacked_occ(const Position* pos, int sq, int colour, uint64_t occ);

// Builds every table above; run once at start-up before any position is set.
void init_attack_tables();
