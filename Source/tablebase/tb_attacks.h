// Attack sets for the prober's move generator.
#pragma once
#include <bit>
#include <cstdint>

namespace tb_detail {

// Builds the king, knight and pawn attack sets as constant tables by square, and walks the rook
// and bishop lines at run time against an occupancy set. Squares run from a1 = 0 to h8 = 63, eight
// to a rank. The functions outside the namespace are the way in: the leaper ones read a table, the
// sliding ones pass four directions to slide.
constexpr uint64_t leaper(int sq, const int (*steps)[2], int n)
{
    uint64_t set = 0;
    for (int i = 0; i < n; i++) {
        // File and rank are stepped apart so that a step over the edge is dropped, not wrapped:
        // from h1 (7) the step {1, 2} gives file 8, where a plain 7 + 17 would land on a4.
        int f = (sq & 7) + steps[i][0], r = (sq >> 3) + steps[i][1];
        if (f >= 0 && f < 8 && r >= 0 && r < 8)
            set |= 1ULL << (r * 8 + f);
    }
    return set;
}

constexpr int king_steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int knight_steps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int white_pawn_steps[2][2] = {{-1, 1}, {1, 1}};
constexpr int black_pawn_steps[2][2] = {{-1, -1}, {1, -1}};

struct Leapers {
    uint64_t king[64], knight[64], pawn[2][64];
    constexpr Leapers() : king(), knight(), pawn()
    {
        for (int sq = 0; sq < 64; sq++) {
            king[sq] = leaper(sq, king_steps, 8);
            knight[sq] = leaper(sq, knight_steps, 8);
            pawn[0][sq] = sq < 56 ? leaper(sq, white_pawn_steps, 2) : 0;
            pawn[1][sq] = sq >= 8 ? leaper(sq, black_pawn_steps, 2) : 0;
        }
    }
};

inline constexpr Leapers leapers;

inline uint64_t slide(int sq, uint64_t occupied, const int (*dirs)[2])
{
    uint64_t set = 0;
    for (int d = 0; d < 4; d++) {
        int f = sq & 7, r = sq >> 3;
        for (;;) {
            f += dirs[d][0];
            r += dirs[d][1];
            if (f < 0 || f > 7 || r < 0 || r > 7)
                break;
            uint64_t b = 1ULL << (r * 8 + f);
            set |= b;
            // The first man met ends the ray but stays in the set, whatever its colour: from a1
            // with a man on a3, the file gives a2 and a3.
            if (occupied & b)
                break;
        }
    }
    return set;
}

constexpr int rook_dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int bishop_dirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

}  // namespace tb_detail

inline uint64_t tb_king_attacks(int sq) { return tb_detail::leapers.king[sq]; }
inline uint64_t tb_knight_attacks(int sq) { return tb_detail::leapers.knight[sq]; }
// colour 0 White, 1 Black
inline uint64_t tb_pawn_attacks(int colour, int sq) { return tb_detail::leapers.pawn[colour][sq]; }
inline uint64_t tb_rook_attacks(int sq, uint64_t occupied) { return tb_detail::slide(sq, occupied, tb_detail::rook_dirs); }
inline uint64_t tb_bishop_attacks(int sq, uint64_t occupied) { return tb_detail::slide(sq, occupied, tb_detail::bishop_dirs); }

inline int tb_lsb(uint64_t set) { return std::countr_zero(set); }
inline int tb_pop_lsb(uint64_t* set)
{
    // An empty set would give 64, which is no square, so the set must hold a bit.
    int sq = std::countr_zero(*set);
    *set &= *set - 1;
    return sq;
}
inline int tb_popcount(uint64_t set) { return std::popcount(set); }
