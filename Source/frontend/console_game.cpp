#include "frontend/console_game.h"

#include <cstdio>
#include <cstring>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "frontend/console.h"
#include "frontend/input_queue.h"
#include "frontend/output.h"
#include "frontend/pv_line.h"
#include "frontend/settings.h"
#include "frontend/uci.h"
#include "platform/files.h"
#include "platform/sleep.h"
#include "search/search_control.h"
#include "search/thread_data.h"
#include "search/tt.h"
#include "tools/tool_files.h"

constexpr int PGN_LINE_CHARS = 1022; // characters kept of a PGN line
constexpr int PGN_TOKEN_CHARS = 31;
constexpr int EPD_LINE_CHARS = 254;  // "test.epd"
constexpr int EPD_ID_CHARS = 78;
constexpr int EDIT_LINE_CHARS = 77;
constexpr int SAN_PER_LINE = 11;

static void reset_clocks()
{
    search_control.clock[WHITE] = search_control.clock[BLACK] = search_control.level_time;
}

void show_board()
{
    if (engine_state.debug)
        print_last_move_and_eval();
    print_board(&game_data->pos);
}

// The move stored at the current point of the game line, when it can be made
// there: the line beyond the point may be stale (a move played since), and a
// stale move must never reach make_move.
static Move stored_move()
{
    const ThreadData* g = game_data;
    const Position* pos = &g->pos;
    Move m = g->history[g->history_count].move;
    int side = pos->side_to_move;
    if (m == MOVE_NONE || !hash_move_is_pseudo_legal(pos, side, m) || !is_legal(pos, side, m))
        return MOVE_NONE;
    return m;
}

void console_new_game()
{
    position_from_fen(&game_data->pos, start_fen);
    print_board(&game_data->pos);
    reset_clocks();
}

// A new board becomes the game, with an empty game line.
static void set_game_board(const Position* board)
{
    ThreadData* g = game_data;
    g->pos = *board;
    g->pos.owner = g;
    g->history[0] = g->history[1] = HistoryEntry{};
    g->history_count = 0;
    g->ply = 1;
    g->last_move = MOVE_NONE;
}

// A board no game can go on from is refused like an unreadable one: the game
// stays as it was.
static void set_game_fen(const char* fen)
{
    Position board = game_data->pos;
    board.owner = nullptr;
    if (!position_from_fen(&board, fen) && position_is_playable(&board))
        set_game_board(&board);
    else
        print_line("position refused");
}

void console_set_fen(const char* fen)
{
    // No text at all would read as an empty board.
    if (fen[std::strspn(fen, " \t")])
        set_game_fen(fen);
    print_board(&game_data->pos);
}

void console_play_move(const char* text)
{
    ThreadData* g = game_data;
    Move m;
    if (!parse_move_text(text, &m)) {
        char squares[5];
        square_text(move_to(m), square_text(move_from(m), squares));
        std::printf("invalid: %s\n", squares);
        std::fflush(stdout);
        return;
    }
    char line[CONSOLE_WORD_SIZE + 32];
    format_text(line, sizeof line, "%d. move %s", g->history_count / 2 + 1, text);
    print_line(line);
    Move stored = g->history[g->history_count].move;
    make_game_move(&g->pos, m);
    // Another move than the stored one starts a new line.
    if (g->history[g->history_count - 1].move != stored)
        g->history[g->history_count].move = MOVE_NONE;
    show_board();
}

void console_undo()
{
    if (game_data->history_count == 0)
        return;
    unmake_move(&game_data->pos);
    show_board();
}

void console_redo()
{
    ThreadData* g = game_data;
    Position* pos = &g->pos;
    Move m = stored_move();
    if (m == MOVE_NONE)
        return;
    char move[MOVE_TEXT_SIZE], line[64];
    move_to_coord(pos, pos->side_to_move, m, move);
    format_text(line, sizeof line, "%d%s move %s", g->history_count / 2 + 1,
                pos->side_to_move == WHITE ? "." : "...", move);
    print_line(line);
    make_game_move(pos, m);
    show_board();
}

// Replays the stored line up to the start of move n; any n, the line's ends
// bound it (the move number, not the history count, is compared: 2n - 2
// overflows for the largest n).
void console_jump(int move_number)
{
    ThreadData* g = game_data;
    while (g->history_count > 0)
        unmake_move(&g->pos);
    Move m;
    while (g->history_count / 2 + 1 < move_number && (m = stored_move()) != MOVE_NONE)
        make_game_move(&g->pos, m);
    print_board(&g->pos);
}

