/*
 * Picks a weighted random move for a position from a sorted book file and decides whether the game
 * should play it. A probe bisects the file for the position's key, collects the run of entries
 * sharing it, reshapes their weights by the variety setting and maps a random number onto the
 * running sums. The chosen entry counts only if it matches a generated legal move. The game-level
 * routine tries two books in turn, each within its own depth, and makes and unmakes the result to
 * drop drawing moves.
 */
#include <cstdio>
#include <cstring>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "book/book.h"
#include "frontend/output.h"
#include "frontend/settings.h"
#include "platform/files.h"
#include "platform/random.h"
#include "search/thread_data.h"

// From- and to-square names, no promotion letter.
static void move_squares_text(Move m, char* out)
{
    square_text(move_to(m), square_text(move_from(m), out));
}

// Returns 0 on success like book_read_entry, whereas file_seek reports success as nonzero.
static int read_entry_at(FILE* f, int64_t index, BookEntry* e)
{
    if (!file_seek(f, index * BOOK_ENTRY_SIZE))
        return 1;
    return book_read_entry(f, e);
}

// Reads the entries of key into entries[]; returns their count (0 for none).
static int read_position_entries(FILE* f, uint64_t key, BookEntry* entries)
{
    int64_t count = file_length(f) / BOOK_ENTRY_SIZE;
    if (count < 1)
        return 0;
    // Bisection for the first entry whose key is not below the position's.
    int64_t lo = -1, hi = count - 1;
    // Holds entry hi throughout. Reading the last entry first covers a one-entry file and a key
    // above all others, which then fails the equality test after the loop.
    BookEntry candidate;
    if (read_entry_at(f, hi, &candidate))
        return 0;
    while (hi - lo > 1) {
        int64_t mid = (lo + hi) / 2;
        BookEntry e;
        if (read_entry_at(f, mid, &e))
            return 0;
        // Equality moves hi down too, so the search ends on the first of several equal keys: for 5
        // in 3, 5, 5, 9, hi goes from 3 to 1 and lo to 0.
        if (key <= e.key) {
            candidate = e;
            hi = mid;
        } else {
            lo = mid;
        }
    }
    if (candidate.key != key)
        return 0;
    // The last bisection read may have been of another entry, so the file is placed just after the
    // first match.
    if (!file_seek(f, (hi + 1) * BOOK_ENTRY_SIZE))
        return 0;
    int n = 0;
    entries[n++] = candidate;
    // The size test comes first because the read fills entries[n] before its key is compared; an
    // entry of another key may stay there, outside the count.
    while (n < BOOK_MAX_ENTRIES && book_read_entry(f, &entries[n]) == 0 && entries[n].key == key)
        n++;
    return n;
}

static uint32_t weight_total(const BookEntry* entries, int count)
{
    uint32_t total = 0;
    for (int i = 0; i < count; i++)
        total += entries[i].weight;
    return total;
}

// Needs at least one entry, with the top weight first. Weights 60 and 40 at variety 35 get a bonus
// of 6 and become 6600 and 4600, sum 11200; shares are scaled by the old total, so the sum need
// not be 10000.
uint32_t book_adjust_weights(const BookEntry* entries, int count, int variety, uint32_t* adjusted)
{
    int64_t total = weight_total(entries, count);
    // Variety 25 keeps the weights; every step above adds 1% of the top weight
    // to each move, every step below takes it away.
    int64_t bonus = (int64_t)(variety - 25) * entries[0].weight / 100;
    uint32_t sum = 0;
    for (int i = 0; i < count; i++) {
        int64_t a = total ? (entries[i].weight + bonus) * 10000 / total : 0;
        // A low variety can push a small weight below zero; it then gets no share.
        adjusted[i] = a > 0 ? (uint32_t)a : 0;
        sum += adjusted[i];
    }
    return sum;
}

uint32_t book_pick_point(uint32_t r, uint32_t sum)
{
    uint32_t x = r * 98765u + 123456789u; // wraps modulo 2^32
    // The remainder is at most 999, so a nonzero sum is never reached. For r = 0 it is 789, and a
    // sum of 10000 gives 7890. The product is formed in 64 bits to avoid wrapping.
    return (uint32_t)((uint64_t)(x % 1000) * sum / 1000);
}

int book_choose(const BookEntry* entries, int count, const uint32_t* adjusted, uint32_t pick)
{
    int chosen = 0;
    uint64_t below = 0;
    for (int i = 0; i < count; i++) {
        if (entries[i].weight == 0)
            continue;
        // The last entry starting below pick wins: with shares 6600 and 4600, pick 6600 stays on
        // entry 0 and 6601 moves to entry 1. Pick 0 leaves index 0.
        if (pick > below)
            chosen = i;
        below += adjusted[i];
    }
    return chosen;
}

