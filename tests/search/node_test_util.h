// The node-search tests' driver: a game position from FEN and moves, limits
// written directly, whole searches in this thread through the master's own
// routine, and a prepared root from which single nodes are entered directly.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/movetext.h"
#include "board/see.h"
#include "eval/evaluate.h"
#include "search/move_picker.h"
#include "search/search_node.h"
#include "search/search_tables.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "search/tt.h"
#include "search_driver.h"

// The shared search fixture's engine set-up and whole-search routine, for
// plain functions as well.
struct NodeTestEngine : SearchDriver {
    using SearchDriver::limit_depth;
    using SearchDriver::limit_nodes;
    using SearchDriver::prepare_engine;
    using SearchDriver::search_here;
};
using SearchResult = SearchOutcome;

// The engine ready to search with the chosen evaluation (0: hand-crafted).
inline void node_test_init(int use_network = 0)
{
    NodeTestEngine::prepare_engine(use_network);
}

// Sets the game position from a FEN and coordinate moves.
inline void node_test_position(const char* fen, const std::vector<const char*>& moves = {})
{
    Position* pos = game_position(fen);
    for (const char* text : moves) {
        Move m = parse_uci_move(pos, text);
        ASSERT_NE(m, MOVE_NONE) << text;
        make_game_move(pos, m);
    }
}

// Block 0 prepared as the search start prepares it: init_thread_data, then
// the reset of the ordering state.
inline ThreadData* node_test_prepare_block()
{
    EXPECT_EQ(init_thread_data(0), 0);
    ThreadData* td = thread_data[0];
    for (SearchStackEntry& e : td->stack)
        e.hash_move = e.killer[0] = e.killer[1] = e.evasion_killer = MOVE_NONE;
    for (auto& row : td->history_score)
        for (int16_t& h : row)
            h = 2048;
    std::memset(td->counter_move, 0, sizeof td->counter_move);
    std::memset(td->counter_move2, 0, sizeof td->counter_move2);
    std::memset(td->followup_move, 0, sizeof td->followup_move);
    return td;
}

// Prepares a search of the game position as the search start does: the
// control fields, the tables, the block and the root entry with its
// evaluation. The transposition table is cleared.
inline ThreadData* node_test_prepare_root()
{
    search_prepare();
    init_search_tables();
    init_history_weights();
    hash_clear();
    ThreadData* td = node_test_prepare_block();
    Position* pos = &td->pos;
    int side = pos->side_to_move;
    SearchStackEntry* root = &td->stack[1];
    root->checker = uint8_t(square_attacker(pos, pos->king_square[side], side ^ 1, occupancy(pos)));
    root->in_check = root->checker != NO_SQUARE;
    root->eval = int16_t(evaluate(td, side, 1, root->in_check));
    root->alpha = -SCORE_INFINITE;
    root->beta = SCORE_INFINITE;
    root->threat[0] = root->threat[1] = 0;
    root->iid = 0;
    root->tb_result = -1;
    root->node_type = PV;
    root->move_count = 0;
    td->stack[0].eval = int16_t(-root->eval);
    td->stack[2].killer[0] = td->stack[2].killer[1] = td->stack[2].evasion_killer = MOVE_NONE;
    td->root_score = root->eval;
    return td;
}

// The legal root moves as the root list of ply 1, captures first; returns
// their number.
inline int node_test_root_list(ThreadData* td)
{
    Position* pos = &td->pos;
    int side = pos->side_to_move;
    SearchStackEntry* root = &td->stack[1];
    gen_all_moves(pos);
    MoveRecord* keep = root->moves;
    for (MoveRecord* r = root->moves; r->move != MOVE_LIST_END; r++) {
        if (is_legal(pos, side, r->move)) {
            *keep = *r;
            keep->score = int16_t(r->captured ? mvv_score[piece_type(r->captured)] - piece_type(r->piece) : 0);
            keep++;
        }
    }
    keep->move = MOVE_LIST_END;
    td->stack[2].moves = keep + 1;
    td->stack[3].moves = keep + 2;
    return int(keep - root->moves);
}

// Prepares the root and makes one root move as the root loop makes it: the
// returned position is the node of ply 2.
inline Position* node_test_enter(const char* root_move)
{
    ThreadData* td = node_test_prepare_root();
    node_test_root_list(td);
    Position* pos = &td->pos;
    Move m = parse_uci_move(pos, root_move);
    SearchStackEntry* root = &td->stack[1];
    for (MoveRecord* r = root->moves; r->move != MOVE_LIST_END; r++) {
        if (r->move == m) {
            root->current = r;
            root->move_flags = search_move_flags(pos, pos->side_to_move, r);
            make_move(pos, m);
            return pos;
        }
    }
    ADD_FAILURE() << "no root move " << root_move;
    return pos;
}

// Makes further moves below the node of the owner's ply, each recorded as
// the current move of its ply as a move loop records it.
inline void node_test_path(Position* pos, const std::vector<const char*>& moves)
{
    static MoveRecord records[SEARCH_STACK_SIZE];
    ThreadData* td = pos->owner;
    for (const char* text : moves) {
        Move m = parse_uci_move(pos, text);
        ASSERT_NE(m, MOVE_NONE) << text;
        MoveRecord* r = &records[td->ply];
        r->move = m;
        r->piece = pos->board[move_from(m)];
        r->captured = pos->board[move_to(m)];
        td->stack[td->ply].current = r;
        td->stack[td->ply].move_flags = search_move_flags(pos, pos->side_to_move, r);
        td->stack[td->ply].tb_result = -1;
        td->stack[td->ply + 1].moves = td->stack[td->ply].moves + 1;
        make_move(pos, m);
    }
}

// Whole searches of the game position, the table cleared first.
inline SearchResult node_test_search_depth(int depth)
{
    NodeTestEngine::limit_depth(depth);
    hash_clear();
    return NodeTestEngine::search_here();
}

inline SearchResult node_test_search_nodes(uint64_t nodes)
{
    NodeTestEngine::limit_nodes(nodes);
    hash_clear();
    return NodeTestEngine::search_here();
}

inline std::string coord(Move m)
{
    char text[MOVE_TEXT_SIZE];
    move_to_coord(&game_data->pos, game_data->pos.side_to_move, m, text);
    return text;
}
