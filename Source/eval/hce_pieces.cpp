// Knights, bishops, rooks and queens: material, placement, mobility,
// outposts, and the attack sets the later stages read.
#include "eval/hce_stages.h"

// Each mobility table has one entry per possible count of reachable squares: 0-8 for a knight,
// 0-13 for a bishop, 0-14 for a rook and 0-27 for a queen. A count can therefore index its table
// without a bound check.
static const float knight_mobility_factor[9] = {-0.5f, -0.15f, 0.0f, 0.11f, 0.21f, 0.29f, 0.37f, 0.44f, 0.5f};
static const float bishop_mobility_factor[14] = {-0.5f, -0.2f, -0.07f, 0.02f, 0.1f, 0.17f, 0.24f,
                                                 0.3f,  0.35f, 0.4f,  0.45f, 0.5f, 0.5f,  0.5f};
static const float rook_mobility_factor[15] = {-0.5f, -0.2f, -0.07f, 0.02f, 0.1f, 0.17f, 0.24f, 0.3f,
                                               0.35f, 0.4f,  0.45f,  0.5f,  0.5f, 0.5f,  0.5f};
static const float queen_mobility_factor[28] = {-0.5f, -0.28f, -0.18f, -0.11f, -0.05f, 0.0f,  0.05f,
                                                0.09f, 0.13f,  0.17f,  0.21f,  0.24f,  0.27f, 0.31f,
                                                0.34f, 0.37f,  0.39f,  0.42f,  0.45f,  0.47f, 0.5f,
                                                0.5f,  0.5f,   0.5f,   0.5f,   0.5f,   0.5f,  0.5f};

// Squares c3-f6; the next mask is b2-g7.
constexpr uint64_t BISHOP_CENTRE = 0x00003C3C3C3C0000ULL;
constexpr uint64_t RAM_AREA = 0x007E7E7E7E7E7E00ULL;
// Both pairs are indexed by the attacking side, so the White entry covers the upper ranks.
constexpr uint64_t ENEMY_HALF[2] = {0xFFFFFFFF00000000ULL, 0x00000000FFFFFFFFULL};
constexpr uint64_t LAST_TWO_RANKS[2] = {0xFFFF000000000000ULL, 0x000000000000FFFFULL};

// Records a piece's attacks; units go to the enemy king when they reach its zone.
static void note_attacks(EvalWork* ew, int c, int type, uint64_t a, int units)
{
    // The overlap must be taken before the new attacks join the union, or every square of this
    // piece would count as doubly attacked.
    ew->double_attacks[c] |= a & ew->attacks[c][ATK_ALL];
    ew->attacks[c][ATK_ALL] |= a;
    ew->attacks[c][type] |= a;
    // Units are added once per piece, however many zone squares it reaches, and are stored under
    // the defending side.
    if (a & ew->king_zone[c ^ 1])
        ew->king_units[c ^ 1] += units;
}

static void outpost_terms(EvalWork* ew, int c, int sq, uint64_t a, const EvalParam* outpost,
                          const EvalParam* outpost_attack)
{
    // Standing on an outpost earns the full term with pawn support and 0.4 of it without.
    // Attacking one is rewarded separately, once per piece.
    if (ew->outposts[c] & square_bit(sq))
        scaled_add(ew, c, (ew->pawn_control[c] & square_bit(sq)) ? 1.0f : 0.4f, outpost);
    if (a & ew->outposts[c])
        plain_add(ew, c, outpost_attack);
}

// White and black knights share one loop; the colour comes from the board, and the mirror lets
// both read the same table.
void hce_knights(EvalWork* ew)
{
    const Position* pos = ew->pos;
    EvalParam* const* table = ew->same_wing ? PST_N1 : PST_N2;
    for (uint64_t b = pos->pieces[W_KNIGHT] | pos->pieces[B_KNIGHT]; b;) {
        int sq = pop_lsb(&b);
        int c = piece_colour(pos->board[sq]);
        uint64_t a = knight_attacks[sq];
        note_attacks(ew, c, KNIGHT, a, 4);
        plain_add(ew, c, mtl_knight);
        plain_add(ew, c, table[sq ^ ew->pst_mirror[c]]);
        // Squares held by own men or controlled by enemy pawns do not count as mobility; squares
        // with enemy men do, unless a pawn guards them.
        int n = popcount64(a & ~(pos->pieces[8 * c] | ew->pawn_control[c ^ 1]));
        scaled_add(ew, c, knight_mobility_factor[n], knight_mobility);
        if (n == 0)
            plain_add(ew, c, knight_trapped);
        outpost_terms(ew, c, sq, a, knight_outpost, knight_outpost_atk);
    }
}