// The generated legal move whose Polyglot form is book_move, else MOVE_NONE:
// a corrupt or foreign book can never send an impossible move.
static Move legal_book_move(Position* pos, uint16_t book_move)
{
    MoveRecord list[MAX_MOVES_PER_PLY];
    gen_moves_into(pos, list);
    // The legality test runs only on a move that already matches the book.
    for (MoveRecord* r = list; r->move != MOVE_LIST_END; r++)
        if (book_move_from_engine(pos, r->move) == book_move && is_legal(pos, pos->side_to_move, r->move))
            return r->move;
    return MOVE_NONE;
}

static void print_uci_book_line(Position* pos, const BookEntry* entries, int count)
{
    char line[BOOK_LINE_SIZE];
    const char* close = " )";
    int len = snprintf(line, sizeof line, "info string ( book moves are: ");
    for (int i = 0; i < count; i++) {
        if (entries[i].weight == 0)
            continue;
        char text[5];
        move_squares_text(book_move_to_engine(pos, entries[i].move), text);
        // Keeps room for four letters, a space and the closing text. After the 30-character
        // opening, 44 moves fit; later ones are left out of the line only, not out of the choice.
        if (len + 5 + (int)strlen(close) > BOOK_LINE_SIZE - 1)
            break;
        len += snprintf(line + len, sizeof line - len, "%s ", text);
    }
    snprintf(line + len, sizeof line - len, "%s", close);
    print_line(line);
}

static void print_console_book_lines(Position* pos, const BookEntry* entries, int count, const uint32_t* adjusted,
                                     uint32_t sum)
{
    uint32_t total = weight_total(entries, count);
    for (int i = 0; i < count; i++) {
        if (entries[i].weight == 0)
            continue;
        char text[5], line[BOOK_LINE_SIZE];
        move_squares_text(book_move_to_engine(pos, entries[i].move), text);
        // The caller has ruled out a zero total, but sum can still be 0 when every share was cut
        // to nothing.
        format_text(line, sizeof line, "  %s  cnt= %5d, weight= %5.2f%% -> %5.2f%%", text, entries[i].weight,
                    100.0 * entries[i].weight / total, sum ? 100.0 * adjusted[i] / sum : 0.0);
        print_line(line);
    }
}

Move book_probe(Position* pos, const char* file_name)
{
    if (!file_name || !file_name[0])
        return MOVE_NONE;
    FILE* f = open_file(file_name, "rb");
    if (!f)
        return MOVE_NONE;
    BookEntry entries[BOOK_MAX_ENTRIES];
    int count = read_position_entries(f, book_polyglot_key(pos), entries);
    fclose(f);
    if (count == 0)
        return MOVE_NONE;

    bool uci = engine_state.uci_mode == 1;
    bool console_lines = !uci && engine_state.noise < 9999.0f;
    if (uci)
        print_uci_book_line(pos, entries, count);
    uint32_t adjusted[BOOK_MAX_ENTRIES];
    uint32_t sum = book_adjust_weights(entries, count, settings.OwnBook_Variety, adjusted);
    // Must precede the console lines, which divide by this total.
    if (weight_total(entries, count) == 0)
        return MOVE_NONE;

    uint32_t pick = book_pick_point((uint32_t)engine_rand(), sum);
    int chosen = book_choose(entries, count, adjusted, pick);
    Move m = legal_book_move(pos, entries[chosen].move);
    if (console_lines) {
        print_console_book_lines(pos, entries, count, adjusted, sum);
        char text[5], line[BOOK_LINE_SIZE];
        move_squares_text(m, text);
        format_text(line, sizeof line, "selecting %s", text);
        print_line(line);
    }
    return m;
}

Move book_game_move(Position* pos)
{
    int h = pos->owner->history_count;
    Move m = MOVE_NONE;
    if (h < settings.OwnBook_Depth)
        m = book_probe(pos, settings.OwnBook_File);
    // The second book is asked when the first is past its depth or yields no move, not when its
    // move is dropped as a draw below.
    if (m == MOVE_NONE && h < settings.OwnBook2_Depth)
        m = book_probe(pos, settings.OwnBook2_File);
    if (m == MOVE_NONE)
        return MOVE_NONE;
    // A book knows nothing of the game so far: a move that repeats the
    // position or completes fifty moves is left to the search.
    make_move(pos, m);
    // Ply 0 applies the game-level rules, so a repetition counts only if the position has occurred
    // twice before.
    int drawn = is_draw(pos, 0);
    unmake_move(pos);
    if (drawn)
        return MOVE_NONE;
    char text[MOVE_TEXT_SIZE], line[BOOK_LINE_SIZE];
    // Relies on the move having been taken back: side_to_move is the mover again.
    move_to_coord(pos, pos->side_to_move, m, text);
    format_text(line, sizeof line, "%s book move is %s", engine_state.uci_mode == 1 ? "info string" : "", text);
    print_line(line);
    return m;
}
