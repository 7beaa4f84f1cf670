// FEN reading and writing.
#pragma once

#include "board/position.h"

// The initial position (without move counters).
constexpr char start_fen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// A FEN with counters needs at most 92 bytes.
constexpr int FEN_BUFFER_SIZE = 96;

// Sets the position from a FEN or the first fields of an EPD line. Returns 0,
// or non-zero for a text that cannot be a board or has no side to move ("w"
// or "b"); the position is then unchanged.
int position_from_fen(Position* pos, const char* text);
// Writes the FEN into out (FEN_BUFFER_SIZE bytes), with " rule50 moves" when asked.
void position_to_fen(const Position* pos, char* out, int with_counters);
