/*
 * Reads a PGN file line by line and gathers one game at a time in a ScanGame: tag lines set its
 * result and start position, other lines add moves, which take their scores from the comments
 * after them. A game is written when the next tag line arrives or the file ends, so read_tag_line
 * has to write before it takes in the new tag. Brace and variation depths carry over between
 * lines, since comments and side lines may span several.
 */
#include "tools/pgn_scan.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "book/pgn_token.h"
#include "frontend/settings.h"
#include "tools/game_positions.h"
#include "tools/tool_files.h"

constexpr int SCAN_LINE_SIZE = 255; // lines of up to 254 characters
constexpr int SCAN_MAX_MOVES = 800;
// Tested once per line: a line that starts with 790 moves read may still fill the array up to 800.
constexpr int SCAN_LINE_START_LIMIT = 790; // no move text is read beyond this many moves
constexpr int COMMENT_SIZE = 512;
constexpr int START_FEN_SIZE = 256;
constexpr int SCORE_LIMIT = 29999; // what a score can hold beside the two marks
static const char default_output[] = "tmp.epd";
static const char refutation_file[] = "tmpX.epd";

struct ScanGame {
    ScanMove moves[SCAN_MAX_MOVES];
    int count;
    char start_fen[START_FEN_SIZE];
    int result;
    bool black_first; // the start position has Black to move
    int brace_depth;
    int variation_depth;
    char comment[COMMENT_SIZE];
    int comment_len;
    bool abandoned;
    // A line was cut or the game is full: later moves would land on the
    // wrong positions, so none is read until the next tag.
    bool moves_over;
};

struct ScanRun {
    FILE* out;
    FILE* refutations;
    int form;
    int games;
    int positions;
};

int comment_score(const char* text, bool white_moved)
{
    if (std::strstr(text, "book"))
        return 0;
    char number[32];
    if (const char* e = std::strstr(text, "eval ")) {
        // A number from White's view, up to the first comma.
        e += 5;
        size_t len = std::strcspn(e, ",");
        if (len == 0)
            return SCORE_UNUSABLE;
        std::snprintf(number, sizeof number, "%.*s", int(len), e);
        // A number too large for long comes back as LONG_MIN or LONG_MAX and fails the range test.
        // "eval 35, ..." after a Black move ends as -35.
        long v = std::strtol(number, nullptr, 10);
        if (v < -SCORE_LIMIT || v > SCORE_LIMIT)
            return SCORE_UNUSABLE;
        return int(white_moved ? v : -v);
    }
    if (const char* slash = std::strchr(text, '/')) {
        // "score/depth ...": the score in pawns from the mover's view.
        const char* start = slash;
        while (start > text && start[-1] != ' ')
            start--;
        // For "-1.50/9 2s" len is 5 and the score becomes -150. A fraction such as "1/2" has len 1
        // and is refused.
        int len = int(slash - start);
        if (len <= 2)
            return SCORE_UNUSABLE;
        std::snprintf(number, sizeof number, "%.*s", len, start);
        if (std::strstr(number, "-M"))
            return -9000;
        if (std::strstr(number, "+M"))
            return 9000;
        double v = std::strtod(number, nullptr) * 100;
        // The negated form also refuses NaN, which strtod can return and which fails both
        // comparisons.
        if (!(v > -SCORE_LIMIT - 1 && v < SCORE_LIMIT + 1))
            return SCORE_UNUSABLE;
        return int(v);
    }
    return SCORE_UNUSABLE;
}

static bool white_made_move(const ScanGame* g, int index)
{
    return (index + g->black_first) % 2 == 0;
}

static void clear_comment(ScanGame* g)
{
    g->comment[0] = 0;
    g->comment_len = 0;
}

// Words of a comment, one blank between them as between the words in the file.
static void add_comment_word(ScanGame* g, const char* word)
{
    int room = COMMENT_SIZE - 1 - g->comment_len;
    int len = std::snprintf(g->comment + g->comment_len, size_t(room + 1), "%s%s", g->comment_len ? " " : "", word);
    // snprintf returns the length it wanted, not what it wrote. With 508 characters held, room is
    // 3; adding "depth" wants 6, and the length must grow by 3 only, to 511.
    g->comment_len += len < room ? len : room;
}

// Where the move of a word starts: its first letter (so "12.Nf3" gives
// "Nf3"), or castling written with zeros; nullptr for numbers, results, glyphs.
static const char* move_start(const char* word)
{
    for (const char* c = word; *c; c++)
        if (std::isalpha((unsigned char)*c) || std::strncmp(c, "0-0", 3) == 0)
            return c;
    return nullptr;
}

// False when the game cannot take another move.
static bool add_move(ScanGame* g, const char* word)
{
    const char* start = move_start(word);
    if (!start)
        return true;
    if (g->count == SCAN_MAX_MOVES) {
        g->moves_over = true;
        return false;
    }
    ScanMove* m = &g->moves[g->count++];
    std::snprintf(m->text, sizeof m->text, "%s", start);
    m->score = SCORE_NO_COMMENT;
    // Text gathers until the next move, so several comments after one move are scored together.
    clear_comment(g);
    return true;
}

static void end_comment(ScanGame* g)
{
    // The depth is lowered before the later tests, so a comment inside a side line is closed too,
    // though it scores nothing. A stray closing brace and a comment before the first move are
    // ignored.
    if (g->brace_depth == 0 || --g->brace_depth > 0 || g->variation_depth > 0 || g->count == 0)
        return;
    g->moves[g->count - 1].score = int16_t(comment_score(g->comment, white_made_move(g, g->count - 1)));
}

