/*
 * Translates between moves and text: coordinate and SAN spellings, a printed board, and two
 * parsers. Neither parser decodes notation in full; they generate the pseudo-legal moves and look
 * for a legal one that fits the text. parse_move_text compares the input with the spellings from
 * move_to_text_forms, while parse_uci_move compares squares and promotion flags. Move text depends
 * on the board before the move is made, and its castling and promotion style on the engine
 * settings.
 */
#include "board/movetext.h"

#include <cstdio>
#include <cstring>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/see.h"
#include "frontend/output.h"
#include "frontend/settings.h"
#include "search/thread_data.h"

// Diagram letters by piece code (a black pawn shows as "o").
static const char diagram_letters[] = "-PNBRQK--onbrqk-";
static const char san_letters[] = " PNBRQK";

// Returns the position of the terminator, so calls can be chained to write two squares in a row.
char* square_text(int sq, char* out)
{
    out[0] = char('a' + square_file(sq));
    out[1] = char('1' + square_rank(sq));
    out[2] = 0;
    return out + 2;
}

void print_board(const Position* pos)
{
    // A board row takes 18 characters: a space, eight pairs and a newline. The last 8 cover the
    // newline after the FEN, the six characters of the side line and its terminator.
    char text[FEN_BUFFER_SIZE + 8 * 18 + 8];
    position_to_fen(pos, text, 1);
    char* p = text + std::strlen(text);
    *p++ = '\n';
    for (int rank = 7; rank >= 0; rank--) {
        *p++ = ' ';
        for (int file = 0; file < 8; file++) {
            int sq = make_square(file, rank);
            // An empty square shows "+" when file plus rank is even, as on a1, which marks the
            // dark squares.
            int code = pos->board[sq];
            *p++ = ' ';
            *p++ = code ? diagram_letters[code] : ((file + rank) % 2 == 0 ? '+' : '-');
        }
        *p++ = '\n';
    }
    std::strcpy(p, pos->side_to_move == WHITE ? "white\n" : "black\n");
    print_line(text);
}

static bool is_castling(const Position* pos, Move m)
{
    // Reads the mover from the board, so it must be asked before the move is made.
    return move_flags(m) && piece_type(pos->board[move_from(m)]) == KING;
}

static int castle_rook_of(const Position* pos, int side, Move m)
{
    return pos->castle_rook[2 * side + ((m & FLAG_Q_OR_KINGSIDE) ? 0 : 1)];
}

static char promotion_letter(Move m) { return san_letters[promotion_type(move_flags(m))]; }

void move_to_coord(const Position* pos, int side, Move m, char* out)
{
    if (m == MOVE_NONE) {
        std::strcpy(out, "null");
        return;
    }
    int from = move_from(m), to = move_to(m);
    char* p = out;
    // A flagged move from the first or last rank must be castling, as a promoting pawn starts one
    // rank short of the edge.
    if (move_flags(m) && (square_rank(from) == 0 || square_rank(from) == 7)) {
        // Chess960 spells castling as the king moving to its rook's square, e1h1 rather than e1g1.
        if (engine_state.UCI_Chess960)
            to = castle_rook_of(pos, side, m);
        p = square_text(to, square_text(from, p));
    } else {
        p = square_text(to, square_text(from, p));
        if (move_flags(m)) {
            char letter = promotion_letter(m);
            // UCI mode gives e7e8q, other modes e7e8=Q.
            if (engine_state.uci_mode) {
                *p++ = char(letter - 'A' + 'a');
            } else {
                *p++ = '=';
                *p++ = letter;
            }
        }
    }
    *p = 0;
}

// The other men of the mover's type and colour that can legally reach to.
static uint64_t rivals(const Position* pos, int side, int type, int from, int to)
{
    uint64_t occ = occupancy(pos);
    // Looks outward from the target, which works because these pieces reach both ways. A king
    // yields 0 since its side has no second one.
    uint64_t reach = type == KNIGHT ? knight_attacks[to]
        : type == BISHOP            ? bishop_attacks(to, occ)
        : type == ROOK              ? rook_attacks(to, occ)
        : type == QUEEN             ? bishop_attacks(to, occ) | rook_attacks(to, occ)
                                    : 0;
    uint64_t others = reach & pieces_of(pos, side, type) & ~square_bit(from);
    uint64_t legal = 0;
    for (uint64_t b = others; b;) {
        int sq = pop_lsb(&b);
        // A pinned rival cannot make the move, so it does not force a longer SAN text.
        if (is_legal(pos, side, make_move_code(sq, to)))
            legal |= square_bit(sq);
    }
    return legal;
}