void hce_bishops(EvalWork* ew)
{
    const Position* pos = ew->pos;
    EvalParam* const* table = ew->same_wing ? PST_B1 : PST_B2;
    uint64_t queens = pos->pieces[W_QUEEN] | pos->pieces[B_QUEEN];
    for (uint64_t b = pos->pieces[W_BISHOP] | pos->pieces[B_BISHOP]; b;) {
        int sq = pop_lsb(&b);
        int c = piece_colour(pos->board[sq]);
        // Queens are part of the occupancy, so XOR removes them cleanly.
        uint64_t a = bishop_attacks(sq, ew->occupied ^ queens); // seeing through queens
        note_attacks(ew, c, BISHOP, a, 3);
        plain_add(ew, c, mtl_bishop);
        plain_add(ew, c, table[sq ^ ew->pst_mirror[c]]);
        int n = popcount64(a & ~(pos->pieces[8 * c] | ew->pawn_control[c ^ 1]));
        scaled_add(ew, c, bishop_mobility_factor[n], bishop_mobility);
        if (n == 0)
            plain_add(ew, c, bishop_trapped);
        // This counts attacked centre squares even when an own man stands there, unlike the
        // mobility above.
        if (int k = popcount64(a & BISHOP_CENTRE))
            plain_add_n(ew, c, k, bishop_mob2);
        outpost_terms(ew, c, sq, a, bishop_outpost, bishop_outpost_atk);
    }

    uint64_t wp = pos->pieces[W_PAWN], bp = pos->pieces[B_PAWN];
    // A ram is a white pawn with a black pawn directly in front. The set holds the white pawns;
    // shifted up one rank it gives the black ones.
    uint64_t rams = wp & (bp >> 8) & RAM_AREA;
    uint64_t own_rams[2] = {rams, rams << 8};
    for (int c = 0; c < 2; c++) {
        uint64_t bishops = pos->pieces[piece_code(c, BISHOP)];
        bool light = bishops & LIGHT_SQUARES, dark = bishops & DARK_SQUARES;
        if (light && dark)
            plain_add(ew, c, bishop_pair);
        // Own pawns fixed on the bishop's colour hem it in.
        if (rams && bishops) {
            // Only rams on a colour the side has a bishop for are counted: with just a
            // light-squared bishop, a white pawn rammed on e4 adds one and a pawn on d4 adds
            // none... both colours count when both bishops are present.
            int count = (light ? popcount64(own_rams[c] & LIGHT_SQUARES) : 0)
                        + (dark ? popcount64(own_rams[c] & DARK_SQUARES) : 0);
            plain_add_n(ew, c, count, bishop_rampawns);
        }
    }
}

