/*
 * Runs one line of console input: the line is split into words, the first word is looked up in a
 * table of handlers, and a word that matches no entry is tried as a move. Handlers act on the
 * shared game block, settings and search control, many by passing straight on to the console game
 * functions. Those that want a search only set the state that asks for one and return. While that
 * state is not idle, nearly all input is dropped, so handlers that change the game do not run
 * beside a search.
 */
#include "frontend/console.h"

#include <cstdio>
#include <cstring>

#include "board/bitboard.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "board/see.h"
#include "book/book.h"
#include "eval/hce.h"
#include "frontend/console_game.h"
#include "frontend/engine_mode.h"
#include "frontend/options.h"
#include "frontend/output.h"
#include "frontend/pv_line.h"
#include "frontend/settings.h"
#include "search/diagnostics.h"
#include "search/perft.h"
#include "search/search_control.h"
#include "search/thread_data.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "search/tt.h"

constexpr int DEPTH_LIMIT_MAX = 66;
constexpr float CONSOLE_SEARCH_TIME = 99999.0f;
constexpr int PERFT_DEPTH_MAX = 20;
constexpr int PV_LAST_PLY = 66;

// Moves made and taken back on the game block ("pv", "perft") overwrite the
// stored line beyond the current point; a copy keeps it for "]" and "jump".
struct SavedLine {
    // Two entries more than the longest line that "pv" plays out, so its 66 moves stay within the
    // copy.
    HistoryEntry entries[PV_LAST_PLY + 2];
    int from;
    int count;
};

// Copies from the current point onward, cut off at the end of the history array: with 10 slots
// left it takes 10 entries, otherwise 68. Call it before the first move is made, because the start
// index is the history count at that moment.
static void save_line(SavedLine* s)
{
    s->from = game_data->history_count;
    s->count = HISTORY_SIZE - s->from < PV_LAST_PLY + 2 ? HISTORY_SIZE - s->from : PV_LAST_PLY + 2;
    std::memcpy(s->entries, &game_data->history[s->from], sizeof(HistoryEntry) * size_t(s->count));
}

// Writes back to the saved index, not to the current history count. Call it once the trial moves
// are taken back, since their entries occupy the same slots.
static void restore_line(const SavedLine* s)
{
    std::memcpy(&game_data->history[s->from], s->entries, sizeof(HistoryEntry) * size_t(s->count));
}

static void split_words(const char* line, ConsoleCommand* c)
{
    // Clearing everything first leaves missing words as empty strings and terminates each stored
    // word, as the copy below never writes the last byte.
    std::memset(c->word, 0, sizeof c->word);
    c->line = line;
    const char* p = line;
    for (int w = 0; w < CONSOLE_WORDS; w++) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p)
            return;
        int n = 0;
        // An overlong word is cut to fit, but the scan still runs to its end, so the remainder is
        // not taken for the next word.
        for (; *p && *p != ' ' && *p != '\t'; p++)
            if (n < CONSOLE_WORD_SIZE - 1)
                c->word[w][n++] = *p;
    }
}

// Anything the search depends on, such as limits or the self-play flag, must be set before this
// call.
static void request_search()
{
    search_control.state = SEARCH_GO;
}

static void cmd_quit(const ConsoleCommand*)
{
    stop_search_and_wait();
    engine_state.quit = 1;
}

// Only raises the flag and returns at once, whereas "quit" waits for the search to end.
static void cmd_stop(const ConsoleCommand*)
{
    search_control.stop = 1;
}

static void cmd_new(const ConsoleCommand*)
{
    console_new_game();
}

static void cmd_fen(const ConsoleCommand* c)
{
    const char* fen = std::strstr(c->line, "fen");
    // Steps over the separator after the command word; a bare "fen" passes an empty string instead
    // of reading past the terminator.
    console_set_fen(fen[3] ? fen + 4 : fen + 3);
}

static void cmd_mv(const ConsoleCommand*)
{
    engine_move = 1;
    request_search();
}

// "go" and "an": fixed time long enough never to end the search, to the
// depth given (1 to 65) or 66.
static void cmd_go(const ConsoleCommand* c)
{
    SearchControl& sc = search_control;
    int d = text_to_int(c->word[1]);
    sc.depth_limit = int8_t(d >= 1 && d < DEPTH_LIMIT_MAX ? d : DEPTH_LIMIT_MAX);
    sc.level_moves = 1;
    sc.level_time = CONSOLE_SEARCH_TIME;
    // Higher hash modes keep the table's contents from one search to the next.
    if (sc.hash_mode <= 1)
        hash_clear();
    request_search();
}

static void cmd_board(const ConsoleCommand*)
{
    show_board();
}

static void cmd_self(const ConsoleCommand*)
{
    settings.Ponder = 0;
    self_play = 1;
    request_search();
}

static void cmd_get(const ConsoleCommand* c)
{
    console_get_epd(c->word[1]);
}

// The line stored in the table from the game position, in SAN.
static void cmd_pv(const ConsoleCommand*)
{
    Position* pos = &game_data->pos;
    SavedLine saved;
    save_line(&saved);
    uint16_t pv[PV_LAST_PLY + 4] = {};
    // The line is filled from index 1, matching the ply count of the loop below.
    hash_pv(pos, 1, pv);
    char text[(PV_LAST_PLY + 1) * MOVE_TEXT_SIZE] = "";
    int made = 0;
    for (int ply = 1; ply <= PV_LAST_PLY && pv[ply] != MOVE_NONE; ply++) {
        char coord[MOVE_TEXT_SIZE], san[MOVE_TEXT_SIZE], by_file[MOVE_TEXT_SIZE], by_rank[MOVE_TEXT_SIZE];
        // The text has to be made before the move is, because SAN depends on the position the move
        // is played from.
        move_to_text_forms(pos, pv[ply], coord, san, by_file, by_rank);
        std::strcat(text, san);
        std::strcat(text, " ");
        make_move(pos, pv[ply]);
        made++;
    }
    std::printf("PV: %s\n\n", text);
    std::fflush(stdout);
    // Shows the position at the end of the line, before the moves are taken back.
    print_board(pos);
    while (made-- > 0)
        unmake_move(pos);
    restore_line(&saved);
}