static void scan_move_text(ScanGame* g, char* line, bool cut)
{
    for (char* c = line; *c; c++)
        if (*c == '\t')
            *c = ' ';
    if (cut) {
        // The word at the cut may be a part of a move: keep the whole words.
        char* last_blank = std::strrchr(line, ' ');
        *(last_blank ? last_blank : line) = 0;
    }
    for (const char* w = pgn_next_token(line); w; w = pgn_next_token(nullptr)) {
        if (w[0] == '{') {
            g->brace_depth++;
        } else if (w[0] == '}') {
            end_comment(g);
        } else if (g->brace_depth > 0) {
            // This branch precedes those for ';' and parentheses, which are plain text inside a
            // comment.
            if (g->variation_depth == 0)
                add_comment_word(g, w);
        } else if (w[0] == ';') {
            break; // a comment to the end of the line
        } else if (w[0] == '(') {
            g->variation_depth++;
        } else if (w[0] == ')') {
            if (g->variation_depth > 0)
                g->variation_depth--;
        } else if (g->variation_depth == 0 && !add_move(g, w)) {
            break;
        }
    }
    if (cut)
        g->moves_over = true;
}

static bool has(const char* line, const char* text)
{
    return std::strstr(line, text) != nullptr;
}

static void read_start_position(ScanGame* g, const char* line)
{
    g->start_fen[0] = 0;
    const char* open = std::strchr(line, '"');
    const char* close = open ? std::strchr(open + 1, '"') : nullptr;
    if (!close)
        return;
    int len = int(close - open - 1);
    if (len > START_FEN_SIZE - 1)
        len = START_FEN_SIZE - 1;
    std::memcpy(g->start_fen, open + 1, size_t(len));
    g->start_fen[len] = 0;
    // The side to move is the second field of a FEN; when it is missing, White is taken to move
    // first.
    const char* side = std::strchr(g->start_fen, ' ');
    g->black_first = side && side[1] == 'b';
}

static void clear_start_position(ScanGame* g)
{
    g->start_fen[0] = 0;
    g->black_first = false;
}

static void read_tag_line(ScanRun* run, ScanGame* g, const char* line)
{
    // These moves belong to the game before this tag. The count returns to 0 at the end, so the
    // remaining tags of the new game do not write them again.
    if (g->count > 0) {
        int written;
        write_game_positions(run->out, run->refutations, g->moves, g->count, g->start_fen, run->form, g->result,
                             &written);
        run->positions += written;
        clear_comment(g);
    }
    if (run->form == 1) {
        std::fprintf(run->out, "%s\n", line);
        // The counter rises at the Result tag; where Round comes before it, the first game is
        // labelled game_0.
        if (has(line, "Round "))
            std::fprintf(run->out, "[Tag \"game_%d\"]\n", run->games);
    }
    // The skipped text may have held closing braces or parentheses, so the depths are no longer
    // meaningful.
    if (g->moves_over) {
        g->moves_over = false;
        g->brace_depth = g->variation_depth = 0;
    }
    if (has(line, "Event ")) {
        g->result = DRAWN;
        g->brace_depth = g->variation_depth = 0;
        clear_start_position(g);
        g->abandoned = false;
    } else if (has(line, "White ")) {
        g->result = DRAWN;
        // A FEN tag counts only if it comes after this one.
        clear_start_position(g);
    } else if (has(line, "Black ")) {
        // only the move count, below
    } else if (has(line, "Result ")) {
        g->result = has(line, "1-0") ? WHITE_WON : has(line, "0-1") ? BLACK_WON : DRAWN;
        if (!g->abandoned && ++run->games % 100 == 0) {
            std::printf("game %d\n", run->games);
            std::fflush(stdout);
        }
    } else if (has(line, "FEN ")) {
        read_start_position(g, line);
    } else if (has(line, "unterminated") || has(line, "time forfeit") || has(line, "abandoned")) {
        // The move text is then skipped until an Event tag clears the flag, so the count stays 0
        // and nothing is written for the game.
        g->abandoned = true;
    }
    g->count = 0;
}

void scan_pgn(const char* pgn_name, char* output_name, int form)
{
    if (!output_name[0])
        std::strcpy(output_name, default_output);
    // Both comparisons with the PGN file come before the opens below, because mode "w" empties an
    // existing file.
    exit_if_same_file(pgn_name, output_name);
    exit_if_same_file(pgn_name, refutation_file);
    FILE* pgn = open_or_exit(pgn_name, "r");
    ScanRun run = {};
    run.form = form;
    run.out = open_or_exit(output_name, "w");
    exit_if_same_file(output_name, refutation_file);
    run.refutations = open_or_exit(refutation_file, "w");
    settings.Log = 0;

    static ScanGame game;
    ScanGame* g = &game;
    *g = ScanGame{};
    // Zeroed memory would mean WHITE_WON, so a game without a Result tag needs this to count as
    // drawn.
    g->result = DRAWN;
    char line[SCAN_LINE_SIZE];
    bool cut;
    while (read_whole_line(pgn, line, sizeof line, &cut) >= 0) {
        // "[%" opens a command inside a comment, such as a clock time, and is read as move text.
        if (line[0] == '[' && line[1] != '%')
            read_tag_line(&run, g, line);
        else if (!g->abandoned && !g->moves_over && g->count <= SCAN_LINE_START_LIMIT)
            scan_move_text(g, line, cut);
    }
    // No tag line follows the last game, so it is written here.
    if (g->count > 0) {
        int written;
        write_game_positions(run.out, run.refutations, g->moves, g->count, g->start_fen, form, g->result, &written);
        run.positions += written;
    }
    std::fputc('\n', run.out);
    std::fclose(run.refutations);
    std::fclose(run.out);
    std::fclose(pgn);
    std::printf("games= %d, positions= %d\n", run.games, run.positions);
    std::fflush(stdout);
}
