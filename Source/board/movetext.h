// Move text in coordinate and SAN form, typed-move parsing and the board print.
#pragma once

#include "board/position.h"

// Capacity of every move-text buffer.
constexpr int MOVE_TEXT_SIZE = 16;

// Writes the square's name ("e4") and a terminator; returns the end of the
// name, where a following name goes ("e2e4" is two calls).
char* square_text(int sq, char* out);
// Prints the FEN, a diagram and the side to move as one text.
void print_board(const Position* pos);
// Coordinate text of a move of side: "null", "e2e4", "e7e8q" (UCI) or "e7e8=Q"
// (console); castling as king-takes-rook under UCI_Chess960.
void move_to_coord(const Position* pos, int side, Move m, char* out);
// The four text forms of a move of the side to move (each MOVE_TEXT_SIZE bytes).
void move_to_text_forms(const Position* pos, Move m, char* coord, char* san, char* by_file, char* by_rank);
// 1 when the text names exactly one legal move of the game position (out);
// prints "ambiguous move" when it names several.
int parse_move_text(const char* text, Move* out);
// The legal move whose coordinate text (UCI form) is text, else MOVE_NONE.
// Castling is also accepted as the king taking its rook.
Move parse_uci_move(const Position* pos, const char* text);