static void cmd_trace(const ConsoleCommand* c)
{
    int n = text_to_int(c->word[1]);
    // Clamped before narrowing to a byte: 300 becomes 255, where a plain cast would give 44.
    engine_state.trace = uint8_t(n < 0 ? 0 : n > 255 ? 255 : n);
}

static void cmd_ev(const ConsoleCommand*)
{
    print_last_move_and_eval();
}

static void cmd_sp(const ConsoleCommand*)
{
    evaluate_hce(game_data, game_data->pos.side_to_move, 1, 2);
}

static void cmd_lmr(const ConsoleCommand*)
{
    print_search_params();
}

static void cmd_undo(const ConsoleCommand*)
{
    console_undo();
}

static void cmd_redo(const ConsoleCommand*)
{
    console_redo();
}

static void cmd_load(const ConsoleCommand* c)
{
    console_load_pgn(c->word[1], c->word[2]);
}

static void cmd_save(const ConsoleCommand*)
{
    console_save_pgn();
}

static void cmd_jump(const ConsoleCommand* c)
{
    console_jump(text_to_int(c->word[1]));
}

static void cmd_edit(const ConsoleCommand*)
{
    console_edit_board();
}

static void cmd_book(const ConsoleCommand*)
{
    Position* pos = &game_data->pos;
    book_probe(pos, settings.OwnBook_File);
    print_line("");
    book_probe(pos, settings.OwnBook2_File);
    print_line("");
}

static void cmd_tag(const ConsoleCommand*)
{
    engine_state.tag_key = game_data->pos.key;
}

// Counts the move paths of depth n (at most 20; 0 for a missing or
// non-positive count, which counts the empty path).
static void cmd_perft(const ConsoleCommand* c)
{
    ThreadData* g = game_data;
    int n = text_to_int(c->word[1]);
    n = n < 0 ? 0 : n > PERFT_DEPTH_MAX ? PERFT_DEPTH_MAX : n;
    SavedLine saved;
    save_line(&saved);
    search_prepare();
    timer_mark(1);
    // The count printed below is read from this field, so it has to start from zero.
    g->nodes = 0;
    perft(g, g->pos.side_to_move, 1, n);
    timer_mark(0);
    restore_line(&saved);
    double count = double(g->nodes), t = search_control.elapsed;
    char line[128];
    // The added millisecond keeps the rate finite when a shallow count takes no measurable time.
    format_text(line, sizeof line, "visited %0.0f nodes in %0.3f seconds, nps= %0.0f", count, t, count / (t + 0.001));
    print_line(line);
}

// Every man that the other colour attacks, with what its cheapest capture gains.
static void cmd_swap(const ConsoleCommand*)
{
    const Position* pos = &game_data->pos;
    for (int sq = 0; sq < 64; sq++) {
        int code = pos->board[sq];
        if (!code)
            continue;
        int enemy = piece_colour(code) ^ 1;
        if (!is_square_attacked(pos, sq, enemy))
            continue;
        // No capturing square is given, only the target.
        std::printf("sq= %c%c, swap1= %4d\n", 'a' + square_file(sq), '1' + square_rank(sq),
                    int(see_move(pos, enemy, NO_SQUARE, sq)));
    }
    std::fflush(stdout);
}

static void cmd_set(const ConsoleCommand* c)
{
    console_set(c);
}

static void cmd_move(const ConsoleCommand* c)
{
    console_play_move(c->word[1]);
}

struct ConsoleEntry {
    const char* name;
    void (*run)(const ConsoleCommand*);
};

// Names are matched whole and case-sensitively; several handlers serve two names, such as "go" and
// "an".
static const ConsoleEntry console_commands[] = {
    {"quit", cmd_quit},   {".", cmd_stop},      {"new", cmd_new},     {"fen", cmd_fen},     {"mv", cmd_mv},
    {"go", cmd_go},       {"an", cmd_go},       {"bd", cmd_board},    {"self", cmd_self},   {"get", cmd_get},
    {"pv", cmd_pv},       {"trace", cmd_trace}, {"ev", cmd_ev},       {"sp", cmd_sp},       {"lmr", cmd_lmr},
    {"undo", cmd_undo},   {"[", cmd_undo},      {"]", cmd_redo},      {"load", cmd_load},   {"save", cmd_save},
    {"jump", cmd_jump},   {"edit", cmd_edit},   {"book", cmd_book},   {"tag", cmd_tag},     {"perft", cmd_perft},
    {"swap", cmd_swap},   {"set", cmd_set},     {"move", cmd_move},
};

void console_command(const char* line)
{
    ConsoleCommand c;
    split_words(line, &c);
    const char* name = c.word[0];
    if (!name[0])
        return;
    // A running search reads the game and the settings: only "quit" and "." act.
    if (search_control.state != SEARCH_IDLE && std::strcmp(name, "quit") && std::strcmp(name, "."))
        return;
    for (const ConsoleEntry& e : console_commands) {
        if (!std::strcmp(name, e.name)) {
            e.run(&c);
            return;
        }
    }
    // Reached by input such as "e2e4", so moves need no command word; a new command name takes
    // precedence over a move spelled the same.
    console_play_move(name);
}
