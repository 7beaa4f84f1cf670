#include "frontend/uci.h"

#include <cstring>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "frontend/console.h"
#include "frontend/held_commands.h"
#include "frontend/input_queue.h"
#include "frontend/options.h"
#include "frontend/output.h"
#include "frontend/settings.h"
#include "platform/random.h"
#include "search/diagnostics.h"
#include "search/search_control.h"
#include "search/thread_data.h"
#include "search/threads.h"
#include "search/tt.h"

uint8_t report_hold;
bool position_refused = false;

constexpr int OPTION_NAME_CHARS = 99;
constexpr int OPTION_VALUE_CHARS = FILE_NAME_BYTES + 1; // one more than a path keeps: longer is refused, not cut
constexpr int DEPTH_LIMIT_MAX = 66;
// In seconds, about 115 days, so in practice another limit or "stop" ends the search.
constexpr float UNLIMITED_TIME = 10000000.0f;

static bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Leading blanks are skipped and a line end also closes the word. With no word left the result is
// an empty string, not null, which callers use as the end of a list.
const char* next_word(const char* text)
{
    static char word[128];
    while (is_blank(*text))
        text++;
    int n = 0;
    while (n < int(sizeof word) - 1 && text[n] && text[n] != '\n' && text[n] != '\r' && !is_blank(text[n])) {
        word[n] = text[n];
        n++;
    }
    word[n] = 0;
    return word;
}

// The word after the first occurrence of keyword in args, or null.
static const char* word_after(const char* args, const char* keyword)
{
    const char* p = std::strstr(args, keyword);
    if (!p)
        return nullptr;
    // Steps over the one separator, but not past the terminator when the keyword ends the line;
    // the result is then an empty word. The word lies in next_word's static buffer, so it must be
    // used before the next lookup.
    p += std::strlen(keyword);
    return next_word(*p ? p + 1 : p);
}

// Copies [begin, end) into out of capacity chars + 1, cut to capacity.
static void copy_span(char* out, int capacity, const char* begin, const char* end)
{
    // A span whose end is not after its begin gives an empty string.
    int n = end > begin ? int(end - begin) : 0;
    if (n > capacity)
        n = capacity;
    std::memcpy(out, begin, size_t(n));
    out[n] = 0;
}

static void uci_setoption_command(const char* args)
{
    char name[OPTION_NAME_CHARS + 1] = "", value[OPTION_VALUE_CHARS + 1] = "";
    const char* name_key = std::strstr(args, "name");
    const char* value_key = std::strstr(args, "value");
    if (name_key) {
        // Option names may contain blanks, so the name runs up to "value" and not to the next
        // blank: "name Clear Log value 1" gives "Clear Log" and "1". The value runs to the end of
        // the line, blanks included.
        const char* begin = name_key + 4;
        while (is_blank(*begin))
            begin++;
        const char* end;
        if (value_key && value_key > name_key) {
            end = value_key;
            const char* v = value_key + 5;
            while (is_blank(*v))
                v++;
            copy_span(value, OPTION_VALUE_CHARS, v, v + std::strlen(v));
        } else {
            end = begin + std::strlen(begin);
        }
        // Drops the blanks between the name and "value", which would otherwise belong to the name.
        while (end > begin && is_blank(end[-1]))
            end--;
        if (!value_key || value_key > name_key)
            copy_span(name, OPTION_NAME_CHARS, begin, end);
    }
    uci_setoption(name, value);
    settings_commit();
}

static void uci_reply()
{
    char line[256];
    // From here on process_input_command sends every line to uci_command.
    engine_state.uci_mode = 1;
    format_text(line, sizeof line, "id name %s", ENGINE_NAME);
    print_line(line);
    format_text(line, sizeof line, "id author %s", ENGINE_AUTHOR);
    print_line(line);
    print_option_lines();
    print_line("uciok");
}

// Stops a search without its report; what arrived during it runs then.
static void end_search()
{
    stop_search_and_wait();
    run_held_commands();
}

static void uci_newgame()
{
    SearchControl& sc = search_control;
    end_search();
    game_data->history_count = 0;
    hash_clear();
    sc.generation = 0;
}

// A move token: a legal move of the position, castling also as the king
// taking its rook; a promotion without its letter makes a queen.
static Move token_to_move(Position* pos, const char* token)
{
    Move m = parse_uci_move(pos, token);
    // Only a four-character token is retried, so "e7e8" becomes "e7e8q"; an ordinary illegal move
    // fails the second time too.
    if (m == MOVE_NONE && std::strlen(token) == 4) {
        char queening[6];
        std::memcpy(queening, token, 4);
        queening[4] = 'q';
        queening[5] = 0;
        m = parse_uci_move(pos, queening);
    }
    return m;
}

