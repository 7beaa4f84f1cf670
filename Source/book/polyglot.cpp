/*
 * Converts between the engine's positions and moves and the Polyglot book format. Keys are built
 * by XOR from the Random64 table, records are packed and unpacked byte by byte, and moves are
 * translated both ways against the board, since castling is written differently on each side. The
 * comparison defines the file order that lookup by bisection depends on.
 */
#include "book/polyglot.h"

#include "board/movegen.h"

// The en-passant key counts only when a pawn of the side to move stands beside
// the double-pushed pawn, ready to take (legal or not).
static bool ep_capture_possible(const Position* pos)
{
    int ep = pos->ep_square;
    if (ep == NO_SQUARE)
        return false;
    int side = pos->side_to_move;
    int beside = ep - pawn_push[side]; // the square of the pushed pawn
    int pawn = piece_code(side, PAWN);
    int file = square_file(ep);
    // The file tests stop the neighbour from wrapping onto another rank. With the en-passant
    // square on d6 (43) the pushed pawn is on d5 (35), so c5 (34) and e5 (36) are examined.
    return (file > 0 && pos->board[beside - 1] == pawn) || (file < 7 && pos->board[beside + 1] == pawn);
}

uint64_t book_polyglot_key(const Position* pos)
{
    uint64_t key = 0;
    // Piece codes are nonzero, so empty squares add nothing. A white pawn on e2 has kind 1 and
    // square 12, which selects key 64 * 1 + 12 = 76.
    for (int sq = 0; sq < 64; sq++)
        if (pos->board[sq])
            key ^= Random64[64 * polyglot_piece_kind(pos->board[sq]) + sq];
    // The castling constants serve both as bit numbers in castling_rights and as offsets into the
    // keys, so renumbering them would change the keys of positions with castling rights.
    for (int right = CASTLE_WK; right <= CASTLE_BQ; right++)
        if (pos->castling_rights & (1 << right))
            key ^= Random64[POLYGLOT_CASTLE_KEYS + right];
    if (ep_capture_possible(pos))
        key ^= Random64[POLYGLOT_EP_KEYS + square_file(pos->ep_square)];
    if (pos->side_to_move == WHITE)
        key ^= Random64[POLYGLOT_TURN_KEY];
    return key;
}

static uint64_t read_be(const unsigned char* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; i++)
        v = (v << 8) | p[i];
    return v;
}

static void write_be(unsigned char* p, int bytes, uint64_t v)
{
    for (int i = bytes - 1; i >= 0; i--, v >>= 8)
        p[i] = (unsigned char)(v & 0xFF);
}

int book_read_entry(FILE* f, BookEntry* e)
{
    // Going through a byte buffer makes the result independent of the host's byte order and struct
    // padding; on a short read the entry is left untouched.
    unsigned char b[BOOK_ENTRY_SIZE];
    if (fread(b, 1, BOOK_ENTRY_SIZE, f) != BOOK_ENTRY_SIZE)
        return 1;
    e->key = read_be(b, 8);
    e->move = (uint16_t)read_be(b + 8, 2);
    e->weight = (uint16_t)read_be(b + 10, 2);
    e->learn = (uint32_t)read_be(b + 12, 4);
    return 0;
}

int book_write_entry(FILE* f, const BookEntry* e)
{
    unsigned char b[BOOK_ENTRY_SIZE];
    write_be(b, 8, e->key);
    write_be(b + 8, 2, e->move);
    write_be(b + 10, 2, e->weight);
    write_be(b + 12, 4, e->learn);
    return fwrite(b, 1, BOOK_ENTRY_SIZE, f) == BOOK_ENTRY_SIZE ? 0 : 1;
}

int book_entry_compare(const void* a, const void* b)
{
    const BookEntry* x = (const BookEntry*)a;
    const BookEntry* y = (const BookEntry*)b;
    // Keys are compared rather than subtracted because a 64-bit difference does not fit in an int;
    // the 16-bit fields below can be subtracted.
    if (x->key != y->key)
        return x->key < y->key ? -1 : 1;
    if (x->weight != y->weight)
        return (int)y->weight - (int)x->weight;
    // Equal weights by move, so that a book comes out the same whichever
    // library's sort made it.
    return (int)x->move - (int)y->move;
}

// Polyglot promotion pieces: 1 knight, 2 bishop, 3 rook, 4 queen.
static const uint16_t promotion_flags[5] = {0, FLAG_N_OR_QUEENSIDE, FLAG_B, FLAG_R, FLAG_Q_OR_KINGSIDE};

Move book_move_to_engine(const Position* pos, uint16_t book_move)
{
    // For example, 796 is 12 * 64 + 28, which is from e2 (12) to e4 (28) without promotion.
    int to = book_move & 63, from = (book_move >> 6) & 63, promotion = (book_move >> 12) & 7;
    int piece = pos->board[from];
    if (piece_type(piece) == KING) {
        int colour = piece_colour(piece);
        if (to == pos->castle_rook[2 * colour + CASTLE_WK])
            return make_move_code(from, (from & 56) | 6, FLAG_Q_OR_KINGSIDE);
        if (to == pos->castle_rook[2 * colour + CASTLE_WQ])
            return make_move_code(from, (from & 56) | 2, FLAG_N_OR_QUEENSIDE);
    }
    // Promotion codes 5 to 7 lie outside the table and give no flag.
    return make_move_code(from, to, promotion <= 4 ? promotion_flags[promotion] : 0);
}

uint16_t book_move_from_engine(const Position* pos, Move m)
{
    int from = move_from(m), to = move_to(m), flags = move_flags(m);
    int type = piece_type(pos->board[from]);
    int promotion = 0;
    // The same flag bits name a promotion piece on a pawn move, so only on a king move do they
    // mean castling. White's short castling from e1 (4) with the rook on h1 (7) becomes 4 * 64 + 7
    // = 263.
    if (type == KING && flags) {
        bool king_side = flags & FLAG_Q_OR_KINGSIDE;
        int rook = pos->castle_rook[2 * piece_colour(pos->board[from]) + (king_side ? CASTLE_WK : CASTLE_WQ)];
        // Without a recorded rook square the corner on the king's own rank is used.
        to = rook != NO_SQUARE ? rook : (from & 56) | (king_side ? 7 : 0);
    } else if (type == PAWN && (square_rank(to) == 0 || square_rank(to) == 7)) {
        promotion = promotion_type(flags) - 1;
    }
    return (uint16_t)(to | (from << 6) | (promotion << 12));
}
