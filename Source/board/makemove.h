// Make and unmake with incremental keys, the legality test and draw rules.
#pragma once

#include "board/position.h"

// Makes a pseudo-legal move of the side to move; pushes a history entry.
void make_move(Position* pos, Move m);
// Takes back the last move on the owner's history stack.
void unmake_move(Position* pos);
// A game-level move (UCI "position", console, tools): make_move, then keep the
// game line short by dropping the positions before the last irreversible move
// once the line passes GAME_LINE_LIMIT, so a search always has room behind it.
void make_game_move(Position* pos, Move m);
constexpr int GAME_LINE_LIMIT = 800;

// 1 when the pseudo-legal move leaves the side's king unattacked (for castling:
// the king's path); 0 for MOVE_NONE. The position is not written.
int is_legal(const Position* pos, int side, Move m);
// 1 when a game can go on from the board: one king a side, no pawn on the
// first or last rank, and the side not to move not in check (its king could
// be taken). Every board that is to be played or searched passes this test.
int position_is_playable(const Position* pos);
// 1 for a draw by the fifty-move rule or repetition; ply is the search ply
// (root 1), 0 for a game-level position.
int is_draw(const Position* pos, int ply);

// Called by make_move while engine_state.trace is on (the search trace sets it).
extern void (*make_move_trace_hook)(Position* pos, Move m);