static void uci_position(char* args)
{
    Position* pos = &game_data->pos;
    char* moves = std::strstr(args, "moves");
    if (moves)
        moves[moves > args ? -1 : 0] = 0;
    bool failed;
    if (std::strstr(args, "startpos"))
        failed = position_from_fen(pos, start_fen);
    else if (std::strstr(args, "fen"))
        failed = std::strlen(args) <= 4 || position_from_fen(pos, args + 4);
    else
        return;
    // A board that reads but that no game can go on from is refused too.
    failed = failed || !position_is_playable(pos);
    // A refused FEN leaves no game to play: searching the previous one would
    // answer a move of another game.
    position_refused = failed;
    if (failed) {
        char line[COMMAND_SIZE + 48];
        format_text(line, sizeof line, "info string position refused: %s", args);
        print_line(line);
        return;
    }
    if (moves) {
        // The first token that is not a legal move ends the list; the client
        // is told, since it believes the moves after it were played.
        const char* p = moves + 5;
        for (;;) {
            while (is_blank(*p))
                p++;
            const char* token = next_word(p);
            if (!*token)
                break;
            p += std::strlen(token);
            Move m = token_to_move(pos, token);
            if (m == MOVE_NONE) {
                char line[192];
                format_text(line, sizeof line, "info string illegal move %s in position, the moves from it on are ignored",
                            token);
                print_line(line);
                break;
            }
            make_game_move(pos, m);
        }
    }
    // Bounds the repetition scan.
    game_data->history[game_data->history_count].move = MOVE_NONE;
}

// The protocol gives milliseconds, while the search limits are in seconds: "1500" becomes 1.5.
static float ms_to_seconds(const char* word)
{
    return float(text_to_double(word) / 1000.0);
}

// The limits of the start-up switches (-d, -n) and the clock of a fresh
// engine's first "go" (the start-up level time: 5 s, or the switches'): every
// "go" starts from these and sets only what it names, so no limit, move time
// or clock of one "go" leaks into the next, and a "go" naming none searches
// the same way whatever came before it.
static int8_t base_depth_limit = DEPTH_LIMIT_MAX;
static uint64_t base_node_limit = 0;
static float base_clock = 0;

void uci_keep_switch_limits()
{
    const SearchControl& sc = search_control;
    base_depth_limit = sc.depth_limit;
    base_node_limit = sc.node_limit;
    base_clock = sc.level_time;
}

static void uci_go(const char* args)
{
    SearchControl& sc = search_control;
    // What arrived during a running search belongs before this "go".
    end_search();
    int side = game_data->pos.side_to_move;
    const char* w;
    sc.level_moves = 0;
    sc.increment = 0;
    sc.depth_limit = base_depth_limit;
    sc.node_limit = base_node_limit;
    sc.clock[WHITE] = sc.clock[BLACK] = base_clock;
    report_hold = 0;
    if ((w = word_after(args, "wtime"))) {
        float t = ms_to_seconds(w);
        sc.clock[WHITE] = t < 0 ? 0 : t;
    }
    if ((w = word_after(args, "btime"))) {
        float t = ms_to_seconds(w);
        sc.clock[BLACK] = t < 0 ? 0 : t;
    }
    if ((w = word_after(args, "winc")) && side == WHITE)
        sc.increment = ms_to_seconds(w);
    if ((w = word_after(args, "binc")) && side == BLACK)
        sc.increment = ms_to_seconds(w);
    if ((w = word_after(args, "movestogo"))) {
        int n = text_to_int(w);
        sc.level_moves = 40;
        sc.moves_to_go = int16_t(n < 1 ? 1 : n > 10000 ? 10000 : n);
        sc.depth_limit = DEPTH_LIMIT_MAX;
        sc.node_limit = 0;
    }
    if ((w = word_after(args, "depth"))) {
        // A depth that is missing, unreadable or below 1 still searches one
        // ply: a client always gets a move when there is one.
        int d = text_to_int(w);
        sc.level_moves = 1;
        sc.level_time = UNLIMITED_TIME;
        sc.depth_limit = int8_t(d < 1 ? 1 : d > DEPTH_LIMIT_MAX ? DEPTH_LIMIT_MAX : d);
    }
    if ((w = word_after(args, "nodes"))) {
        int64_t n = text_to_int(w);
        if (n < 1)
            n = 1;
        sc.level_moves = 1;
        sc.level_time = UNLIMITED_TIME;
        sc.node_limit = uint64_t(n + (40 - engine_rand() % 80) * n / 1000);
    }
    if ((w = word_after(args, "movetime"))) {
        sc.level_moves = 1;
        sc.increment = 0;
        sc.level_time = ms_to_seconds(w);
    }
    if (std::strstr(args, "infinite")) {
        sc.level_time = UNLIMITED_TIME;
        sc.increment = 0;
        sc.node_limit = 0;
        sc.depth_limit = DEPTH_LIMIT_MAX;
        sc.level_moves = 1;
        report_hold |= HOLD_INFINITE;
    }
    if (std::strstr(args, "ponder")) {
        sc.state = SEARCH_GO_PONDER;
        report_hold |= HOLD_PONDER;
    } else {
        sc.state = SEARCH_GO;
    }
}

