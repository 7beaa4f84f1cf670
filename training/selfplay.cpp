/*
 * Plays one game on the shared game position and turns it into training records. Random legal
 * moves vary the start, then each ply tests for the end of the game, searches, perhaps stores the
 * position, and adjudicates on the run of scores before the move is made. The result is unknown
 * until the loop ends, so records go in with a placeholder that is filled in afterwards. As the
 * position is shared, two games can't run at once in one process.
 */
#include "selfplay.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "engine_search.h"
#include "positions.h"

// The legal moves of the side to move.
static int legal_moves(const Position* pos, Move* out)
{
    MoveRecord list[MAX_MOVES_PER_PLY];
    gen_moves_into(pos, list);
    int n = 0;
    for (MoveRecord* r = list; r->move != MOVE_LIST_END; r++)
        if (is_legal(pos, pos->side_to_move, r->move))
            out[n++] = r->move;
    return n;
}

// Whether the game is over by the rules before the side to move moves, and
// with which result for White.
static bool game_over(Position* pos, int* result)
{
    Move moves[MAX_MOVES_PER_PLY];
    // No legal move is mate when in check, a loss for the side to move, and otherwise stalemate.
    if (legal_moves(pos, moves) == 0) {
        *result = side_in_check(pos) ? (pos->side_to_move == WHITE ? 0 : 2) : 1;
        return true;
    }
    const bool bare = !pos->pieces[W_PAWN] && !pos->pieces[B_PAWN] && pos->non_pawn_material[WHITE] <= 3
        && pos->non_pawn_material[BLACK] <= 3;
    *result = 1;
    return bare || is_draw(pos, 0);
}

int selfplay_game(const std::string& fen, uint64_t seed, const SelfPlayOptions& o,
                  std::vector<TrainRecord>* out, const EngineConfig* const* sides)
{
    Position* pos = &game_data->pos;
    if (position_from_fen(pos, fen.c_str()) != 0)
        return -1;
    engine_search_forget();
    int fullmove = 1, result;
    for (int i = 0; i < o.random_plies; i++) {
        Move moves[MAX_MOVES_PER_PLY];
        int n = legal_moves(pos, moves);
        if (n == 0)
            return -1;
        seed = selfplay_mix(seed);
        fullmove += pos->side_to_move == BLACK;
        make_game_move(pos, moves[seed % uint64_t(n)]);
    }
    // Tested before anything is recorded, so a return of -1 leaves out unchanged.
    if (game_over(pos, &result))
        return -1;
    // out may already hold earlier games; an index stays valid when push_back reallocates.
    const size_t first = out->size();
    int decisive = 0, quiet = 0, ply = 0;
    for (;; ply++) {
        if (game_over(pos, &result))
            break;
        if (ply >= o.max_plies) {
            result = 1;
            break;
        }
        int score;
        if (sides && sides[0] != sides[1]) {
            // Nothing one configuration stored may guide the other.
            engine_config_use(sides[pos->side_to_move]);
            engine_search_forget();
        }
        Move m = engine_search(uint64_t(o.nodes), o.seconds, &score);
        if (m == MOVE_NONE) {  // no search block: end the game rather than play nothing
            result = 1;
            break;
        }
        if (keep_for_training(pos, m))
            out->push_back(train_record_from(pos, score, 0, fullmove, false));
        // Adjudication on the run of scores, read from White's side.
        int white = pos->side_to_move == WHITE ? score : -score;
        // A signed run length, positive while White is winning. With resign_score 1000, White-side
        // scores of 1200, 1100 and -1050 give 1, 2 and -1: a change of side starts a new run.
        decisive = white >= o.resign_score ? std::max(decisive, 0) + 1
            : white <= -o.resign_score     ? std::min(decisive, 0) - 1
                                           : 0;
        quiet = std::abs(score) <= o.draw_score ? quiet + 1 : 0;
        if (std::abs(decisive) >= o.resign_plies) {
            result = decisive > 0 ? 2 : 0;
            break;
        }
        // Quiet plies count from the start of the game, so with the defaults a run over plies 69
        // to 80 ends it at ply 80.
        if (ply >= o.draw_from_ply && quiet >= o.draw_plies) {
            result = 1;
            break;
        }
        fullmove += pos->side_to_move == BLACK;
        make_game_move(pos, m);
    }
    // Turns the result to each record's side to move: a White win (2) becomes 0 where Black is to
    // move, and a draw stays 1.
    for (size_t i = first; i < out->size(); i++) {
        TrainRecord& r = (*out)[i];
        r.result = uint8_t(r.flags & TRAIN_BLACK_TO_MOVE ? 2 - result : result);
    }
    if (out->size() > first)
        (*out)[first].flags |= TRAIN_GAME_START;
    return result;
}

std::vector<std::string> selfplay_openings(const char* path)
{
    std::vector<std::string> fens;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t end = 0;
        // Finds the space after the fourth field; what follows is dropped, and a line without that
        // space is skipped. A file that can't be opened gives an empty list.
        for (int field = 0; field < 4 && end != std::string::npos; field++)
            end = line.find(' ', end + 1);
        if (end != std::string::npos)
            fens.push_back(line.substr(0, end));
    }
    return fens;
}