// The move belongs to the side to move and has not been made yet. The outputs are the coordinate
// text, the shortest SAN, and two alternatives whose use varies by kind of move; a form that does
// not apply is left empty.
void move_to_text_forms(const Position* pos, Move m, char* coord, char* san, char* by_file, char* by_rank)
{
    int side = pos->side_to_move;
    int from = move_from(m), to = move_to(m);
    int mover = piece_type(pos->board[from]);
    int victim = piece_type(pos->board[to]);
    move_to_coord(pos, side, m, coord);
    san[0] = by_file[0] = by_rank[0] = 0;

    if (mover == PAWN) {
        char suffix[3] = {0, 0, 0};
        if (move_flags(m)) {
            // Drops the promotion letter move_to_coord may have added, so that coord ends in "=Q"
            // style in both modes.
            coord[4] = 0;
            suffix[0] = '=';
            suffix[1] = promotion_letter(m);
        }
        char* p = san;
        if (square_file(from) != square_file(to)) {
            *p++ = char('a' + square_file(from));
            *p++ = 'x';
            // For a pawn capture this is the short form with two files: e4 takes d5 gives "ed".
            by_file[0] = char('a' + square_file(from));
            by_file[1] = char('a' + square_file(to));
            by_file[2] = 0;
        }
        square_text(to, p);
        std::strcat(coord, suffix);
        std::strcat(san, suffix);
        if (by_file[0])
            std::strcat(by_file, suffix);
    } else if (is_castling(pos, m)) {
        bool king_side = m & FLAG_Q_OR_KINGSIDE;
        std::strcpy(san, king_side ? "o-o" : "o-o-o");
        std::strcpy(by_file, king_side ? "O-O" : "O-O-O");
        // by_rank gets the castling spelling that coord did not use: e1g1 in Chess960 mode, e1h1
        // otherwise.
        int other = engine_state.UCI_Chess960 ? to : castle_rook_of(pos, side, m);
        square_text(other, square_text(from, by_rank));
    } else {
        char letter = san_letters[mover];
        const char* capture = victim ? "x" : "";
        char dest[3];
        square_text(to, dest);
        // These two name the file or the rank even when it is not needed, as in "Ngf3" and "N1f3",
        // so over-specified input can still match.
        std::snprintf(by_file, MOVE_TEXT_SIZE, "%c%c%s%s", letter, 'a' + square_file(from), capture, dest);
        std::snprintf(by_rank, MOVE_TEXT_SIZE, "%c%c%s%s", letter, '1' + square_rank(from), capture, dest);
        char which[3] = {0, 0, 0};
        if (uint64_t others = rivals(pos, side, mover, from, to)) {
            // The file is enough when no rival shares it: knights on b1 and f1 give "Nbd2". With
            // rooks on a1 and a5 the rank decides, "R1a3". If both are shared, the full square is
            // written.
            if (!(others & (FILE_A << square_file(from))))
                which[0] = char('a' + square_file(from));
            else if (!(others & (RANK_1 << (8 * square_rank(from)))))
                which[0] = char('1' + square_rank(from));
            else
                square_text(from, which);
        }
        std::snprintf(san, MOVE_TEXT_SIZE, "%c%s%s%s", letter, which, capture, dest);
    }

    MoveRecord rec = {m, 0, uint8_t(pos->board[from]), uint8_t(pos->board[to])};
    // Mate is also marked with "+". An empty form becomes a bare "+", which parse_move_text cuts
    // back to empty before comparing.
    if (move_gives_check(pos, side, &rec)) {
        for (char* form : {coord, san, by_file, by_rank})
            std::strcat(form, "+");
    }
}

static void cut_at_plus(char* text)
{
    if (char* plus = std::strchr(text, '+'))
        *plus = 0;
}

