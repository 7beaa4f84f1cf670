// The Polyglot book format: entries, the position key and the move encoding.
#pragma once
#include <cstdint>
#include <cstdio>

#include "board/position.h"

// One 16-byte book record; every field is big-endian in the file.
struct BookEntry {
    uint64_t key;    // Polyglot key of the position
    uint16_t move;   // to bits 0-5, from bits 6-11, promotion piece bits 12-14
    uint16_t weight; // relative frequency of the move
    uint32_t learn;  // unused
};

constexpr int BOOK_ENTRY_SIZE = 16;
constexpr int POLYGLOT_KEY_COUNT = 781;
constexpr int POLYGLOT_CASTLE_KEYS = 768;
constexpr int POLYGLOT_EP_KEYS = 772;
constexpr int POLYGLOT_TURN_KEY = 780;

extern const uint64_t Random64[POLYGLOT_KEY_COUNT];

// Black pawn 0, white pawn 1, ... black king 10, white king 11.
inline int polyglot_piece_kind(int code)
{
    return 2 * (piece_type(code) - 1) + (piece_colour(code) == WHITE ? 1 : 0);
}

uint64_t book_polyglot_key(const Position* pos);

// Reads the next entry; 0 on success, 1 when the file ends before it is whole.
int book_read_entry(FILE* f, BookEntry* e);
// Writes one entry; 0 on success.
int book_write_entry(FILE* f, const BookEntry* e);
// File order: ascending key, then descending weight, then ascending move (a
// qsort comparison).
int book_entry_compare(const void* a, const void* b);

// The engine move of a Polyglot move in this position. The king-takes-rook
// form becomes castling only when a king stands on the from-square; the result
// is not tested for legality.
Move book_move_to_engine(const Position* pos, uint16_t book_move);
// The Polyglot form of a move of the side to move: castling as the king taking
// its own rook, promotion pieces for pawn moves only.
uint16_t book_move_from_engine(const Position* pos, Move m);
