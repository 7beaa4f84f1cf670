// Opening books: the probe, the game's use of two books, and the book maker.
#pragma once
#include <cstdint>

#include "book/polyglot.h"

constexpr int BOOK_MAX_ENTRIES = 128; // entries of one position that a probe reads
constexpr int BOOK_LINE_SIZE = 256;   // the UCI line of book moves, terminator included

// The chosen book move of the position (a legal move), or MOVE_NONE; prints
// the book lines. The file is opened and closed on every call.
Move book_probe(Position* pos, const char* file_name);

// The books at a "go": the first book within OwnBook_Depth plies of the game,
// then the second within OwnBook2_Depth. A move after which the game is drawn
// is dropped. A move found is announced ("book move is") and returned.
Move book_game_move(Position* pos);

// The steps of the pick, separate so that they can be checked with chosen
// random numbers. Adjusted weights into adjusted[]; returns their sum S.
uint32_t book_adjust_weights(const BookEntry* entries, int count, int variety, uint32_t* adjusted);
// The pick point in 0..S from a random number r in 0..32767.
uint32_t book_pick_point(uint32_t r, uint32_t sum);
// The entry index that the pick point falls on (entries of weight 0 skipped).
int book_choose(const BookEntry* entries, int count, const uint32_t* adjusted, uint32_t pick);

// -mkbook: counts the decided games of EngineState.pgn_file and writes the
// well-scoring moves of their first plies into "tmp_book.bin".
void book_make_from_pgn();