void console_get_epd(const char* id)
{
    char wanted[EPD_ID_CHARS + 1];
    format_text(wanted, sizeof wanted, "id \"%s\"", id);
    if (FILE* f = std::fopen("test.epd", "r")) {
        char line[EPD_LINE_CHARS + 1];
        bool cut;
        while (read_whole_line(f, line, sizeof line, &cut) >= 0) {
            if (line[0] == ';' || line[0] == ' ' || !std::strstr(line, wanted))
                continue;
            print_line(line);
            if (std::strlen(line) > 8)
                set_game_fen(line);
            break;
        }
        std::fclose(f);
    }
    print_board(&game_data->pos);
    hash_clear();
}

// The position of a "[FEN " tag line: the text between its first two quotes.
static void set_pgn_fen(const char* line)
{
    const char* begin = std::strchr(line, '"');
    const char* end = begin ? std::strchr(begin + 1, '"') : nullptr;
    if (!end)
        return;
    char fen[PGN_LINE_CHARS + 1];
    int n = int(end - begin - 1);
    std::memcpy(fen, begin + 1, size_t(n));
    fen[n] = 0;
    set_game_fen(fen);
}

// Makes the moves of one PGN token ("12.Nf3" gives Nf3); tokens without a
// letter (numbers, results) are passed over. False for a move it cannot read.
static bool play_pgn_token(const char* token)
{
    while (*token && !((*token | 0x20) >= 'a' && (*token | 0x20) <= 'z'))
        token++;
    if (!*token)
        return true;
    char text[PGN_TOKEN_CHARS + 1];
    set_text_field(text, token);
    Move m;
    if (!parse_move_text(text, &m)) {
        char line[64];
        format_text(line, sizeof line, "can't parse move '%s'", text);
        print_line(line);
        return false;
    }
    make_game_move(&game_data->pos, m);
    return true;
}

// One line of the wanted game. Brace comments may span lines; a comment
// separates the text around it like a blank. False once a move was refused.
static bool read_pgn_line(const char* line, bool* in_comment)
{
    if (std::strstr(line, "[FEN ")) {
        set_pgn_fen(line);
        return true;
    }
    if (line[0] == '[' && !*in_comment)
        return true;
    char text[PGN_LINE_CHARS + 1];
    int n = 0;
    for (const char* p = line; *p; p++) {
        if (*in_comment) {
            *in_comment = *p != '}';
        } else if (*p == '{') {
            *in_comment = true;
            text[n++] = ' ';
        } else {
            text[n++] = *p;
        }
    }
    text[n] = 0;
    char* rest = nullptr;
    for (char* t = strtok_r(text, " \t", &rest); t; t = strtok_r(nullptr, " \t", &rest))
        if (!play_pgn_token(t))
            return false;
    return true;
}

void console_load_pgn(const char* file, const char* tag)
{
    std::printf("loading %s, tag %s\n", file, tag);
    std::fflush(stdout);
    FILE* f = open_file(file, "r");
    if (!f) {
        reset_clocks();
        return;
    }
    position_from_fen(&game_data->pos, start_fen);
    // Without a tag the wanted game is the first; with one, the game of the
    // first line holding it, read from that line on.
    bool wanted = !tag[0], in_comment = false;
    int events = 0; // "[Event " lines of the wanted game so far
    char line[PGN_LINE_CHARS + 1];
    bool cut;
    while (read_whole_line(f, line, sizeof line, &cut) >= 0) {
        bool tag_line = false;
        if (!wanted) {
            if (!std::strstr(line, tag))
                continue;
            wanted = tag_line = true;
            events = 1;
        }
        if (!tag_line && std::strstr(line, "[Event ") && events++ > 0)
            break; // the next game begins
        if (!read_pgn_line(line, &in_comment))
            break;
    }
    std::fclose(f);
    game_data->history[game_data->history_count].move = MOVE_NONE;
    print_board(&game_data->pos);
    reset_clocks();
}

void console_save_pgn()
{
    FILE* f = std::fopen("tmp.pgn", "a");
    if (!f)
        return;
    ThreadData* g = game_data;
    Position* pos = &g->pos;
    int moves = g->history_count;
    while (g->history_count > 0)
        unmake_move(pos);
    std::fputs("[Event \"Unknown\"]\n", f);
    for (int i = 0; i < moves; i++) {
        Move m = g->history[i].move;
        char coord[MOVE_TEXT_SIZE], san[MOVE_TEXT_SIZE], by_file[MOVE_TEXT_SIZE], by_rank[MOVE_TEXT_SIZE];
        move_to_text_forms(pos, m, coord, san, by_file, by_rank);
        std::fprintf(f, "%s ", san);
        make_move(pos, m);
        if ((i + 1) % SAN_PER_LINE == 0)
            std::fputc('\n', f);
    }
    std::fputs("\n\n", f);
    std::fclose(f);
}

