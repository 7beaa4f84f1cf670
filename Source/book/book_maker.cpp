#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "book/book.h"
#include "book/pgn_token.h"
#include "frontend/output.h"
#include "frontend/settings.h"
#include "platform/files.h"
#include "search/thread_data.h"
#include "tools/tool_files.h"

// One counted (position, move) pair, from the view of the side that moved.
struct BookNode {
    uint64_t key;
    uint32_t wins;
    uint32_t losses;
    uint32_t draws;
    uint16_t move; // Polyglot form, fixed while the position is at hand
    BookNode* next;
};

constexpr int BOOK_BUCKETS = 16384; // indexed by the top 14 bits of the key
constexpr int BOOK_MAX_PLIES = 35;  // lines are read while no more plies are counted
constexpr int PGN_LINE_SIZE = 1024;
constexpr int BOOK_TOP_WEIGHT = 60000;
static const char book_file_name[] = "tmp_book.bin";

enum GameResult { RESULT_NONE, WHITE_WON, BLACK_WON, DRAWN };

struct PgnGame {
    int result;
    int plies;
    int brace_depth;
    int variation_depth;
    bool over; // a move could not be read: the rest of the game is not counted
};

static BookNode* buckets[BOOK_BUCKETS];
static int node_count;

static void free_nodes()
{
    for (BookNode*& head : buckets)
        while (head) {
            BookNode* next = head->next;
            std::free(head);
            head = next;
        }
}

// Adds the outcome (+1, 0, -1) to the node of (key, move); 1 when out of memory.
static int count_move(uint64_t key, uint16_t move, int outcome)
{
    BookNode** link = &buckets[key >> 50];
    while (*link && (*link)->key < key)
        link = &(*link)->next;
    for (; *link && (*link)->key == key; link = &(*link)->next)
        if ((*link)->move == move)
            break;
    BookNode* node = *link;
    if (!node || node->key != key) {
        node = (BookNode*)std::calloc(1, sizeof(BookNode));
        if (!node)
            return 1;
        node->key = key;
        node->move = move;
        node->next = *link;
        *link = node;
        node_count++;
    }
    if (outcome > 0)
        node->wins++;
    else if (outcome < 0)
        node->losses++;
    else
        node->draws++;
    return 0;
}

static void start_game(PgnGame* game, const char* line)
{
    position_from_fen(&game_data->pos, start_fen);
    game->result = strstr(line, "1-0")   ? WHITE_WON
                   : strstr(line, "0-1") ? BLACK_WON
                   : strstr(line, "1/2") ? DRAWN
                                         : RESULT_NONE;
    game->plies = 0;
    game->brace_depth = 0;
    game->variation_depth = 0;
    game->over = false;
}

// Where the move text of a token starts (so 12.Nf3 gives Nf3), or nullptr for
// move numbers and results.
static const char* move_text_start(const char* token)
{
    for (const char* c = token; *c; c++)
        if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (c[0] == '0' && c[1] == '-'))
            return c;
    return nullptr;
}

// Counts one move of the game; 1 when out of memory.
static int read_move(PgnGame* game, const char* start)
{
    // Room for the reader's one extra character; a longer token is no move.
    char text[MOVE_TEXT_SIZE + 1];
    size_t len = strlen(start);
    if (len >= MOVE_TEXT_SIZE) {
        game->over = true;
        return 0;
    }
    memcpy(text, start, len + 1);
    // Annotation marks and the mate sign are not part of the move.
    while (len > 0 && (text[len - 1] == '!' || text[len - 1] == '?' || text[len - 1] == '#'))
        text[--len] = 0;
    Position* pos = &game_data->pos;
    uint64_t key = book_polyglot_key(pos);
    int side = pos->side_to_move;
    int outcome = game->result == DRAWN ? 0 : (game->result == WHITE_WON) == (side == WHITE) ? 1 : -1;
    Move m;
    if (!parse_move_text(text, &m)) {
        game->over = true;
        return 0;
    }
    game->plies++;
    uint16_t book_move = book_move_from_engine(pos, m);
    make_game_move(pos, m);
    return count_move(key, book_move, outcome);
}