void hce_rooks(EvalWork* ew)
{
    const Position* pos = ew->pos;
    EvalParam* const* table = ew->same_wing ? PST_R1 : PST_R2;
    uint64_t queens = pos->pieces[W_QUEEN] | pos->pieces[B_QUEEN];
    // Needs the knight and bishop attacks of both sides complete. It must precede the loop, whose
    // mobility count excludes squares the enemy's lesser men attack.
    for (int c = 0; c < 2; c++)
        ew->minor_attacks[c] = ew->attacks[c][PAWN] | ew->attacks[c][KNIGHT] | ew->attacks[c][BISHOP];
    for (uint64_t b = pos->pieces[W_ROOK] | pos->pieces[B_ROOK]; b;) {
        int sq = pop_lsb(&b);
        int c = piece_colour(pos->board[sq]);
        uint64_t own_rooks = pos->pieces[piece_code(c, ROOK)];
        // The rook's own square drops out too, which does not alter its lines. Doubled rooks see
        // through each other, so both reach the squares ahead.
        uint64_t a = rook_attacks(sq, ew->occupied ^ queens ^ own_rooks); // through queens and own rooks
        note_attacks(ew, c, ROOK, a, 4);
        plain_add(ew, c, mtl_rook);
        plain_add(ew, c, table[sq ^ ew->pst_mirror[c]]);
        int n = popcount64(a & ~(pos->pieces[8 * c] | ew->minor_attacks[c ^ 1]));
        scaled_add(ew, c, rook_mobility_factor[n], rook_mobility);
        if (n == 0)
            plain_add(ew, c, rook_trapped);
        uint64_t file = FILE_A << square_file(sq);
        // Only squares on the rook's own file in the enemy half count here.
        if (int k = popcount64(a & file & ENEMY_HALF[c]))
            plain_add_n(ew, c, k, rook_mob2);
        // Open means that neither side has a pawn on the file.
        if (!(file & ew->all_pawns))
            plain_add(ew, c, rook_openfile);
        // The bonus needs the rook on its relative seventh rank and the enemy king on one of the
        // last two ranks, so a king that has moved up the board voids it.
        if (square_rank(sq ^ rank_flip[c]) == 6 && (pos->pieces[piece_code(c ^ 1, KING)] & LAST_TWO_RANKS[c]))
            plain_add(ew, c, rook_7th);
    }
}

void hce_queens(EvalWork* ew)
{
    const Position* pos = ew->pos;
    EvalParam* const* table = ew->same_wing ? PST_Q1 : PST_Q2;
    // Rook attacks are complete only now. The queen's mobility and the later king safety both rely
    // on these sets.
    for (int c = 0; c < 2; c++)
        ew->minor_rook_attacks[c] = ew->minor_attacks[c] | ew->attacks[c][ROOK];
    uint64_t occ = ew->occupied;
    for (uint64_t b = pos->pieces[W_QUEEN] | pos->pieces[B_QUEEN]; b;) {
        int sq = pop_lsb(&b);
        int c = piece_colour(pos->board[sq]);
        // Unlike bishops and rooks, the queen's plain attacks stop at every man, other queens
        // included.
        uint64_t diagonal = bishop_attacks(sq, occ), straight = rook_attacks(sq, occ);
        uint64_t a = diagonal | straight;
        // The lines on through an own bishop or rook count for the king attack.
        uint64_t x = a;
        // Only the own bishops are lifted for diagonals and own rooks for straight lines. With a
        // queen on b1 behind a bishop on c2, the extended line runs on towards h7.
        uint64_t own_bishops = pos->pieces[piece_code(c, BISHOP)], own_rooks = pos->pieces[piece_code(c, ROOK)];
        if (diagonal & own_bishops)
            x |= bishop_attacks(sq, occ ^ own_bishops);
        if (straight & own_rooks)
            x |= rook_attacks(sq, occ ^ own_rooks);
        // The extended lines count here and for the king zone, but are left out of the stored
        // attack sets: backing up a bishop makes a square doubly attacked, yet the queen does not
        // attack it directly.
        ew->double_attacks[c] |= x & ew->attacks[c][ATK_ALL];
        ew->attacks[c][ATK_ALL] |= a;
        ew->attacks[c][QUEEN] |= a;
        if (x & ew->king_zone[c ^ 1])
            ew->king_units[c ^ 1] += 5;
        plain_add(ew, c, mtl_queen);
        plain_add(ew, c, table[sq ^ ew->pst_mirror[c]]);
        int n = popcount64(a & ~(pos->pieces[8 * c] | ew->minor_rook_attacks[c ^ 1]));
        scaled_add(ew, c, queen_mobility_factor[n], queen_mobility);
        if (n == 0)
            plain_add(ew, c, queen_trapped);
    }
    // Complete only after both sides' queens are done; the king stage uses it to find zone squares
    // guarded by the king alone.
    for (int c = 0; c < 2; c++)
        ew->piece_attacks[c] = ew->minor_rook_attacks[c] | ew->attacks[c][QUEEN];
}