// The next input line, waiting for it, through the input queue that every
// command comes through, so that no line is lost or taken out of turn.
// False at the end of the input.
static bool wait_input_line(char* line, int size)
{
    char command[COMMAND_SIZE];
    for (;;) {
        input_queue_fill();
        int r = input_queue_take(command);
        if (r < 0)
            return false;
        if (r > 0) {
            command[std::strcspn(command, "\r\n")] = 0;
            copy_text_field(line, unsigned(size), command);
            return true;
        }
        sleep_ms(1);
    }
}

static void empty_square(Position* pos, int sq)
{
    int code = pos->board[sq];
    if (!code)
        return;
    int colour = piece_colour(code), type = piece_type(code);
    pos->board[sq] = EMPTY;
    pos->pieces[code] &= ~square_bit(sq);
    pos->pieces[8 * colour] &= ~square_bit(sq);
    pos->piece_counts[colour] -= material_step[type];
    pos->non_pawn_material[colour] = int16_t(pos->non_pawn_material[colour] - npm_units[type]);
    if (type == KING)
        pos->king_square[colour] = NO_SQUARE;
}

// The bounds the FEN reader keeps: 16 men, one king and 8 pawns a side, and
// no more of a kind than its 4-bit count holds.
static bool room_for(const Position* pos, int colour, int type)
{
    if (popcount64(pos->pieces[8 * colour]) >= 16)
        return false;
    int have = popcount64(pieces_of(pos, colour, type));
    return type == KING ? have == 0 : type == PAWN ? have < 8 : have < 15;
}

// One editor line: "w" or "b" (also the side to move), then men as "Pa2".
static void edit_line(Position* pos, char* line)
{
    static const char letters[] = " pnbrqk";
    char* rest = nullptr;
    char* word = strtok_r(line, " \t", &rest);
    if (!word || (word[0] != 'w' && word[0] != 'b'))
        return;
    int colour = word[0] == 'w' ? WHITE : BLACK;
    pos->side_to_move = uint8_t(colour);
    while ((word = strtok_r(nullptr, " \t", &rest))) {
        int file = word[1] | 0x20, rank = word[1] ? word[2] : 0;
        if (file < 'a' || file > 'h' || rank < '1' || rank > '8')
            return;
        int sq = make_square(file - 'a', rank - '1');
        empty_square(pos, sq);
        const char* letter = std::strchr(letters + 1, word[0] | 0x20);
        if (letter && word[0] != ' ' && room_for(pos, colour, int(letter - letters)))
            board_put_piece(pos, colour, int(letter - letters), sq);
    }
}

// After editing: castling rights where kings and rooks stand on their
// squares, an en-passant square only behind a pawn that can have made the
// double push, and fresh keys.
static void finish_edit(Position* pos)
{
    const uint8_t* b = pos->board;
    char rights[5];
    int n = 0;
    if (b[E1] == W_KING && b[H1] == W_ROOK)
        rights[n++] = 'K';
    if (b[E1] == W_KING && b[A1] == W_ROOK)
        rights[n++] = 'Q';
    if (b[E8] == B_KING && b[H8] == B_ROOK)
        rights[n++] = 'k';
    if (b[E8] == B_KING && b[A8] == B_ROOK)
        rights[n++] = 'q';
    rights[n] = 0;
    pos->castling_rights = 0;
    pos->touched = 0;
    board_set_castling(pos, rights);
    int ep = pos->ep_square, side = pos->side_to_move;
    if (ep != NO_SQUARE) {
        int pusher = side == WHITE ? ep - 8 : ep + 8;
        if (square_rank(ep) != (side == WHITE ? 5 : 2) || b[ep] != EMPTY || b[pusher] != piece_code(side ^ 1, PAWN))
            pos->ep_square = NO_SQUARE;
    }
    board_compute_keys(pos);
}

// The board is edited on a copy: one that no game can go on from is refused
// as "fen" refuses it, and the game stays as it was.
void console_edit_board()
{
    Position board = game_data->pos;
    board.owner = nullptr;
    Position* pos = &board;
    print_line("\n");
    print_line(".                    end edit");
    print_line("#                    clear board");
    print_line("w  Pa2 Pb2 Kc2       white, pieces");
    print_line("b  Pa7 Pb7 Kc7       black, pieces");
    char line[EDIT_LINE_CHARS + 1];
    while (wait_input_line(line, sizeof line) && line[0] != '.') {
        if (line[0] == '#')
            board_clear(pos);
        else
            edit_line(pos, line);
    }
    finish_edit(pos);
    if (position_is_playable(pos))
        set_game_board(pos);
    else
        print_line("position refused");
    print_board(&game_data->pos);
}