// Reads the move text of one line; 1 when out of memory.
static int read_movetext(PgnGame* game, const char* line)
{
    for (const char* t = pgn_next_token(line); t && !game->over; t = pgn_next_token(nullptr)) {
        if (t[0] == '$')
            continue;
        if (game->brace_depth > 0) {
            // Inside a comment only the braces mean anything.
            if (t[0] == '{')
                game->brace_depth++;
            else if (t[0] == '}')
                game->brace_depth--;
            continue;
        }
        if (t[0] == ';') // a comment to the end of the line
            return 0;
        if (t[0] == '{')
            game->brace_depth++;
        else if (t[0] == '(')
            game->variation_depth++;
        else if (t[0] == ')') {
            if (game->variation_depth > 0)
                game->variation_depth--;
        } else if (t[0] != '}' && game->variation_depth == 0) {
            const char* start = move_text_start(t);
            if (start && read_move(game, start))
                return 1;
        }
    }
    return 0;
}

// Counts the games of the file; 1 when out of memory.
static int count_games(FILE* pgn, int* games)
{
    PgnGame game = {};
    char line[PGN_LINE_SIZE];
    while (fgets(line, PGN_LINE_SIZE - 1, pgn)) {
        size_t len = strlen(line);
        if (len > 0 && line[len - 1] == '\n')
            line[--len] = 0;
        if (len > 0 && line[len - 1] == '\r')
            line[--len] = 0;
        if (strstr(line, "[Result")) {
            start_game(&game, line);
            if (++*games % 1024 == 0) {
                putchar('.');
                fflush(stdout);
            }
            continue;
        }
        if (game.brace_depth == 0 && (line[0] == ';' || line[0] == '['))
            continue;
        if (game.result == RESULT_NONE || game.plies > BOOK_MAX_PLIES)
            continue;
        if (read_movetext(&game, line))
            return 1;
    }
    return 0;
}

// Writes the qualifying moves of one position, best first.
static void write_position(FILE* out, const BookNode* first, const BookNode* end)
{
    BookEntry entries[BOOK_MAX_ENTRIES];
    int64_t scores[BOOK_MAX_ENTRIES];
    int n = 0;
    int64_t best = 0;
    for (const BookNode* node = first; node != end && n < BOOK_MAX_ENTRIES; node = node->next) {
        int64_t score = (int64_t)node->draws + 4 * (int64_t)node->wins - 2 * (int64_t)node->losses;
        if (node->wins < 3 || score < 10)
            continue;
        entries[n] = BookEntry{node->key, node->move, 0, 0};
        scores[n++] = score;
        if (score > best)
            best = score;
    }
    for (int i = 0; i < n; i++)
        entries[i].weight = (uint16_t)(best > BOOK_TOP_WEIGHT ? scores[i] * BOOK_TOP_WEIGHT / best : scores[i]);
    qsort(entries, n, sizeof(BookEntry), book_entry_compare);
    for (int i = 0; i < n; i++)
        book_write_entry(out, &entries[i]);
}

// Bucket order is key order, and each list is sorted, so the file comes out
// in ascending key order as the probe's bisection needs.
static void write_book(FILE* out)
{
    for (const BookNode* head : buckets)
        for (const BookNode* first = head; first;) {
            const BookNode* end = first->next;
            while (end && end->key == first->key)
                end = end->next;
            write_position(out, first, end);
            first = end;
        }
}

void book_make_from_pgn()
{
    const char* name = engine_state.pgn_file;
    if (same_file(name, book_file_name)) {
        printf(" the games must not come from %s\n", book_file_name);
        exit(1);
    }
    FILE* pgn = open_or_exit(name, "r");
    free_nodes();
    node_count = 0;
    char line[FILE_NAME_BYTES + 64];
    format_text(line, sizeof line, " Creating file %s from games in %s", book_file_name, name);
    print_line(line);

    int games = 0;
    int failed = count_games(pgn, &games);
    fclose(pgn);
    if (failed) {
        free_nodes();
        return;
    }
    printf("\nwriting book file ...");
    remove(book_file_name);
    FILE* out = open_or_exit(book_file_name, "wb");
    write_book(out);
    fclose(out);
    printf("\nngames= %d, nmoves= %d\n", games, node_count);
    printf("done\n\n");
    fflush(stdout);
    free_nodes();
}
