// Turns scored games into training data: every move whose comment starts
// with a score in pawns from the mover's side ("{+0.32/11 0.071s}") gives
// the position before it, kept by the same rules as self-play data, with the
// game's result. Mate scores and unscored moves are left out.
//   pgn_to_data GAMES.pgn OUT.data
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "book/pgn_token.h"
#include "engine_setup.h"
#include "positions.h"
#include "train_data.h"

// Replays recorded games and turns their scored moves into training records. The main loop takes
// one game at a time from read_game, lets convert_game play it through on a board that all games
// share, and appends the records to the output before reading the next game. Within a game, a
// record is prepared before its move is made and waits for the comment that follows, which
// supplies the score. A game without a FEN tag starts from the position below.
static const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct Game {
    std::string fen;
    int result;  // for White: 0, 1, 2; -1 unknown
    std::string moves;
};

// Takes the text between the first and last quote, so [Result "1-0"] gives 1-0. A line with no
// quote, or just one, gives an empty string.
static std::string tag_value(const std::string& line)
{
    size_t a = line.find('"'), b = line.rfind('"');
    return a != std::string::npos && b > a ? line.substr(a + 1, b - a - 1) : std::string();
}

// Reads the next game's tags and move text; false at the end of the file.
static bool read_game(FILE* f, Game* g)
{
    *g = Game{START_FEN, -1, ""};
    char buf[4096];
    bool in_moves = false, any = false;
    // Offset where the line about to be read begins, so that a tag line belonging to the next game
    // can be put back.
    long mark = std::ftell(f);
    while (std::fgets(buf, sizeof buf, f)) {
        std::string line = buf;
        if (line[0] == '[') {
            if (in_moves) {  // the next game's tags
                std::fseek(f, mark, SEEK_SET);
                return true;
            }
            any = true;
            if (line.rfind("[FEN ", 0) == 0)
                g->fen = tag_value(line);
            else if (line.rfind("[Result ", 0) == 0) {
                std::string r = tag_value(line);
                // Any other result, such as "*", becomes -1, and convert_game then skips the game.
                g->result = r == "1-0" ? 2 : r == "0-1" ? 0 : r == "1/2-1/2" ? 1 : -1;
            }
        } else if (line.find_first_not_of(" \t\r\n") != std::string::npos) {
            in_moves = any = true;
            for (char& c : line)
                if (c == '\n' || c == '\r' || c == '\t')
                    c = ' ';  // the tokenizer splits at blanks only
            g->moves += line;
        }
        mark = std::ftell(f);
    }
    // The last game has no tag line after it to end it, so it is returned here; trailing blank
    // lines alone give false.
    return any;
}

static void strip_annotations(char* text)
{
    // Cuts marks from the end in place: "Nf3+!" becomes "Nf3". Text made of marks alone ends up
    // empty.
    size_t n = std::strlen(text);
    while (n && std::strchr("+#!?", text[n - 1]))
        text[--n] = 0;
}

// The legal move the SAN token names, else MOVE_NONE.
static Move find_san_move(Position* pos, const char* token)
{
    // Works on a copy, since the caller still prints the token as written when no move matches.
    char want[PGN_TOKEN_SIZE];
    std::snprintf(want, sizeof want, "%s", token);
    strip_annotations(want);
    for (char* c = want; *c; c++)
        if (*c == '0')
            *c = 'O';  // "0-0" castles too
    MoveRecord list[MAX_MOVES_PER_PLY];
    gen_moves_into(pos, list);
    for (MoveRecord* r = list; r->move != MOVE_LIST_END; r++) {
        if (!is_legal(pos, pos->side_to_move, r->move))
            continue;
        char forms[4][MOVE_TEXT_SIZE];
        move_to_text_forms(pos, r->move, forms[0], forms[1], forms[2], forms[3]);
        for (int i = 1; i < 4; i++) {
            strip_annotations(forms[i]);
            // An empty form would match a token that was nothing but marks, such as "!".
            if (!forms[i][0])
                continue;
            if (std::strcmp(forms[i], want) == 0)
                return r->move;
        }
    }
    return MOVE_NONE;
}

// Score in centipawns of a comment's first word ("+0.32/11"); false for
// mates and anything that is not a score.
static bool comment_score(const char* word, int* cp)
{
    char* end;
    // The number must run right up to a slash: "+0.32/11" stops at "/11" and gives 32 (32.5 cut
    // towards zero), "-0.32/11" gives -32. Text that doesn't start with a number leaves end at
    // word and is refused.
    double pawns = std::strtod(word, &end);
    if (end == word || *end != '/')
        return false;
    *cp = int(pawns * 100.0 + (pawns < 0 ? -0.5 : 0.5));
    return true;
}