static void uci_ponderhit()
{
    search_ponderhit();
    // Only the ponder bit goes: a search started with both "ponder" and "infinite" drops from 3 to
    // 2 and still waits for "stop".
    report_hold &= uint8_t(~HOLD_PONDER);
}

static void uci_stop()
{
    // Only raises the flag and does not wait for the search to end.
    if (search_control.state != SEARCH_IDLE)
        search_control.stop = 1;
    // Cleared even when idle, since a search that has already finished may still be held back.
    report_hold = 0;
}

static void uci_quit()
{
    end_search();
    engine_state.quit = 1;
}

// What a running search reads (the game, the options) is not changed under
// it, and what it writes (the tables its master builds) is not read meanwhile:
// the commands that change or show them wait for the search's end.
static bool waits_for_search_end(const char* word)
{
    return !std::strcmp(word, "position") || !std::strcmp(word, "setoption") || !std::strcmp(word, "_show");
}

static void hold_until_search_end(const char* command)
{
    if (hold_command(command))
        return;
    char line[160];
    format_text(line, sizeof line, "info string no room to keep this command until the search ends, ignored: %.80s",
                command);
    print_line(line);
}

static void execute_command(char* command)
{
    while (is_blank(*command))
        command++;
    char word[128];
    std::strcpy(word, next_word(command));
    char* args = command + std::strlen(word);
    if (*args)
        args++;
    if (search_control.state != SEARCH_IDLE && waits_for_search_end(word))
        hold_until_search_end(command);
    else if (!std::strcmp(word, "uci"))
        uci_reply();
    else if (!std::strcmp(word, "isready"))
        print_line("readyok");
    else if (!std::strcmp(word, "setoption"))
        uci_setoption_command(args);
    else if (!std::strcmp(word, "_show"))
        print_search_params();
    else if (!std::strcmp(word, "ucinewgame"))
        uci_newgame();
    else if (!std::strcmp(word, "position"))
        uci_position(args);
    else if (!std::strcmp(word, "go"))
        uci_go(args);
    else if (!std::strcmp(word, "ponderhit"))
        uci_ponderhit();
    else if (!std::strcmp(word, "stop"))
        uci_stop();
    else if (!std::strcmp(word, "quit"))
        uci_quit();
    // "debug" is accepted and changes nothing, like any unknown command.
}

void uci_command(char* command)
{
    if (!*command)
        return;
    char line[COMMAND_SIZE + 8];
    format_text(line, sizeof line, "CMD: %s", command);
    log_line(line);
    execute_command(command);
}

void run_held_commands()
{
    while (char* command = take_held_command())
        execute_command(command);
}

bool quit_at_input_end = false;
bool input_at_end = false;

// Nothing more can come: a search with limits of its own (depth, nodes,
// time) runs to its end and is reported, one that only "stop" could end
// (infinite, ponder) is stopped and reported; then the run ends as "quit"
// ends it.
static void end_of_input()
{
    if (engine_state.uci_mode != 1 || search_control.state == SEARCH_IDLE)
        uci_quit();
    else if (report_hold)
        uci_stop();
}

int process_input_command()
{
    input_queue_fill();
    char command[COMMAND_SIZE];
    int r = input_queue_take(command);
    if (r < 0) {
        input_at_end = true;
        if (quit_at_input_end)
            end_of_input();
        return 0;
    }
    if (r == 0)
        return 0;
    command[std::strcspn(command, "\r\n")] = 0;
    if (engine_state.uci_mode == 1 || !std::strcmp(command, "uci"))
        uci_command(command);
    else if (engine_state.uci_mode == 0)
        console_command(command);
    return 1;
}