int parse_move_text(const char* text, Move* out)
{
    *out = MOVE_NONE;
    char typed[MOVE_TEXT_SIZE];
    // Check marks and annotations end the text. The bound of n + 2 leaves room for an inserted "="
    // and the terminator.
    size_t n = std::strcspn(text, "+#!?");
    if (n == 0 || n + 2 > sizeof(typed))
        return 0;
    std::memcpy(typed, text, n);
    typed[n] = 0;

    // Clearing bit 0x20 turns a lower-case letter into upper case.
    char last = typed[n - 1] & ~0x20;
    if (last == 'B' || last == 'N' || last == 'Q' || last == 'R') {
        // Promotions are brought to one spelling: "e8=q" becomes "e8=Q" and "e7e8q" becomes
        // "e7e8=Q". A final letter after anything else is left alone.
        char before = n > 1 ? typed[n - 2] : 0;
        if (before == '=') {
            typed[n - 1] = last;
        } else if (before >= '0' && before <= '9') {
            typed[n - 1] = '=';
            typed[n] = last;
            typed[n + 1] = 0;
        }
    }
    // Lets "O-O" and "0-0" both match the "o-o" form.
    for (char* c = typed; *c; c++)
        if (*c == 'O' || *c == '0')
            *c = 'o';

    Position* pos = &game_data->pos;
    int side = pos->side_to_move;
    MoveRecord list[MAX_MOVES_PER_PLY];
    gen_moves_into(pos, list);
    int matches = 0, coord_matches = 0;
    Move coord_move = MOVE_NONE, other_move = MOVE_NONE;
    for (MoveRecord* r = list; r->move != MOVE_LIST_END; r++) {
        char forms[5][MOVE_TEXT_SIZE];
        move_to_text_forms(pos, r->move, forms[0], forms[1], forms[2], forms[3]);
        // The plain SAN form: letter, destination, with or without the "x".
        forms[4][0] = 0;
        int mover = piece_type(r->piece);
        if (mover != PAWN && !is_castling(pos, r->move)) {
            forms[4][0] = san_letters[mover];
            square_text(move_to(r->move), forms[4] + 1);
        }
        int match = -1;
        // Coordinate text comes first, so match 0 means the input is the move's own coordinate
        // spelling.
        for (int f = 0; f < 5 && match < 0; f++) {
            cut_at_plus(forms[f]);
            if (forms[f][0] && std::strcmp(forms[f], typed) == 0)
                match = f;
        }
        // Form 4 has no "x", so for captures "Nxf3" is tried as well as "Nf3".
        if (match < 0 && forms[4][0] && r->captured) {
            char with_x[MOVE_TEXT_SIZE] = {forms[4][0], 'x'};
            std::strcpy(with_x + 2, forms[4] + 1);
            if (std::strcmp(with_x, typed) == 0)
                match = 4;
        }
        // Legality is tested after the text fits, and an illegal move does not count towards
        // ambiguity.
        if (match < 0 || !is_legal(pos, side, r->move))
            continue;
        matches++;
        if (match == 0) {
            coord_matches++;
            coord_move = r->move;
        } else {
            other_move = r->move;
        }
    }
    // A move's own coordinate text beats another move's alternative form (a
    // Chess960 king step onto the castling destination).
    if (coord_matches == 1 || matches == 1) {
        *out = coord_matches == 1 ? coord_move : other_move;
        return 1;
    }
    // Several legal fits without a single coordinate match give a message and MOVE_NONE. No fit at
    // all returns 0 silently.
    if (matches > 1) {
        std::fputs("ambiguous move\n", stdout);
        std::fflush(stdout);
    }
    return 0;
}

Move parse_uci_move(const Position* pos, const char* text)
{
    size_t n = std::strlen(text);
    // Length and ranges are checked before the characters are turned into squares.
    if (n < 4 || n > 5 || text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8' || text[2] < 'a'
        || text[2] > 'h' || text[3] < '1' || text[3] > '8')
        return MOVE_NONE;
    int from = make_square(text[0] - 'a', text[1] - '1');
    int to = make_square(text[2] - 'a', text[3] - '1');
    int promotion = 0;
    if (n == 5) {
        const char* letters = "qnbr";
        // Setting bit 0x20 accepts upper-case letters too. The position found in letters indexes
        // flags, so both must keep the same order.
        const char* l = std::strchr(letters, text[4] | 0x20);
        if (!l)
            return MOVE_NONE;
        static const int flags[4] = {FLAG_Q_OR_KINGSIDE, FLAG_N_OR_QUEENSIDE, FLAG_B, FLAG_R};
        promotion = flags[l - letters];
    }
    int side = pos->side_to_move;
    MoveRecord list[MAX_MOVES_PER_PLY];
    gen_moves_into(pos, list);
    for (MoveRecord* r = list; r->move != MOVE_LIST_END; r++) {
        Move m = r->move;
        if (move_from(m) != from)
            continue;
        // Castling fits the rook's square in both modes, and the king's target only outside
        // Chess960. A promotion needs its letter: "e7e8" fits no promoting move, and a letter on
        // any other move fails.
        bool match;
        if (is_castling(pos, m))
            match = !promotion
                && (to == castle_rook_of(pos, side, m) || (!engine_state.UCI_Chess960 && to == move_to(m)));
        else if (piece_type(r->piece) == PAWN && move_flags(m))
            match = to == move_to(m) && promotion == move_flags(m);
        else
            match = to == move_to(m) && !promotion;
        if (match && is_legal(pos, side, m))
            return m;
    }
    return MOVE_NONE;
}
