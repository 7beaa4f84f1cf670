/*
 * Turns one scanned game into position lines by replaying its moves on the shared game_data->pos.
 * write_game_positions sets that position up and hands it to one of four writers, which rely on it
 * standing at the start of the game. Each writer looks at the position before a move and only then
 * plays the move, so a printed move and its score belong to the side to move. The position is left
 * wherever the replay stopped.
 */
#include "tools/game_positions.h"

#include <cstdlib>
#include <cstring>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "search/thread_data.h"


// Room for a score, both marks and both move lines of a listing comment.
constexpr int COMMENT_SIZE = 256;

static bool in_check(const Position* pos)
{
    int side = pos->side_to_move;
    return is_square_attacked(pos, pos->king_square[side], side ^ 1);
}

// Move i of the game as a move of the game position, or MOVE_NONE.
static Move read_move(const ScanMove* moves, int i)
{
    Move m;
    return parse_move_text(moves[i].text, &m) ? m : MOVE_NONE;
}

// The opponent's evaluation climbs clearly and lastingly after move i.
static bool is_blunder(const ScanMove* moves, int count, int i)
{
    if (i < 12 || i >= count - 10)
        return false;
    // Entries i - 1, i + 1, i + 3 and i + 7 are all the opponent's moves, so their scores share
    // one point of view. For p = 100, d is 10: the scores at i + 1 and i + 3 must exceed 140 and
    // the one at i + 7 must exceed 160. The bounds on i above keep these indices inside the game.
    int p = moves[i - 1].score;
    int d = std::abs(p) / 10;
    return p >= -999 && p <= 249 && moves[i + 7].score >= -999 && moves[i + 1].score > p + d + 30
        && moves[i + 3].score > p + d + 30 && moves[i + 7].score > p + d + 50;
}

static void append_text(char* comment, const char* text)
{
    // The comment is always terminated within COMMENT_SIZE, so at least one byte is left; text
    // that does not fit is cut.
    size_t len = std::strlen(comment);
    std::snprintf(comment + len, COMMENT_SIZE - len, "%s", text);
}

// Appends mark and "<fen> op <move>;" to the comment; writes the line itself
// into copy when given.
static void append_move_line(char* comment, const char* mark, const char* fen, const char* op, const char* move,
                             FILE* copy)
{
    char line[FEN_BUFFER_SIZE + SCAN_MOVE_TEXT + 8];
    std::snprintf(line, sizeof line, "%s %s %s;", fen, op, move);
    append_text(comment, mark);
    append_text(comment, line);
    if (copy)
        std::fprintf(copy, "%s\n", line);
}

static int write_listing(FILE* out, FILE* second_file, const ScanMove* moves, int count)
{
    Position* pos = &game_data->pos;
    int written = 0;
    // Used as 0 or 1 in the move number: when Black moves first, i = 1 is White's move and gets (1
    // + 1) / 2 + 1 = 2.
    int black_first = pos->side_to_move;
    bool last_was_blunder = false;
    for (int i = 0; i < count; i++) {
        Move m = read_move(moves, i);
        if (m == MOVE_NONE)
            break;
        bool white = pos->side_to_move == WHITE;
        char prefix[16] = "     ";
        if (white)
            std::snprintf(prefix, sizeof prefix, "%3d. ", (i + black_first) / 2 + 1);
        char fen[FEN_BUFFER_SIZE];
        position_to_fen(pos, fen, 1);
        char comment[COMMENT_SIZE] = "";
        int s = moves[i].score;
        if (s >= -9999) {
            // Scores are hundredths of a pawn from the mover's view, the listing shows White's: 35
            // for a Black move prints as -0.35.
            std::snprintf(comment, sizeof comment, "%6.2f", (white ? s : -s) / 100.0);
            if (last_was_blunder) {
                append_move_line(comment, " ! ", fen, "bm", moves[i].text, second_file);
                written++;
            }
        }
        // Set only after the test above, which therefore sees the verdict on the previous move: a
        // blunder at i makes move i + 1 the refutation.
        last_was_blunder = is_blunder(moves, count, i);
        if (last_was_blunder) {
            append_move_line(comment, " ? ", fen, "am", moves[i].text, nullptr);
            written++;
        }
        std::fprintf(out, "%s %-6s  {%s}\n", prefix, moves[i].text, comment);
        make_game_move(pos, m);
    }
    std::fputc('\n', out);
    return written;
}