// Adds the kept positions of one game to out; the number of moves played.
static int convert_game(ThreadData* td, const Game& g, std::vector<TrainRecord>* out)
{
    Position* pos = &td->pos;
    if (g.result < 0 || position_from_fen(pos, g.fen.c_str()) != 0)
        return 0;
    int fullmove = 1;
    // The move number is the last FEN field; if that field is no number, atoi gives 0 and the
    // count starts at 1.
    if (const char* counters = std::strrchr(g.fen.c_str(), ' '))
        fullmove = std::max(1, std::atoi(counters + 1));
    // depth counts open brackets, so that moves inside variations are not played on the board.
    int plies = 0, depth = 0;
    bool first = true;
    TrainRecord pending{};
    bool has_pending = false;
    // The tokenizer keeps its place between calls, so the comment branch below reads on from the
    // same text.
    for (const char* t = pgn_next_token(g.moves.c_str()); t; t = pgn_next_token(nullptr)) {
        if (!std::strcmp(t, "(") || !std::strcmp(t, ")")) {
            depth += *t == '(' ? 1 : -1;
            continue;
        }
        if (!std::strcmp(t, "{")) {
            const char* word = pgn_next_token(nullptr);
            int cp;
            if (word && std::strcmp(word, "}") && has_pending && comment_score(word, &cp)) {
                pending.score = int16_t(cp);
                // Marks the game's first record written, which need not come from its first move.
                pending.flags |= first ? TRAIN_GAME_START : 0;
                first = false;
                out->push_back(pending);
            }
            // One comment uses up the pending record, so a second comment after the same move
            // can't add the position twice.
            has_pending = false;
            while (word && std::strcmp(word, "}"))
                word = pgn_next_token(nullptr);
            continue;
        }
        if (!*t || depth > 0 || (*t >= '0' && *t <= '9' && std::strchr(t, '.')) || *t == '$' || *t == '*'
            || !std::strcmp(t, "1-0") || !std::strcmp(t, "0-1") || !std::strcmp(t, "1/2-1/2"))
            continue;
        if (*t >= '0' && *t <= '9' && std::isdigit((unsigned char)t[std::strlen(t) - 1]))
            continue;  // a move number without its dot
        Move m = find_san_move(pos, t);
        if (m == MOVE_NONE) {
            char fen[FEN_BUFFER_SIZE];
            position_to_fen(pos, fen, 1);
            std::fprintf(stderr, "unreadable move %s in %s\n", t, fen);
            // Later moves can't be followed from here, but records already added stay in out.
            break;
        }
        // Tested before the move is made, because the capture and check tests read the board as
        // the mover sees it.
        has_pending = keep_for_training(pos, m);
        if (has_pending) {
            // Turns White's result into the mover's: a White win (2) is 0 with Black to move, and
            // a draw stays 1. The score of 0 is filled in when the comment is read.
            int result = pos->side_to_move == WHITE ? g.result : 2 - g.result;
            pending = train_record_from(pos, 0, result, fullmove, false);
        }
        if (pos->side_to_move == BLACK)
            fullmove++;
        make_move(pos, m);
        plies++;
    }
    return plies;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pgn_to_data GAMES.pgn OUT.data\n");
        return 2;
    }
    training_engine_init();
    FILE* f = std::fopen(argv[1], "rb");
    if (!f) {
        std::fprintf(stderr, "can't open %s\n", argv[1]);
        return 1;
    }
    TrainWriter w;
    if (!train_writer_open(&w, argv[2]))
        return 1;
    ThreadData* td = static_cast<ThreadData*>(std::calloc(1, sizeof(ThreadData)));
    td->pos.owner = td;
    init_move_lists(td);
    Game g;
    int games = 0;
    // The count at opening, subtracted at the end to tell this run's positions from the file's
    // total.
    int64_t plies = 0, before = w.records;
    std::vector<TrainRecord> kept;
    while (read_game(f, &g)) {
        kept.clear();
        plies += convert_game(td, g, &kept);
        if (!train_writer_append(&w, kept.data(), int64_t(kept.size()))) {
            std::fprintf(stderr, "can't write %s\n", argv[2]);
            return 1;
        }
        // Counts games read, including those that gave no records.
        games++;
    }
    std::printf("%d games, %lld moves, %lld positions kept (%lld in the file)\n", games, (long long)plies,
                (long long)(w.records - before), (long long)w.records);
    train_writer_close(&w);
    std::fclose(f);
    std::free(td);
    return 0;
}
