/*
 * Turns FEN text into a position and back. Reading builds a local copy field by field and stores
 * it over the caller's position once placement and side to move have been accepted, then restarts
 * the owner's game line. Castling and en-passant text does not cause a rejection; an en-passant
 * square that does not fit the board is dropped. Writing walks the board from the eighth rank down
 * and picks castling letters that identify the right rook.
 */
#include "board/fen.h"

#include <cstdio>
#include <cstring>

#include "board/bitboard.h"
#include "search/thread_data.h"

// The index is the piece code: 1 to 6 for White, 9 to 14 for Black. Blanks fill the unused codes.
static const char fen_letters[] = " PNBRQK  pnbrqk ";

static const char* skip_blanks(const char* p)
{
    while (*p == ' ' || *p == '\t')
        p++;
    return p;
}

static bool is_field_end(char c) { return c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Placement into a cleared position; false for a board that cannot be held.
static bool read_placement(Position* pos, const char** text)
{
    const char* p = *text;
    int rank = 7, file = 0;
    int men[2] = {0, 0}, kings[2] = {0, 0}, pawns[2] = {0, 0};
    for (; !is_field_end(*p); p++) {
        char c = *p;
        if (c == '/') {
            if (--rank < 0)
                return false;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            // A full rank leaves file at 8, so one more man before the next slash fails the file >
            // 7 test.
            file += c - '0';
            if (file > 8)
                return false;
        } else if (const char* letter = std::strchr(fen_letters, c); letter && c != ' ') {
            int code = int(letter - fen_letters);
            int colour = piece_colour(code), type = piece_type(code);
            if (file > 7)
                return false;
            // Rejects a seventeenth man, a second king or a ninth pawn of one colour. A missing
            // king passes here; position_is_playable tests for that.
            if (++men[colour] > 16 || (type == KING && ++kings[colour] > 1) || (type == PAWN && ++pawns[colour] > 8))
                return false;
            board_put_piece(pos, colour, type, make_square(file, rank));
            file++;
        }
    }
    *text = p;
    return true;
}

// Keeps the en-passant square only where a double push just passed it.
static int checked_ep_square(const Position* pos, int sq)
{
    int side = pos->side_to_move;
    int wanted_rank = side == WHITE ? 5 : 2;
    int pawn_sq = side == WHITE ? sq - 8 : sq + 8;
    // The order matters: NO_SQUARE and the rank are tested before the board is indexed. With White
    // to move, e6 (44) needs a black pawn on e5 (36).
    if (sq == NO_SQUARE || square_rank(sq) != wanted_rank || pos->board[sq] != EMPTY
        || pos->board[pawn_sq] != piece_code(side ^ 1, PAWN))
        return NO_SQUARE;
    return sq;
}

int position_from_fen(Position* pos, const char* text)
{
    // Work is done on a copy, so an early return leaves *pos untouched. The owner is put back just
    // before the copy is stored.
    Position t = *pos;
    t.owner = nullptr;
    board_clear(&t);
    const char* p = skip_blanks(text);
    if (!read_placement(&t, &p))
        return 1;
    // Without its side the text names no position: keeping the previous
    // side would make it mean whatever came before.
    p = skip_blanks(p);
    if ((*p != 'w' && *p != 'b') || !is_field_end(p[1]))
        return 1;
    t.side_to_move = *p == 'w' ? WHITE : BLACK;
    p = skip_blanks(p + 1);
    char castling[8];
    int n = 0;
    // Characters beyond seven are read past but not kept, which leaves room for the terminator.
    for (; !is_field_end(*p); p++)
        if (n < 7)
            castling[n++] = *p;
    castling[n] = 0;
    board_set_castling(&t, castling);
    p = skip_blanks(p);
    int ep = NO_SQUARE;
    // "e3" gives 4 + 8 * 2 = 20. A file letter without a rank digit stays on the first rank and is
    // then dropped by checked_ep_square.
    if (*p >= 'a' && *p <= 'h') {
        ep = *p++ - 'a';
        if (*p >= '1' && *p <= '8')
            ep += 8 * (*p - '1');
    }
    t.ep_square = uint8_t(checked_ep_square(&t, ep));
    board_compute_keys(&t);

    t.owner = pos->owner;
    *pos = t;
    // History entries describe moves from the old position, so the owner's game line starts again
    // from empty.
    if (ThreadData* td = pos->owner) {
        td->history[0] = td->history[1] = HistoryEntry{};
        td->history_count = 0;
        td->ply = 1;
        td->last_move = MOVE_NONE;
    }
    return 0;
}

static char* write_castling(const Position* pos, char* out)
{
    static const char plain[4] = {'K', 'Q', 'k', 'q'};
    char* start = out;
    for (int right = 0; right < 4; right++) {
        if (!(pos->castling_rights & (1 << right)))
            continue;
        int colour = right >> 1, r = pos->castle_rook[right];
        // K or Q would suggest the outermost rook. If another rook of the colour stands further
        // out, the file letter is written instead: castling rook f1 with another on h1 gives "F".
        uint64_t beyond = (right & 1) ? ray_west[r] : ray_east[r];
        if (pieces_of(pos, colour, ROOK) & beyond)
            *out++ = char((colour == WHITE ? 'A' : 'a') + square_file(r));
        else
            *out++ = plain[right];
    }
    if (out == start)
        *out++ = '-';
    return out;
}

void position_to_fen(const Position* pos, char* out, int with_counters)
{
    char* p = out;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            int code = pos->board[make_square(file, rank)];
            if (!code) {
                empty++;
                continue;
            }
            if (empty)
                *p++ = char('0' + empty);
            empty = 0;
            *p++ = fen_letters[code];
        }
        if (empty)
            *p++ = char('0' + empty);
        if (rank)
            *p++ = '/';
    }
    *p++ = ' ';
    *p++ = pos->side_to_move == WHITE ? 'w' : 'b';
    *p++ = ' ';
    p = write_castling(pos, p);
    *p++ = ' ';
    if (pos->ep_square == NO_SQUARE) {
        *p++ = '-';
    } else {
        *p++ = char('a' + square_file(pos->ep_square));
        *p++ = char('1' + square_rank(pos->ep_square));
    }
    *p = 0;
    if (with_counters) {
        int moves = pos->owner ? pos->owner->history_count : 0;
        // Overwrites the terminator just written. The second number counts history entries, and is
        // 0 without an owner.
        std::snprintf(p, size_t(FEN_BUFFER_SIZE - (p - out)), " %d %d", pos->rule50, moves);
    }
}