static int write_result_lines(FILE* out, const ScanMove* moves, int count, int result)
{
    Position* pos = &game_data->pos;
    double white_result = result == WHITE_WON ? 1.0 : result == BLACK_WON ? 0.0 : 0.5;
    int written = 0;
    // The last four moves are left out, so a game of four or fewer gives no lines.
    for (int i = 0; i < count - 4; i++) {
        Move m = read_move(moves, i);
        if (m == MOVE_NONE)
            break;
        // The bounds on s also drop the two marks for a missing score. A move that is filtered out
        // must still be played below, or later positions would be wrong.
        int s = moves[i].score;
        // Book moves (score 0) of the first 20 plies say nothing of the position.
        if ((i >= 20 || s != 0) && i <= 279 && pos->rule50 <= 25 && s >= -19999 && s <= 19999 && !in_check(pos)) {
            char fen[FEN_BUFFER_SIZE];
            position_to_fen(pos, fen, 0);
            // Like the score, the result takes the view of the side to move: after a White win,
            // positions with Black to move get 0.0.
            double g = pos->side_to_move == WHITE ? white_result : 1.0 - white_result;
            std::fprintf(out, "%s ce %d; gr %0.1f;\n", fen, s, g);
            written++;
        }
        make_game_move(pos, m);
    }
    return written;
}

static int write_opening_moves(FILE* out, const ScanMove* moves, int count)
{
    Position* pos = &game_data->pos;
    int written = 0;
    for (int i = 0; i < count; i++) {
        Move m = read_move(moves, i);
        if (m == MOVE_NONE)
            break;
        if (i <= 200 && !in_check(pos)) {
            char fen[FEN_BUFFER_SIZE];
            position_to_fen(pos, fen, 1);
            std::fprintf(out, "%s bm %s; ce %d;\n", fen, moves[i].text, moves[i].score);
            written++;
        }
        make_game_move(pos, m);
        // Tested after the write, so the move whose score passes the limit can still be printed
        // before the loop ends.
        if (moves[i].score < -500 || moves[i].score > 500)
            break;
    }
    return written;
}

static int write_rook_endings(FILE* out, const ScanMove* moves, int count, int result)
{
    Position* pos = &game_data->pos;
    int written = 0;
    for (int i = 0; i < count; i++) {
        Move m = read_move(moves, i);
        if (m == MOVE_NONE)
            break;
        uint64_t pawns = pieces_of(pos, WHITE, PAWN) | pieces_of(pos, BLACK, PAWN);
        // Non-pawn material 5 is exactly one rook.
        if (pos->non_pawn_material[WHITE] == 5 && pos->non_pawn_material[BLACK] == 5 && popcount64(pawns) == 1) {
            char fen[FEN_BUFFER_SIZE];
            position_to_fen(pos, fen, 1);
            // For a draw this yields BLACK, without effect, because target tests DRAWN first.
            int winner = result == WHITE_WON ? WHITE : BLACK;
            double target = result == DRAWN ? 0.5 : pos->side_to_move == winner ? 1.0 : 0.0;
            std::fprintf(out, "%s bm %s; ce %d; tune %0.5f;\n", fen, moves[i].text, moves[i].score, target);
            written++;
        }
        make_game_move(pos, m);
    }
    return written;
}

void write_game_positions(FILE* out, FILE* second_file, const ScanMove* moves, int count, const char* setup_fen,
                          int form, int result, int* written)
{
    *written = 0;
    Position* pos = &game_data->pos;
    // If the setup fails, *written keeps the 0 set above, so callers need not initialise it.
    if (position_from_fen(pos, setup_fen[0] ? setup_fen : start_fen) != 0 || !position_is_playable(pos))
        return;
    switch (form) {
    case 1:
        *written = write_listing(out, second_file, moves, count);
        break;
    case 2:
        *written = write_result_lines(out, moves, count, result);
        break;
    case 3:
        *written = write_opening_moves(out, moves, count);
        break;
    case 4:
        *written = write_rook_endings(out, moves, count, result);
        break;
    }
}
